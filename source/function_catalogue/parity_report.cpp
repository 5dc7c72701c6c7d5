#include "function_catalogue/parity_report.h"

#include <system_error>

#include "host/string.h"

namespace cinema {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path NormalisedAbsolute(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    return absolute.lexically_normal();
}

}  // namespace

bool SameFilePath(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) return same;
    }
    return NormalisedAbsolute(a) == NormalisedAbsolute(b);
}

ParityReportFile::ParityReportFile(const std::string& report_path)
    : report_path_(report_path), target_(Filename(report_path).ToPath()) {
    // r.json is first written as r.json.part.
    part_ = target_;
    part_ += ".part";
    out_.open(part_, std::ios::binary | std::ios::trunc);
    created_ = out_.is_open();
    if (created_) Start();
}

ParityReportFile::~ParityReportFile() {
    if (!created_ || placed_) return;
    out_.close();
    std::error_code ignored;
    fs::remove(part_, ignored);
}

void ParityReportFile::Start() {
    out_ << "{\n  \"cases\": ";
    cases_ = 0;
}

void ParityReportFile::Dump(const json& value, unsigned int indent) {
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(out_), ' ',
                                              json::error_handler_t::replace);
    writer.dump(value, true, false, 2, indent);
}

void ParityReportFile::AddCase(const json& result) {
    if (!created_) return;
    out_ << (cases_++ == 0 ? "[\n    " : ",\n    ");
    Dump(result, 4);
}

void ParityReportFile::FinishCases(const json& fields) {
    if (!created_) return;
    out_ << (cases_ == 0 ? "[]" : "\n  ]");
    for (const auto& [key, value] : fields.items()) {
        out_ << ",\n  ";
        Dump(json(key), 2);
        out_ << ": ";
        Dump(value, 2);
    }
    out_ << "\n}\n";
}

void ParityReportFile::WriteWhole(const json& report) {
    if (!created_) return;
    out_.close();
    out_.clear();
    out_.open(part_, std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) return;
    Dump(report, 0);
    out_ << "\n";
}

bool ParityReportFile::Place(std::string& error) {
    const std::string part_name = report_path_ + ".part";
    if (!created_) {
        error = "cannot create " + part_name;
        return false;
    }
    out_.close();
    std::error_code ec;
    if (!out_) {
        // A half-written report is never moved into place.
        error = "cannot write " + part_name;
        return false;
    }
    fs::rename(part_, target_, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        if (fs::copy_file(part_, target_, fs::copy_options::overwrite_existing, ec)) {
            std::error_code ignored;
            fs::remove(part_, ignored);
        }
    }
    if (ec) {
        error = "cannot move " + part_name + " into place: " + ec.message();
        return false;
    }
    placed_ = true;
    return true;
}

}  // namespace cinema
