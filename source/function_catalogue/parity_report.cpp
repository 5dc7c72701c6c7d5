/*
 * Streams a JSON report case by case, so that finished cases need not be held in memory. The
 * constructor opens the output, AddCase appends, FinishCases closes the array and adds the other
 * fields, and Place commits the result. WriteWhole writes a complete report instead. A failed open
 * is remembered and reported by Place; until then the writing calls return without effect.
 */
#include "function_catalogue/parity_report.h"

#include <system_error>

#include "host/string.h"

namespace cinema {

namespace {
using nlohmann::json;
}  // namespace

ParityReportFile::ParityReportFile(const std::string& report_path) : report_path_(report_path) {
    if (const maxon::Result<void> opened = out_.Open(Filename(report_path).ToPath()); !opened)
        open_error_ = opened.GetError().GetMessage();
}

void ParityReportFile::Put(const std::string& text) {
    out_.Write(text);
}

// Pretty-prints with a step of 2, starting at the given indent so nested values line up. Invalid
// UTF-8 is replaced instead of raising, and chunk_ is reused between calls.
void ParityReportFile::Dump(const json& value, unsigned int indent) {
    chunk_.clear();
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(chunk_), ' ',
                                              json::error_handler_t::replace);
    writer.dump(value, true, false, 2, indent);
    Put(chunk_);
}

void ParityReportFile::StartCases() {
    if (started_) return;
    started_ = true;
    Put("{\n  \"cases\": ");
}

void ParityReportFile::AddCase(const json& result) {
    if (!out_.IsOpen()) return;
    StartCases();
    Put(cases_++ == 0 ? "[\n    " : ",\n    ");
    Dump(result, 4);
}

void ParityReportFile::FinishCases(const json& fields) {
    if (!out_.IsOpen()) return;
    StartCases();
    Put(cases_ == 0 ? "[]" : "\n  ]");
    for (const auto& [key, value] : fields.items()) {
        // This key is already taken by the streamed array; writing it again would duplicate it.
        if (key == "cases") continue;
        Put(",\n  ");
        // Dumping the key as a JSON string supplies its quotes and escapes.
        Dump(json(key), 2);
        Put(": ");
        Dump(value, 2);
    }
    Put("\n}\n");
}

void ParityReportFile::WriteWhole(const json& report) {
    if (!out_.IsOpen()) return;
    if (started_) {
        if (out_.Target().kind == maxon::OutputKind::kStream) {
            // What a device or FIFO took stays taken.
            FinishCases(report);
            return;
        }
        // Start over in a fresh temporary file.
        started_ = false;
        // Reset with started_, so that the count matches the new, empty file.
        cases_ = 0;
        if (const maxon::Result<void> opened = out_.Open(Filename(report_path_).ToPath()); !opened) {
            open_error_ = opened.GetError().GetMessage();
            return;
        }
    }
    started_ = true;
    Dump(report, 0);
    Put("\n");
}

bool ParityReportFile::Place(std::string& error) {
    if (!open_error_.empty()) {
        error = open_error_;
        return false;
    }
    if (const maxon::Result<void> placed = out_.Commit(); !placed) {
        // A half-written report is never moved into place.
        error = placed.GetError().GetMessage();
        return false;
    }
    return true;
}

}  // namespace cinema
