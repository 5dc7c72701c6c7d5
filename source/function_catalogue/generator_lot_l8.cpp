/*
 * Answers questions about axis ticks, throw and image ratios, auto names and brand catalogues by
 * name, each through a small function that decodes the JSON input and calls the shared maths or
 * text code. A constant table maps names to these functions, and the dispatcher stores an answer
 * only once it is complete. The auto-name and rename writers at the end are shared: the answers
 * here use them, and so does the catalogue and grid sweep. The two sweeps are only forwarded from
 * here.
 */
#include "function_catalogue/generator_lot_l8.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "function_catalogue/brand_catalogue_json.h"
#include "function_catalogue/generator_lot_l8_sweep.h"
#include "json/json_int32.h"
#include "json/json_members.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "math/axis_ticks.h"
#include "math/colour_ramps.h"
#include "projector/record/row_state.h"
#include "projector/record/spec_texts.h"

namespace cinema {

namespace {

using common_ketra::AutoNameParts;
using common_ketra::ProjectorDatabase;
using nlohmann::json;

// Unlike the name, the database reaches every answer and may be null; the answers that need it
// must check it, or call something that does, before use.
struct GeneratorL8Function {
    std::string_view name;
    json (*answer)(const json& input, const ProjectorDatabase* database);
};

constexpr std::string_view kUnknownGeneratorL8Function = "generator: no L8 function ";

// Accepts whole numbers as well as fractions; a missing key or a value that is no number raises
// the JSON library's error.
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

std::string Text(const json& in, const char* key) {
    return in.at(key).get<std::string>();
}

json LogAxisTicksAnswer(const json& in, const ProjectorDatabase*) {
    const double hi = Number(in, "hi");
    const double lo = Number(in, "lo");
    // The low end goes first here although it is read second, and both are doubles, so a swap
    // would compile.
    return {{"ticks", common_ketra::LogAxisTicks(lo, hi)}};
}

json LensWindowMidTrAnswer(const json& in, const ProjectorDatabase*) {
    const double tr_max = Number(in, "tr_max");
    const double tr_min = Number(in, "tr_min");
    return {{"value", common_ketra::LensWindowMidTr(tr_min, tr_max)}};
}

json ComposeAutoNameAnswer(const json& in, const ProjectorDatabase* database) {
    // Tested before the input is read, so without a database this error wins even if the ids are
    // missing too.
    if (!database) throw std::runtime_error("ComposeAutoName needs a database");
    const std::int32_t lens_id = JsonToInt32(in.at("lens_id"));
    const std::int32_t projector_id = JsonToInt32(in.at("projector_id"));
    json answer;
    ComposeAutoNameText(answer, common_ketra::ComposeAutoName(*database, projector_id, lens_id));
    return answer;
}

json FormatThrowRatioAnswer(const json& in, const ProjectorDatabase*) {
    return {{"text", FormatThrowRatioString(Number(in, "tr"))}};
}

json FormatImageRatioAnswer(const json& in, const ProjectorDatabase*) {
    const std::int32_t matrix_v = JsonToInt32(in.at("matrix_v"));
    const std::int32_t matrix_h = JsonToInt32(in.at("matrix_h"));
    const double ratio_v = Number(in, "ratio_v");
    const double ratio_h = Number(in, "ratio_h");
    const std::string info =
        ContainerStringToStd(FormatImageRatioString(ratio_h, ratio_v, matrix_h, matrix_v));
    // The lone "-" is kept in "info" but becomes an empty "text"; any other string is the same in
    // both.
    return {{"text", info == "-" ? std::string() : info}, {"info", info}};
}

json ThrowRatioSpectralColorAnswer(const json& in, const ProjectorDatabase*) {
    const common_ketra::RgbColour c = common_ketra::ThrowRatioSpectralColor(Number(in, "tr"));
    return {{"rgb", WriteVec3Json(common_ketra::Vector3D(c.r, c.g, c.b))}};
}

json SplitAutoNameAnswer(const json& in, const ProjectorDatabase*) {
    json answer;
    // "full" is joined again from the split parts, not copied from the input name.
    ComposeAutoNameText(answer, common_ketra::SplitAutoName(Text(in, "name")));
    return answer;
}

json RenameWithAutoNameAnswer(const json& in, const ProjectorDatabase*) {
    const json& fresh_value = in.at("fresh");
    // Only the head and the lens are read, each empty when missing; a "model" in the input is
    // ignored.
    AutoNameParts fresh;
    fresh.head = fresh_value.value("head", std::string());
    fresh.lens = fresh_value.value("lens", std::string());
    const std::string remembered = Text(in, "remembered");
    const std::string current = Text(in, "current");
    json rename;
    RenameWithAutoNameString(rename, current, remembered, fresh);
    // Must come before the indexing below: indexing a null JSON value that is not const turns it
    // into an array, so an unchanged name would be reported as an object of nulls.
    if (rename.is_null()) return nullptr;
    return {{"name", rename[0]}, {"remember", rename[1]}};
}

json BuildBrandCatalogueAnswer(const json& in, const ProjectorDatabase*) {
    json answer;
    BuildBrandCatalogueJson(answer, in);
    return answer;
}

json DbScanPgAnswer(const json&, const ProjectorDatabase* database) {
    // Passed on unchecked, since DbScanPgJson raises its own error for a null database.
    return DbScanPgJson(database);
}

json GridPgAnswer(const json& in, const ProjectorDatabase*) {
    return GridPgJson(in);
}

// Exact names.
constexpr GeneratorL8Function kGeneratorL8Functions[] = {
    {"LogAxisTicks", LogAxisTicksAnswer},
    {"LensWindowMidTr", LensWindowMidTrAnswer},
    {"ComposeAutoName", ComposeAutoNameAnswer},
    {"FormatThrowRatio", FormatThrowRatioAnswer},
    {"FormatImageRatio", FormatImageRatioAnswer},
    {"ThrowRatioSpectralColor", ThrowRatioSpectralColorAnswer},
    {"SplitAutoName", SplitAutoNameAnswer},
    {"RenameWithAutoName", RenameWithAutoNameAnswer},
    {"BuildBrandCatalogue", BuildBrandCatalogueAnswer},
    {"DbScanPg", DbScanPgAnswer},
    {"GridPg", GridPgAnswer},
};

// The auto name's members, added in key order: "lens_id" (when given) sorts between "lens" and "model".
json::object_t AutoNameMembers(AutoNameParts&& parts, const std::int32_t* lens_id) {
    // The full name has to be joined first, because the lines below move the texts out of `parts`.
    std::string full = common_ketra::JoinAutoNameParts(parts);
    json::object_t text;
    AddJsonMember(text, "full", std::move(full));
    AddJsonMember(text, "head", std::move(parts.head));
    AddJsonMember(text, "lens", std::move(parts.lens));
    // Absence is told by a null pointer and not by a special id, because the catalogue scan
    // records names for the ids 0 and -1 as well.
    if (lens_id) AddJsonMember(text, "lens_id", *lens_id);
    AddJsonMember(text, "model", std::move(parts.model));
    return text;
}

}  // namespace

json& GeneratorLotL8(json& output, const std::string& function, const json& input,
                     const ProjectorDatabase* database) {
    const GeneratorL8Function& entry = EntryByName(
        std::span<const GeneratorL8Function>(kGeneratorL8Functions), function, kUnknownGeneratorL8Function);
    // The answer is built completely before the assignment. That is why an error leaves `output`
    // untouched, and why `input` may even be the same object as `output`.
    output = entry.answer(input, database);
    return output;
}

void ComposeAutoNameText(json& output, const AutoNameParts& parts) {
    // The copy is a temporary, so this picks the moving overload below and does not call itself.
    ComposeAutoNameText(output, AutoNameParts(parts));
}

void ComposeAutoNameText(json& output, AutoNameParts&& parts) {
    output = AutoNameMembers(std::move(parts), nullptr);
}

// The address of the parameter is only used during the call; the id itself is copied into the
// answer.
json AutoNameTextWithLensId(AutoNameParts&& parts, std::int32_t lens_id) {
    return json(AutoNameMembers(std::move(parts), &lens_id));
}

void RenameWithAutoNameString(json& output, const std::string& current, const std::string& remembered,
                              const AutoNameParts& fresh) {
    const common_ketra::AutoRenameResult rename =
        common_ketra::RenameWithAutoName(current, remembered, fresh);
    // An invalid result is written as null, which RenameWithAutoNameAnswer tests for.
    if (!rename.valid) {
        output = nullptr;
        return;
    }
    // Readers take these two by position, the new name first and the name to remember second, so
    // the order is part of the contract.
    output = json::array({rename.name, rename.remember});
}

}  // namespace cinema
