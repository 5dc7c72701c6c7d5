/*
 * Holds the table of result fields and reads any of them from a catalogue model, as text or as a
 * number. FieldValueText gives the bare text, FieldDisplayText adds the unit from the table, and
 * FieldNumericValue gives the number behind it. GroupValue combines the last two into a group
 * label and its order. A missing value travels as an empty text or a number below 0, and callers
 * depend on that convention. The table is constant and the functions keep no state.
 */
#include "ui/search/result_fields.h"

#include <algorithm>

#include "db/catalogue_json.h"
#include "math/number_text.h"
#include "ui/search/query_texts.h"

namespace cinema {

namespace {

using common_ketra::FormatFixed;
using common_ketra::LookupRow;
using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;

// The rows are indexed directly by field id, so each row must stand at the position its id names.
// A new field also needs its cases in FieldValueText and, when numeric, in FieldNumericValue, or
// it shows as empty and without a number.
constexpr std::array<ResultField, kResultFieldCount> kResultFields = {{
    {0, "Model", false, false, 0, ""},
    {1, "Brand", false, true, 0, ""},
    {2, "Series", false, true, 0, ""},
    {3, "Lumens", true, true, +1, "ISO"},
    {4, "Lumens ANSI", true, true, +1, "ANSI"},
    {5, "Lumens eco", true, true, +1, "ISO"},
    {6, "Resolution", true, true, +1, ""},
    {7, "Chip", false, true, 0, ""},
    {8, "Chip size", true, true, +1, ""},
    {9, "Source", false, true, 0, ""},
    {10, "Contrast", true, true, +1, ""},
    {11, "Weight", true, true, -1, "kg"},
    {12, "Power", true, true, -1, "W"},
    {13, "Power eco", true, true, -1, "W"},
    {14, "Power on strike", true, true, -1, "W"},
    {15, "Refresh", true, true, +1, "Hz"},
    {16, "Max stack", true, true, +1, ""},
    {17, "Lens mount", false, true, 0, ""},
    {18, "Chassis", false, true, 0, ""},
    {19, "Image ratio", false, true, 0, ""},
    {20, "Quad Pixel Drive", false, true, 0, ""},
    {21, "Dimensions", false, true, 0, "cm"},
    {22, "Max inclination", false, true, 0, ""},
    {23, "Lenses", true, true, +1, ""},
    {24, "Throw range", false, true, 0, ""},
    {25, "Brightness band", false, false, 0, ""},
    {26, "Power band", false, false, 0, ""},
}};

// "×" and "°" in UTF-8.
constexpr std::string_view kTimes = " \xC3\x97 ";
constexpr std::string_view kDegree = "\xC2\xB0";

// Lookup results are passed straight in, so an id the catalogue lacks becomes an empty text
// instead of a null access.
std::string LabelOf(const LookupRow* row) {
    return row != nullptr ? row->Label : std::string();
}

// Grouped digits of a value above 0; empty otherwise.
std::string PositiveGroupedText(double value) {
    return value > 0.0 ? GroupedIntegerText(value) : std::string();
}

// The series decides whether there is a text at all: without a series label the result is empty
// even when the brand is known. A missing brand just drops the prefix.
std::string SeriesText(const ProjectorDatabase& database, const ProjectorRecord& model) {
    const common_ketra::SeriesRow* series = database.FindSeries(model.IdSerie);
    if (series == nullptr || series->Label.empty()) return {};
    const std::string brand = LabelOf(database.FindBrand(model.IdBrand));
    return brand.empty() ? series->Label : brand + " - " + series->Label;
}

// Below 0 means not communicated, while 0 is a real angle and is written with its degree sign.
std::string InclinationPart(double degrees) {
    return degrees < 0.0 ? std::string("N.C") : FormatFixed(degrees, 0) + std::string(kDegree);
}

std::string InclinationText(const ProjectorRecord& model) {
    // One known angle is enough to show both parts: V 30 with H -1 reads "V 30° / H N.C".
    if (model.VInclination < 0.0 && model.HInclination < 0.0) return {};
    return "V " + InclinationPart(model.VInclination) + " / H " + InclinationPart(model.HInclination);
}

std::string DimensionsText(const ProjectorRecord& model) {
    // The text is dropped when none of the three sizes is above 0. If one is known, the others are
    // still written, so an unknown depth of 0 appears as "0". The factor 100 turns the stored 0.5
    // into the 50 shown in cm.
    if (!(model.Width > 0.0) && !(model.Height > 0.0) && !(model.Depth > 0.0)) return {};
    return FormatFixed(model.Width * 100.0, 0) + std::string(kTimes) + FormatFixed(model.Height * 100.0, 0) +
           std::string(kTimes) + FormatFixed(model.Depth * 100.0, 0);
}

std::size_t LensCount(const ProjectorDatabase& database, const ProjectorRecord& model) {
    return database.LensesOfProjector(model.IdProjector).size();
}

}  // namespace

const std::array<ResultField, kResultFieldCount>& ResultFields() {
    return kResultFields;
}

const ResultField& ResultFieldById(std::int32_t fieldId) {
    // Id 0 and ids outside the table both end at the first row, so the reference returned is valid
    // for any input. Callers that must tell a bad id from "Model" have to check the range
    // themselves, as NumericSortColumn does.
    return fieldId >= 1 && fieldId < static_cast<std::int32_t>(kResultFieldCount) ? kResultFields[fieldId]
                                                                                  : kResultFields[0];
}

std::string_view FieldUnit(std::int32_t fieldId) {
    return fieldId >= 0 && fieldId < static_cast<std::int32_t>(kResultFieldCount)
               ? kResultFields[fieldId].unit
               : std::string_view();
}

// Each case decides for itself what counts as a missing value, and an empty answer has
// consequences further on: FieldDisplayText then leaves out the unit and GroupValue files the
// model under "(N.C)".
std::string FieldValueText(const ProjectorDatabase& database, const ProjectorRecord& model,
                           std::int32_t fieldId) {
    switch (fieldId) {
        case 0:
            return ProjectorDisplayName(model);
        case 1:
            return LabelOf(database.FindBrand(model.IdBrand));
        case 2:
            return SeriesText(database, model);
        case 3:
            return PositiveGroupedText(model.LumensNormalISO);
        case 4:
            return PositiveGroupedText(model.LumensNormalANSI);
        case 5:
            return PositiveGroupedText(model.LumensEcoISO);
        case 6:
            if (model.MatrixH < 1 || model.MatrixV < 1) return {};
            return std::to_string(model.MatrixH) + std::string(kTimes) + std::to_string(model.MatrixV);
        case 7:
            // This id and the lamp type id pass through ParseId before the lookup, unlike the
            // brand, mounting and chassis ids, which are used directly.
            return LabelOf(database.FindChipTechnology(common_ketra::ParseId(model.IdChipTechnology)));
        case 8:
            return model.ChipSizeD > 0.0 ? FormatFixed(model.ChipSizeD, 2) + "\"" : std::string();
        case 9:
            return LabelOf(database.FindLampType(common_ketra::ParseId(model.IdLampType)));
        case 10:
            // Zero counts as a value here and gives "0:1", whereas the lumens and power cases
            // treat 0 as missing.
            return model.ContrastRatio >= 0 ? GroupedIntegerText(model.ContrastRatio) + ":1" : std::string();
        case 11:
            return model.Weight >= 0.0 ? FormatFixed(model.Weight, 1) : std::string();
        case 12:
            return PositiveGroupedText(model.PowerNormal220);
        case 13:
            return PositiveGroupedText(model.PowerEco220);
        case 14:
            return PositiveGroupedText(model.PowerStrike220);
        case 15:
            return model.RefreshRate > 0.0 ? FormatFixed(model.RefreshRate, 0) : std::string();
        case 16:
            return model.StackMaxWNF >= 1 ? std::to_string(model.StackMaxWNF) : std::string();
        case 17:
            return LabelOf(database.FindLensMounting(model.IdLensMounting));
        case 18:
            return LabelOf(database.FindChassisColor(model.IdChassisColor));
        case 19:
            if (!(model.ImageRatioV > 0.0)) return {};
            return FormatFixed(model.ImageRatioH, 0) + " : " + FormatFixed(model.ImageRatioV, 0);
        case 20:
            return model.HasQuadPixelDrive ? "Yes" : "No";
        case 21:
            return DimensionsText(model);
        case 22:
            return InclinationText(model);
        case 23: {
            const std::size_t count = LensCount(database, model);
            return count > 0 ? std::to_string(count) : std::string();
        }
        case 24: {
            const ThrowRange range = ProjectorThrowRange(database, model.IdProjector);
            // ProjectorThrowRange widens a single ratio, so equal ends can be read here as no
            // usable lens.
            return range.max > range.min ? RangeText(range.min, range.max, " - ") : std::string();
        }
        case kResultFieldBrightnessBand:
            return std::string(BrightnessBucketLabel(model.LumensNormalISO).label);
        case kResultFieldPowerBand:
            return std::string(PowerBucketLabel(model.PowerNormal220).label);
        default:
            return {};
    }
}

std::string FieldDisplayText(const ProjectorDatabase& database, const ProjectorRecord& model,
                             std::int32_t fieldId) {
    std::string text = FieldValueText(database, model, fieldId);
    const std::string_view unit = FieldUnit(fieldId);
    if (!text.empty() && !unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

// Most measures are handed over exactly as the record holds them. A lumens value of 0 therefore
// comes back as 0 although its text is empty, so test the text, as GroupValue does, to learn
// whether a value is shown.
double FieldNumericValue(const ProjectorDatabase& database, const ProjectorRecord& model,
                         std::int32_t fieldId) {
    switch (fieldId) {
        case 3:
            return model.LumensNormalISO;
        case 4:
            return model.LumensNormalANSI;
        case 5:
            return model.LumensEcoISO;
        case 6:
            // Ranks a resolution by its pixel count: 1920 by 1080 gives 2073600. Both sides are
            // converted before the product so that it cannot overflow an integer.
            return model.MatrixH >= 1 && model.MatrixV >= 1
                       ? static_cast<double>(model.MatrixH) * static_cast<double>(model.MatrixV)
                       : -1.0;
        case 8:
            return model.ChipSizeD;
        case 10:
            return model.ContrastRatio >= 0 ? model.ContrastRatio : -1.0;
        case 11:
            return model.Weight;
        case 12:
            return model.PowerNormal220;
        case 13:
            return model.PowerEco220;
        case 14:
            return model.PowerStrike220;
        case 15:
            return model.RefreshRate;
        case 16:
            return model.StackMaxWNF >= 1 ? model.StackMaxWNF : -1.0;
        case 23: {
            const std::size_t count = LensCount(database, model);
            return count > 0 ? static_cast<double>(count) : -1.0;
        }
        case kResultFieldBrightnessBand:
            return BrightnessBucketLabel(model.LumensNormalISO).code;
        case kResultFieldPowerBand:
            return PowerBucketLabel(model.PowerNormal220).code;
        default:
            return -1.0;
    }
}

// Folds the relations of the model's lenses into one span. With relations 0.8 to 1.2 and 0 to 1.5,
// the second counts as 1.5 to 1.5 and the result is 0.8 to 1.5.
ThrowRange ProjectorThrowRange(const ProjectorDatabase& database, std::int32_t modelId) {
    ThrowRange range;
    bool found = false;
    for (const common_ketra::LensRecord* lens : database.LensesOfProjector(modelId)) {
        const common_ketra::RelationRecord* relation = database.FindRelation(modelId, lens->IdLens);
        // A lens without a relation or without a maximum above 0 says nothing about the span and
        // must not pull it towards 0.
        if (relation == nullptr || !(relation->CommercialRatioMax > 0.0)) continue;
        const double low =
            relation->CommercialRatioMin > 0.0 ? relation->CommercialRatioMin : relation->CommercialRatioMax;
        // The flag keeps the initial 0 from winning as the minimum. The maximum needs no such
        // care, since the ratios that get this far are above 0.
        range.min = found ? std::min(range.min, low) : low;
        found = true;
        range.max = std::max(range.max, relation->CommercialRatioMax);
    }
    // The widening is a tenth of the ratio but at least 0.05: 1.2 becomes 1.2 to 1.32, and 0.3
    // becomes 0.3 to 0.35. FieldValueText relies on it, because it shows a range only when the
    // maximum exceeds the minimum.
    if (found && !(range.min < range.max)) range.max = range.min + std::max(0.05, 0.1 * range.min);
    return range;
}

BucketLabel BrightnessBucketLabel(double lumens) {
    // Written as a negated test so that a NaN also lands in the band for missing values. The
    // limits below belong to the upper band: exactly 5000 gives code 1.
    if (!(lumens > 0.0)) return {99, "Brightness N.C"};
    if (lumens < 5000.0) return {0, "Under 5000 lm"};
    if (lumens < 10000.0) return {1, "5000 - 10000 lm"};
    if (lumens < 20000.0) return {2, "10000 - 20000 lm"};
    return {3, "20000 lm and up"};
}

BucketLabel PowerBucketLabel(double watts) {
    if (!(watts > 0.0)) return {99, "Power N.C"};
    if (watts < 300.0) return {1, "Under 300 W"};
    if (watts < 600.0) return {2, "300 - 600 W"};
    if (watts < 1200.0) return {3, "600 - 1200 W"};
    return {4, "1200 W and up"};
}

// Label and order come from separate reads, so models with different numbers can share a label:
// weights of 12.31 and 12.34 both read "12.3 kg" but have different orders. BuildGroupedRows
// settles this by keeping the order of the first one it meets.
GroupBucket GroupValue(const ProjectorDatabase& database, const ProjectorRecord& model,
                       std::int32_t fieldId) {
    GroupBucket bucket{FieldDisplayText(database, model, fieldId), 0.0};
    const double n = FieldNumericValue(database, model, fieldId);
    // The empty label is tested first, so a missing value goes last even where its number is 0.
    if (bucket.label.empty()) {
        bucket.label = "(N.C)";
        bucket.order = 1e18;
    } else if (fieldId == kResultFieldBrightnessBand || fieldId == kResultFieldPowerBand) {
        // The bands are not marked numeric in the table, so they need their own branch. Their
        // codes rise with the value, and 99 puts the missing band behind the others.
        bucket.order = n;
    } else if (ResultFieldById(fieldId).numeric && n >= 0.0) {
        // Groups sort ascending, so the sign is turned: 25000 lumens gets -25000 and comes before
        // 10000 with -10000.
        bucket.order = -n;
    }
    return bucket;
}

std::string ProjectorDisplayName(const ProjectorRecord& model) {
    return !model.Label.empty() ? model.Label : !model.Ref.empty() ? model.Ref : std::string("Projector");
}

}  // namespace cinema
