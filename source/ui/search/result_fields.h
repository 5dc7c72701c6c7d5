// The result fields of the search window (its columns, grouping levels and comparison rows) and, for one
// catalogue model and one field, the value text, the displayed text with its unit, the number used to sort,
// group and compare, and the group label with its order, including the fixed brightness and power bands.
// Pure functions of the model and the catalogue searched. The ids differ from those of the search fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/projector_database.h"

namespace cinema {

struct ResultField {
    std::int32_t id = 0;  // the row's position
    std::string_view label;
    bool numeric = false;                 // compared as a number
    bool listable = false;                // offered as a column and comparison row
    std::int32_t preferredDirection = 0;  // +1 the highest is best, -1 the lowest, 0 not ranked
    std::string_view unit;                // shown after a non-empty value; may be empty
};

inline constexpr std::int32_t kResultFieldLumens = 3;
inline constexpr std::int32_t kResultFieldBrightnessBand = 25;
inline constexpr std::int32_t kResultFieldPowerBand = 26;
inline constexpr std::size_t kResultFieldCount = 27;

// The 27 result fields, ids 0 ("Model") to 26 ("Power band").
const std::array<ResultField, kResultFieldCount>& ResultFields();

// The row of the id for 1..26; the "Model" row for every other id.
const ResultField& ResultFieldById(std::int32_t fieldId);

// The unit shown after a non-empty value ("ISO", "kg", "cm", ...); empty for fields without one.
std::string_view FieldUnit(std::int32_t fieldId);

// The value text; empty when the catalogue does not communicate the value. UTF-8.
std::string FieldValueText(const common_ketra::ProjectorDatabase& database,
                           const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

// The value text followed by a blank and the unit when both are non-empty.
std::string FieldDisplayText(const common_ketra::ProjectorDatabase& database,
                             const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

// The field's number, -1 when there is none or the field is not numeric; the band code for the two bands.
double FieldNumericValue(const common_ketra::ProjectorDatabase& database,
                         const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

struct ThrowRange {
    double min = 0.0;
    double max = 0.0;

    bool operator==(const ThrowRange&) const = default;
};

// The commercial throw-ratio span of all lenses of the model (a relation's minimum of 0 or less counts as its
// maximum), widened when it is a single ratio; (0, 0) without a lens with a maximum above 0.
ThrowRange ProjectorThrowRange(const common_ketra::ProjectorDatabase& database, std::int32_t modelId);

struct BucketLabel {
    std::int32_t code = 0;
    std::string_view label;

    bool operator==(const BucketLabel&) const = default;
};

// Brightness bands 0..3 (under 5000, 5000 - 10000, 10000 - 20000, 20000 lm and up), 99 when not communicated.
BucketLabel BrightnessBucketLabel(double lumens);
// Power bands 1..4 (under 300, 300 - 600, 600 - 1200, 1200 W and up), 99 when not communicated.
BucketLabel PowerBucketLabel(double watts);

struct GroupBucket {
    std::string label;
    double order = 0.0;  // groups sort by ascending order, then by label

    bool operator==(const GroupBucket&) const = default;
};

// The group a model falls in for a grouping level: the display text, or "(N.C)" (ordered last, 1e18) without
// one; bands ordered by their code, numeric fields by the negated number (higher values first), text fields
// 0.
GroupBucket GroupValue(const common_ketra::ProjectorDatabase& database,
                       const common_ketra::ProjectorRecord& model, std::int32_t fieldId);

// The model's Label, else its Ref, else "Projector".
std::string ProjectorDisplayName(const common_ketra::ProjectorRecord& model);

}  // namespace cinema
