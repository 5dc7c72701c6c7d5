/*
 * Runs the ratio, colour and naming code over many inputs at once and collects the results in one
 * JSON value. One entry point walks the projectors and brands of a database, with a few extra
 * probe ids; the other walks the sample lists given in its input. Both share the helpers for the
 * info and sheet ratio texts but differ in the card text, where the database scan rounds the
 * ratios and the grid cuts them toward zero. Names and renames are written by the same functions
 * that answer single questions, so both forms agree.
 */
#include "function_catalogue/generator_lot_l8_sweep.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "function_catalogue/brand_catalogue_json.h"
#include "function_catalogue/generator_lot_l8.h"
#include "image/test_card_layers.h"
#include "json/json_int32.h"
#include "json/json_members.h"
#include "json/parity_json.h"
#include "math/auto_names.h"
#include "math/axis_ticks.h"
#include "math/colour_ramps.h"
#include "projector/record/row_state.h"
#include "projector/record/spec_texts.h"
#include "ui/gui/am_gadgets.h"
#include "ui/manager/brand_catalogue_menu.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

// The lens and brand ids every sweep probes before the catalogue's own: none, a negative one and one no
// catalogue row has.
constexpr std::int32_t kProbedIds[] = {0, -1, 999999};

// A whole number within the 32-bit range: rounded half away from zero (negative results 0), or cut toward
// zero.
std::int32_t ClampedInt32(double value) {
    // The negated comparisons are deliberate in effect: NaN fails every comparison, so it returns
    // the minimum here. Written as a plain "less than", the test would let NaN through to the
    // cast, where the result is undefined.
    if (!(value > double(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    // A value such as 3e9 stops here and gives 2147483647.
    if (!(value < double(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t RoundedRatio(double ratio) {
    // Rounding comes before the limit at 0: 2.5 gives 3, -1.2 rounds to -1 and gives 0, and NaN
    // becomes the 32-bit minimum and then 0 as well.
    return std::max(ClampedInt32(std::round(ratio)), 0);
}

std::string InfoRatioText(double ratio_h, double ratio_v, std::int32_t matrix_h, std::int32_t matrix_v) {
    return ContainerStringToStd(FormatImageRatioString(ratio_h, ratio_v, matrix_h, matrix_v));
}

std::string SheetRatioText(double ratio_h, double ratio_v, std::int32_t matrix_h, std::int32_t matrix_v) {
    return InfoSheetRatioText(ratio_h, ratio_v, matrix_h, matrix_v).Utf8();
}

// Lists the probed ids first and then the projector's own lenses in the order the database gives
// them, so a projector with two lenses gets five entries.
json ProjectorNamesJson(const ProjectorDatabase& database, std::int32_t id_projector) {
    const std::vector<const common_ketra::LensRecord*> lenses = database.LensesOfProjector(id_projector);
    json names = JsonArrayWithRoom(std::size(kProbedIds) + lenses.size());
    // Refers into `names`, which must not be reassigned while `add` is in use.
    json::array_t& list = names.get_ref<json::array_t&>();
    const auto add = [&](std::int32_t id_lens) {
        // The id is stored with each name because names composed for different ids may read alike.
        list.push_back(
            AutoNameTextWithLensId(common_ketra::ComposeAutoName(database, id_projector, id_lens), id_lens));
    };
    for (const std::int32_t id_lens : kProbedIds) add(id_lens);
    for (const common_ketra::LensRecord* lens : lenses) add(lens->IdLens);
    return names;
}

json ProjectorScanJson(const ProjectorDatabase& database, const common_ketra::ProjectorRecord& p) {
    const double ratio_h = p.ImageRatioH;
    const double ratio_v = p.ImageRatioV;
    json::object_t scan;
    // Members are added in key order, as for the auto names; a new one belongs at its sorted
    // place, not at the end.
    AddJsonMember(scan, "brand", p.IdBrand);
    AddJsonMember(scan, "card_ratio", RoundedCardRatioText(ratio_h, ratio_v, p.MatrixH, p.MatrixV));
    AddJsonMember(scan, "id", p.IdProjector);
    AddJsonMember(scan, "info_ratio", InfoRatioText(ratio_h, ratio_v, p.MatrixH, p.MatrixV));
    AddJsonMember(scan, "names", ProjectorNamesJson(database, p.IdProjector));
    AddJsonMember(scan, "sheet_ratio", SheetRatioText(ratio_h, ratio_v, p.MatrixH, p.MatrixV));
    return json(std::move(scan));
}

// The brand's catalogue as the configuration's menus hold it (one menu alive at a time).
json BrandScanJson(std::int32_t id_brand) {
    // Declared outside the inner block so that it outlives the menu, which is gone before the next
    // brand's menu is built.
    json catalogue;
    {
        BrandCatalogueMenu menu;
        menu.Rebuild(id_brand, 0);
        WriteBrandCatalogueJson(catalogue, menu);
    }
    // Added after the writer has filled the value, and holds the id that was asked for, so the
    // entries of probe ids can be told apart.
    catalogue["brand"] = id_brand;
    return catalogue;
}

// The list under `key`; anything but an array raises the JSON library's type error.
const json::array_t& ListAt(const json& input, const char* key) {
    // The reference points into `input`, which has to outlive it.
    return input.at(key).get_ref<const json::array_t&>();
}

double NumberAt(const json& record, std::size_t index) {
    // A record that is too short raises the JSON library's out-of-range error instead of reading
    // past its end.
    return record.at(index).get<double>();
}

std::string TextAt(const json& record, std::size_t index) {
    return record.at(index).get<std::string>();
}

// [info text, card text, sheet text] of one image-ratio record: the card text cuts the ratios toward zero.
json RatioTextsJson(const json& record) {
    // A record is [ratio_h, ratio_v, matrix_h, matrix_v], and all four are required.
    const double ratio_h = NumberAt(record, 0);
    const double ratio_v = NumberAt(record, 1);
    const std::int32_t matrix_h = JsonToInt32(record.at(2));
    const std::int32_t matrix_v = JsonToInt32(record.at(3));
    // A ratio of 1.9 counts as 1 here but as 2 in RoundedCardRatioText, and -1.9 stays negative as
    // -1 where the rounded form gives 0. The lower limit of 1 on the matrix sizes applies to the
    // card text alone; the other two texts get them as read.
    const std::string card =
        common_ketra::CardRatioText(ClampedInt32(std::trunc(ratio_h)), ClampedInt32(std::trunc(ratio_v)),
                                    std::max(matrix_h, 1), std::max(matrix_v, 1));
    return json::array({InfoRatioText(ratio_h, ratio_v, matrix_h, matrix_v), card,
                        SheetRatioText(ratio_h, ratio_v, matrix_h, matrix_v)});
}

json RenameJson(const json& record) {
    // A record is [current, remembered, fresh head, fresh lens], and the result is the pair of
    // names or null when the object keeps its name.
    const std::string current = TextAt(record, 0);
    const std::string remembered = TextAt(record, 1);
    common_ketra::AutoNameParts fresh;
    fresh.head = TextAt(record, 2);
    fresh.lens = TextAt(record, 3);
    json rename;
    RenameWithAutoNameString(rename, current, remembered, fresh);
    return rename;
}

json SplitJson(const json& record) {
    json split;
    // Splits the remembered name, the second text of a rename record.
    ComposeAutoNameText(split, common_ketra::SplitAutoName(TextAt(record, 1)));
    return split;
}

}  // namespace

// Ratios of 1.78 and 1 are passed on as 2 and 1, and a matrix size of 0 or less as 1.
std::string RoundedCardRatioText(double ratio_h, double ratio_v, std::int32_t matrix_h,
                                 std::int32_t matrix_v) {
    return common_ketra::CardRatioText(RoundedRatio(ratio_h), RoundedRatio(ratio_v), std::max(matrix_h, 1),
                                       std::max(matrix_v, 1));
}

json DbScanPgJson(const ProjectorDatabase* database) {
    if (!database) throw std::runtime_error("DbScanPg needs a database");
    json projectors = JsonArrayWithRoom(database->Projectors().size());
    for (const common_ketra::ProjectorRecord& projector : database->Projectors()) {
        projectors.get_ref<json::array_t&>().push_back(ProjectorScanJson(*database, projector));
    }
    json catalogues = JsonArrayWithRoom(std::size(kProbedIds) + database->Brands().size());
    // The probe ids are not checked against the rows, so a brand row with one of these ids would
    // appear twice. With four brands the list has seven entries, the probes first.
    for (const std::int32_t id_brand : kProbedIds) catalogues.push_back(BrandScanJson(id_brand));
    for (const common_ketra::LookupRow& brand : database->Brands())
        catalogues.push_back(BrandScanJson(brand.Id));
    json::object_t scan;
    // "catalogues" is added before "projectors" to keep key order, although it was built second.
    AddJsonMember(scan, "catalogues", std::move(catalogues));
    AddJsonMember(scan, "projectors", std::move(projectors));
    return json(std::move(scan));
}

json GridPgJson(const json& input) {
    json colours = json::array();
    json gauge = json::array();
    // Results are matched by position: colours[i] and gauge[i] both belong to trs[i], so each pass
    // must add exactly one entry to both lists.
    for (const json& value : ListAt(input, "trs")) {
        const double tr = value.get<double>();
        const common_ketra::RgbColour c = common_ketra::ThrowRatioSpectralColor(tr);
        colours.push_back(WriteVec3Json(common_ketra::Vector3D(c.r, c.g, c.b)));
        gauge.push_back(FormatThrowRatioString(tr));
    }
    json mids = json::array();
    json log_ticks = json::array();
    for (const json& span : ListAt(input, "spans")) {
        // A span is [low, high], and gives one middle ratio and one list of ticks at the same
        // index.
        const double low = NumberAt(span, 0);
        const double high = NumberAt(span, 1);
        mids.push_back(common_ketra::LensWindowMidTr(low, high));
        log_ticks.push_back(common_ketra::LogAxisTicks(low, high));
    }
    json ratios = json::array();
    for (const json& record : ListAt(input, "ratios")) ratios.push_back(RatioTextsJson(record));
    json renames = json::array();
    // The same records feed two lists, so splits[i] is the remembered name of renames[i] taken
    // apart. An entry of "renames" may be null, but it still holds its place.
    const json::array_t& rename_records = ListAt(input, "renames");
    for (const json& record : rename_records) renames.push_back(RenameJson(record));
    json splits = json::array();
    for (const json& record : rename_records) splits.push_back(SplitJson(record));
    // Reached only when every record could be read; one bad record raises an error and no partial
    // grid is returned.
    return {{"colours", std::move(colours)}, {"gauge", std::move(gauge)},
            {"mids", std::move(mids)},       {"log_ticks", std::move(log_ticks)},
            {"ratios", std::move(ratios)},   {"renames", std::move(renames)},
            {"splits", std::move(splits)}};
}

}  // namespace cinema
