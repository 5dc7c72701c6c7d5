// What must hold for any text typed into a number field of the configuration panel's custom sheet, shared by
// the random-input test and the libFuzzer target: the text is read, gathered, counted, listed, applied to a
// custom projector and loaded back without a crash, and:
//   - a refusal names the field and the text;
//   - what is taken is finite, whole and within 32 bits for an integer field, within +-1e18 for a float one;
//   - one typed value counts at most one change, and the console line lists one entry per counted change;
//   - once gathered and taken as the baseline, the same gadgets count no change;
//   - a value other than 0 applied to a projector loads back as itself (a shift field is converted again,
//     so it is left out).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/container.h"
#include "projector/record/projector_params.h"
#include "ui/manager/config_fields.h"
#include "ui/manager/config_values.h"

namespace cinema::config_text_checks {

// The number rows of the custom sheet.
inline std::vector<const ConfigFieldSpec*> NumberRows() {
    std::vector<const ConfigFieldSpec*> rows;
    for (const ConfigFieldSpec& row : CustomFieldTable()) {
        if (row.kind == ConfigFieldKind::Integer || row.kind == ConfigFieldKind::Float) rows.push_back(&row);
    }
    return rows;
}

// The entries of the console line, each begun by one blank after "[QZ] pending:".
inline std::size_t Entries(const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = line.find(' ', 13); at != std::string::npos; at = line.find(' ', at + 1)) ++count;
    return count;
}

// Empty when every property holds for the text typed into the number row `row_pick` picks (of the sheet
// built for the lens type `lens_pick` picks), else the first that does not.
inline std::string ConfigTextFault(std::uint32_t row_pick, std::uint32_t lens_pick, std::string_view text) {
    static const std::vector<const ConfigFieldSpec*> rows = NumberRows();
    const ConfigFieldSpec& row = *rows[row_pick % rows.size()];
    const Int32 lens_type = static_cast<Int32>(lens_pick % 4);
    const std::string label = ConfigFieldLabel(row.gadget, lens_type);

    double value = 0.0;
    std::string message;
    if (!ReadConfigFieldText(row, label, text, value, message)) {
        if (message.rfind(label + ": \"" + std::string(text) + "\"", 0) != 0)
            return "a refusal that does not name the field and the text: " + message;
        return {};
    }
    if (!std::isfinite(value)) return "a number field took a value that is not finite";
    if (row.kind == ConfigFieldKind::Integer &&
        (value != std::floor(value) || value < std::numeric_limits<Int32>::min() ||
         value > std::numeric_limits<Int32>::max()))
        return "an integer field took " + std::to_string(value);
    if (row.kind == ConfigFieldKind::Float && std::fabs(value) > 1e18)
        return "a float field took " + std::to_string(value);

    // A custom projector as a new object stores it, loaded into the panel.
    BaseContainer projector;
    projector.SetInt32(kProjectorKind, kConfigTypeCustom);
    ConfigValueMaps pending;
    LoadConfigValues(&projector, pending);
    const ConfigValueMaps loaded = pending;

    // The gadget shows the typed value; the panel gathers it, counts and lists the difference.
    ConfigValueMaps shown;
    shown.ints[kConfigTypeCombo] = kConfigTypeCustom;
    if (row.kind == ConfigFieldKind::Integer)
        shown.ints[row.gadget] = static_cast<Int32>(value);
    else
        shown.floats[row.gadget] = value;
    GatherConfigValues(shown, true, lens_type, pending);
    const Int32 changes = CountConfigChanges(pending, shown, loaded, true, lens_type);
    if (changes < 0 || changes > 1) return "one typed value counts " + std::to_string(changes) + " changes";
    const std::string line = DumpConfigChanges(pending, shown, loaded, true, lens_type);
    if (line.rfind("[QZ] pending:", 0) != 0 || Entries(line) != static_cast<std::size_t>(changes))
        return "the console line does not list the " + std::to_string(changes) + " change(s): " + line;

    // "Apply": the baseline taken, the same gadgets count nothing.
    const ConfigValueMaps baseline = pending;
    if (const Int32 left = CountConfigChanges(pending, shown, baseline, true, lens_type); left != 0)
        return "after the baseline was taken the panel still counts " + std::to_string(left);

    // Applied to the projector and loaded back.
    ApplyConfigValues(pending, true, projector);
    ConfigValueMaps reloaded;
    LoadConfigValues(&projector, reloaded);
    if (!RowApplies(row, lens_type) || IsShiftField(row.gadget) || value == 0.0) return {};
    if (row.kind == ConfigFieldKind::Integer) {
        if (IntValue(reloaded, row.gadget) != static_cast<Int32>(value))
            return "an integer field loads back as " + std::to_string(IntValue(reloaded, row.gadget));
    } else if (FloatValue(reloaded, row.gadget) != value) {
        return "a float field loads back as " + std::to_string(FloatValue(reloaded, row.gadget));
    }
    return {};
}

}  // namespace cinema::config_text_checks
