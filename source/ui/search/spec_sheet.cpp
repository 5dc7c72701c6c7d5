/*
 * Turns catalogue records into the text rows of the datasheet, the lens list and the accessory
 * list, all kept in the shared SearchState. The order of calls matters: BuildLensRows settles the
 * selected lens, BuildAccessoryRows needs a lens id to find conflicts, and RefreshSpecSheet reads
 * the lens rows, the accessory rows and the selected lens as they stand. Missing figures travel as
 * empty texts, which the row helpers turn into a "not communicated" mark or no row. Both list
 * builders use the database without a null check, so it must be set before they work on a model.
 */
#include "ui/search/spec_sheet.h"

#include <algorithm>
#include <utility>

#include "math/lens_order.h"
#include "math/number_text.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/query_texts.h"
#include "ui/search/result_fields.h"
#include "ui/search/search_fields.h"

namespace cinema {

namespace {

using common_ketra::AccessoryRecord;
using common_ketra::FormatFixed;
using common_ketra::LensRecord;
using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;
using common_ketra::RelationRecord;

// " · " in UTF-8.
constexpr std::string_view kDot = " \xC2\xB7 ";

// Grouped digits of a value that is not below 0 (a stored 0 shows as 0); empty otherwise.
std::string CommunicatedGroupedText(double value) {
    // A NaN fails this comparison too and so counts as not communicated, like a negative value.
    return value >= 0.0 ? GroupedIntegerText(value) : std::string();
}

// Inches with two decimals and the inch mark; empty for a size that is not above 0.
std::string InchText(double inches) {
    return inches > 0.0 ? FormatFixed(inches, 2) + "\"" : std::string();
}

std::string ChipText(const ProjectorDatabase& database, const ProjectorRecord& model) {
    std::string text = FieldValueText(database, model, 7);
    const std::string size = InchText(model.ChipSizeD);
    // The dot is added only between two present parts: a size of 0.94 without a text for field 7
    // gives 0.94" alone.
    if (!size.empty()) text += (text.empty() ? std::string() : std::string(kDot)) + size;
    return text;
}

std::string ApertureText(const LensRecord& lens) {
    // The negated tests also catch NaN. A dash appears only when neither value is above 0; 1.8 and
    // 2.4 give "f/1.8 - f/2.4".
    if (!(lens.MinFValue > 0.0) && !(lens.MaxFValue > 0.0)) return "-";
    return "f/" + FormatFixed(lens.MinFValue, 1) + " - f/" + FormatFixed(lens.MaxFValue, 1);
}

LensRow MakeLensRow(const ProjectorDatabase& database, std::int32_t modelId, const LensRecord& lens) {
    LensRow row;
    row.lensId = lens.IdLens;
    row.name = LensDisplayName(lens);
    const common_ketra::LookupRow* type = database.FindLensType(lens.IdLensType);
    row.typeText = type ? type->Label : std::string("-");
    row.apertureText = ApertureText(lens);
    // Throw, loss and the default flag belong to the pair of model and lens, not to the lens
    // alone. Without a relation the numbers keep LensRow's initial values and the throw text is a
    // dash.
    if (const RelationRecord* relation = database.FindRelation(modelId, lens.IdLens)) {
        row.throwText = RangeText(relation->CommercialRatioMin, relation->CommercialRatioMax, " - ");
        row.isDefault = relation->IsDefault;
        row.throwMin = relation->CommercialRatioMin;
        row.throwMax = relation->CommercialRatioMax;
        row.lossWide = relation->LuminosityLossW;
        row.lossTele = relation->LuminosityLossT;
    } else {
        row.throwText.assign(1, '-');
    }
    return row;
}

bool AccessoryHoldsWord(const AccessoryRecord& accessory, std::string_view word) {
    // Both the choice of words and the filtering of accessories use this test, so a word kept by
    // the first is sure to match at least one accessory in the second.
    return ContainsNoCase(accessory.Label, word) || ContainsNoCase(accessory.Ref, word) ||
           ContainsNoCase(accessory.Model3DName, word);
}

bool HasLensRow(const SearchState& dialog, std::int32_t lensId) {
    return std::any_of(dialog.lensRows.begin(), dialog.lensRows.end(),
                       [lensId](const LensRow& row) { return row.lensId == lensId; });
}

// The order of the calls is the order of the rows on screen. The database is used unchecked
// because RefreshSpecSheet calls this only after finding the model in it.
std::vector<SpecRow> BuildSpecRows(const SearchState& dialog, const ProjectorRecord& m) {
    const ProjectorDatabase& db = *dialog.database;
    std::vector<SpecRow> rows;
    const common_ketra::LookupRow* brand = db.FindBrand(m.IdBrand);
    const std::string name = ProjectorDisplayName(m);
    AddSpecRow(rows, "Model", brand && !brand->Label.empty() ? brand->Label + " - " + name : name, "");
    // The rows of this first block stay in place without a value, so datasheets of different
    // models line up at the top.
    AddSpecRow(rows, "Lumens", CommunicatedGroupedText(m.LumensNormalISO), "ISO");
    AddSpecRow(rows, "Resolution", FieldValueText(db, m, 6), "");
    AddSpecRow(rows, "Chip", ChipText(db, m), "");
    AddSpecRow(rows, "Source", FieldValueText(db, m, 9), "");
    AddSpecRow(rows, "Contrast", FieldValueText(db, m, 10), "");
    AddSpecRow(rows, "Weight", FieldValueText(db, m, 11), "kg");
    AddSpecRow(rows, "Power", CommunicatedGroupedText(m.PowerNormal220), "W");
    AddSpecRow(rows, "Refresh", FieldValueText(db, m, 15), "Hz");
    AddSpecRow(rows, "Max stack", FieldValueText(db, m, 16), "");

    AddSpecRowIfPresent(rows, "Lumens ANSI", CommunicatedGroupedText(m.LumensNormalANSI), "lm");
    AddSpecRowIfPresent(rows, "Lumens eco ISO", CommunicatedGroupedText(m.LumensEcoISO), "lm");
    AddSpecRowIfPresent(rows, "Lumens eco ANSI", CommunicatedGroupedText(m.LumensEcoANSI), "lm");
    AddSpecRowIfPresent(rows, "Image ratio", FieldValueText(db, m, 19), "");
    AddSpecRowIfPresent(rows, "Chip width", InchText(m.ChipSizeL), "");
    // A false flag gives an empty value, so the row is left out instead of saying "No".
    AddSpecRowIfPresent(rows, "Quad Pixel Drive", m.HasQuadPixelDrive ? "Yes" : "", "");
    AddSpecRowIfPresent(rows, "Dimensions", FieldValueText(db, m, 21), "cm");
    AddSpecRowIfPresent(rows, "Power eco", CommunicatedGroupedText(m.PowerEco220), "W");
    AddSpecRowIfPresent(rows, "Power on strike", CommunicatedGroupedText(m.PowerStrike220), "W");
    AddSpecRowIfPresent(rows, "Max inclination", FieldValueText(db, m, 22), "");
    AddSpecRowIfPresent(rows, "Stacking frame",
                        m.StackHeightWNF > 0.0 ? FormatFixed(m.StackHeightWNF * 100.0, 0) : std::string(),
                        "cm");
    AddSpecRowIfPresent(rows, "Lens mount", FieldValueText(db, m, 17), "");
    AddSpecRowIfPresent(rows, "Chassis", FieldValueText(db, m, 18), "");
    const common_ketra::SeriesRow* series = db.FindSeries(m.IdSerie);
    AddSpecRowIfPresent(rows, "Series", series ? series->Label : std::string(), "");
    // Uses the accessory rows already in the state, so they must belong to the same model and
    // lens. A name "Frame" with the note "Shadow" reads "Frame · Shadow". Accessories of one type
    // get separate rows with the same label.
    for (const AccessoryRow& accessory : dialog.accessoryRows) {
        AddSpecRowIfPresent(
            rows, accessory.typeText.empty() ? std::string("Accessory") : accessory.typeText,
            accessory.note.empty() ? accessory.name : accessory.name + std::string(kDot) + accessory.note,
            "");
    }
    return rows;
}

}  // namespace

std::vector<AccessoryConflict> AccessoryConflictList(const ProjectorDatabase& database,
                                                     std::int32_t projectorId, std::int32_t lensId) {
    std::vector<AccessoryConflict> list;
    for (const common_ketra::AccessoryOffer& offer : database.AccessoriesWithConflicts(projectorId, lensId)) {
        // The view points at string literals, which live as long as the program, so the list may
        // be copied and kept freely. Another conflict type gives an empty label, and the accessory
        // is still listed.
        const std::string_view label = offer.conflict_type == common_ketra::kShadowConflict ? "Shadow"
                                       : offer.conflict_type == common_ketra::kBodyConflict ? "Collides"
                                                                                            : "";
        list.push_back({offer.accessory_id, label});
    }
    return list;
}

std::vector<AccessoryConflictLabel> AccessoryConflictLabels(const ProjectorDatabase& database,
                                                            std::int32_t projectorId, std::int32_t lensId) {
    std::vector<AccessoryConflictLabel> labels;
    for (const AccessoryConflict& c : AccessoryConflictList(database, projectorId, lensId))
        labels.push_back({c.accessoryId, std::string(c.label)});
    return labels;
}

void AddSpecRow(std::vector<SpecRow>& rows, std::string label, std::string value, std::string unit) {
    // Read before the value is moved: the braces below are evaluated left to right, so a test
    // placed there would see the moved-from string.
    const bool empty = value.empty();
    rows.push_back({std::move(label), std::move(value), std::move(unit), empty});
}

void AddSpecRowIfPresent(std::vector<SpecRow>& rows, std::string label, std::string value, std::string unit) {
    if (!value.empty()) rows.push_back({std::move(label), std::move(value), std::move(unit), false});
}

void RefreshSpecSheet(SearchState& dialog) {
    // Records the selected id even when the catalogue does not know it. The clearing below then
    // leaves an empty datasheet and the initial lens list data.
    dialog.specModelId = dialog.selectedModelId;
    dialog.specRows.clear();
    dialog.lensList = LensListData();
    const ProjectorRecord* model = dialog.selectedModelId > 0 && dialog.database
                                       ? dialog.database->FindProjector(dialog.selectedModelId)
                                       : nullptr;
    if (model) {
        dialog.specRows = BuildSpecRows(dialog, *model);
        dialog.lensList.rows = dialog.lensRows;
        // Marks the selection in the copy only; the flags in dialog.lensRows stay as they were.
        for (LensRow& row : dialog.lensList.rows) row.isSelected = row.lensId == dialog.selectedLensId;
        const ThrowRange range = ProjectorThrowRange(*dialog.database, model->IdProjector);
        // The range is looked up by model, not taken from the listed rows, so narrowing the lenses
        // by words does not shift the scale. An equal minimum and maximum, such as 1.5 and 1.5,
        // leaves the initial scale and text.
        if (!dialog.lensRows.empty() && range.max > range.min) {
            dialog.lensList.scaleMin = range.min;
            dialog.lensList.scaleMax = range.max;
            dialog.lensList.rangeText = RangeText(range.min, range.max, " \xE2\x80\x93 ");
        }
    }
}

void BuildLensRows(SearchState& dialog, std::int32_t modelId) {
    const ProjectorDatabase& db = *dialog.database;
    std::vector<const LensRecord*> lenses = db.LensesOfProjector(modelId);
    // Only words that match one of these lenses take part. A free word meant for something else,
    // such as the model's name, would otherwise fail the test below for each lens.
    const std::vector<std::string> words = WordsMatchingLenses(dialog, lenses);
    if (!words.empty()) {
        std::vector<const LensRecord*> passing;
        for (const LensRecord* lens : lenses) {
            if (std::all_of(words.begin(), words.end(),
                            [lens](const std::string& w) { return LensMatchesWord(*lens, w); })) {
                passing.push_back(lens);
            }
        }
        // Words may match different lenses with no lens holding them all; the full list is then
        // kept, so filtering cannot empty it.
        if (!passing.empty()) lenses = std::move(passing);
    }
    // Sorted after narrowing and before the rows are made, because the fallback to the first row
    // below depends on this order.
    common_ketra::SortLensesForProjector(db, modelId, lenses, true);
    dialog.lensRows.clear();
    for (const LensRecord* lens : lenses) dialog.lensRows.push_back(MakeLensRow(db, modelId, *lens));

    // Tested against the new rows, so a lens left from another model or filtered out is replaced.
    // With rows 7 and 9, a selected 12 gives way to a default of 9; if the default is not listed
    // either, 7 is taken.
    if (dialog.selectedLensId != 0 && HasLensRow(dialog, dialog.selectedLensId)) return;
    const RelationRecord* preferred = db.DefaultRelation(modelId);
    if (preferred && HasLensRow(dialog, preferred->IdLens)) {
        dialog.selectedLensId = preferred->IdLens;
    } else {
        dialog.selectedLensId = dialog.lensRows.empty() ? 0 : dialog.lensRows.front().lensId;
    }
}

std::vector<std::string> WordsMatchingAccessories(const SearchState& dialog,
                                                  const std::vector<AccessoryConflict>& accessories) {
    std::vector<std::string> words;
    for (const std::string& word : dialog.freeWords) {
        const bool held =
            std::any_of(accessories.begin(), accessories.end(), [&](const AccessoryConflict& c) {
                // An accessory id without a record holds no word, so it cannot keep a word in the
                // list.
                const AccessoryRecord* accessory = dialog.database->FindAccessory(c.accessoryId);
                return accessory && AccessoryHoldsWord(*accessory, word);
            });
        if (held) words.push_back(word);
    }
    return words;
}

void AddAccessoryRow(SearchState& dialog, std::int32_t accessoryId, std::string_view note) {
    const AccessoryRecord* accessory = dialog.database->FindAccessory(accessoryId);
    if (!accessory) return;
    AccessoryRow row;
    row.name = !accessory->Label.empty() ? accessory->Label
               : !accessory->Ref.empty() ? accessory->Ref
                                         : std::string("Accessory");
    const common_ketra::LookupRow* type = dialog.database->FindAccessoryType(accessory->IdAccessoryType);
    // The dash is a non-empty type text, so BuildSpecRows shows it as the row's label; its own
    // "Accessory" fallback applies to a type whose label is empty.
    row.typeText = type ? type->Label : std::string("-");
    row.note = std::string(note);
    dialog.accessoryRows.push_back(std::move(row));
}

// Clearing comes first, so a model id of 0 or below leaves no rows from the previous model. The
// lens id affects the conflict notes, so the rows must be rebuilt when the selected lens changes.
void BuildAccessoryRows(SearchState& dialog, std::int32_t modelId, std::int32_t lensId) {
    dialog.accessoryRows.clear();
    if (modelId <= 0) return;
    const std::vector<AccessoryConflict> list = AccessoryConflictList(*dialog.database, modelId, lensId);
    const std::vector<std::string> words = WordsMatchingAccessories(dialog, list);
    for (const AccessoryConflict& c : list) {
        const AccessoryRecord* accessory = dialog.database->FindAccessory(c.accessoryId);
        // Without matching words all_of is true, so the accessories the catalogue knows all pass.
        if (accessory && std::all_of(words.begin(), words.end(), [accessory](const std::string& w) {
                return AccessoryHoldsWord(*accessory, w);
            })) {
            AddAccessoryRow(dialog, c.accessoryId, c.label);
        }
    }
    // Reached with no rows when, for example, one word matches only the first accessory and
    // another only the second. The whole list is then shown with its conflict notes.
    if (!dialog.accessoryRows.empty()) return;
    for (const AccessoryConflict& c : list) AddAccessoryRow(dialog, c.accessoryId, c.label);
}

}  // namespace cinema
