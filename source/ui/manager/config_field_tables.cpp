/*
 * Describes the configuration panel's fields as constant tables, so that other code can loop over
 * rows instead of naming each gadget. The gadget id ties the tables together: a sheet row names
 * it, FindConfigField finds its kind and parameter, ConfigFieldLabel its text, and RowApplies
 * tells whether it counts for a lens type. A new custom field therefore needs its entry in the
 * field table, the sheet rows and the labels alike. Typed text passes through ReadConfigFieldText,
 * which yields a checked number or a message. The tables never change, so the functions need no
 * order of calls.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "host/dialog.h"
#include "projector/record/projector_params.h"
#include "ui/manager/config_fields.h"

namespace cinema {

namespace {

using K = ConfigFieldKind;

// Int and Flt put the value into the slot of their kind and leave the other slot at zero, so a
// reader must look at the kind first.
constexpr ConfigFieldSpec Int(Int32 gadget, Int32 parameter, Int32 value) {
    return {K::Integer, gadget, parameter, 0.0, value, false, ""};
}
constexpr ConfigFieldSpec Flt(Int32 gadget, Int32 parameter, double value) {
    return {K::Float, gadget, parameter, value, 0, false, ""};
}

// The model has a row for its parameter, but RowApplies turns it down.
constexpr std::array<ConfigFieldSpec, 4> kDatabaseFields = {{
    Int(kConfigBrandCombo, kProjectorBrand, 0),
    Int(kConfigModel, kProjectorModel, 0),
    Int(kConfigFrameCombo, kFrameChoice, 0),
    Int(kConfigAccessoryCombo, kHandAccessory, 0),
}};

// The size is written out. One row too many does not compile, but removing a row without lowering
// the number leaves a zeroed row at the end.
constexpr std::array<ConfigFieldSpec, 27> kCustomFields = {{
    Flt(1112, kCustomBodyWidth, 30),
    Flt(1113, kCustomBodyHeight, 20),
    Flt(1114, kCustomBodyDepth, 50),
    Int(1121, kCustomMatrixWidth, 1920),
    Int(1122, kCustomMatrixHeight, 1080),
    Flt(1123, kCustomLumens, 5000),
    Int(kConfigLensTypeCombo, kCustomLensType, 0),
    Flt(1132, kCustomLensDiameter, 16),
    Flt(1133, kCustomLensL1, 15),
    Flt(1143, kCustomLensL2, 10),
    Flt(1144, kCustomLensL3, 10),
    Flt(1145, kCustomLensRotation, 0),
    Flt(1134, kCustomLensOffsetX, 0),
    Flt(1135, kCustomLensOffsetY, 0),
    Flt(1146, kCustomCentreX, 0),
    Flt(1147, kCustomCentreY, 0),
    Flt(1136, kCustomShiftUp, 1.0),
    Flt(1137, kCustomShiftDown, 1.0),
    Flt(1138, kCustomShiftLeft, 0.5),
    Flt(1139, kCustomShiftRight, 0.5),
    Flt(1140, kCustomTrMin, 0.8),
    Flt(1141, kCustomTrMax, 1.5),
    {K::Bool, kConfigEnableFrame, kLegacyCustomFrame, 0.0, 0, false, ""},
    Flt(1152, kCustomFrameWidth, 36),
    Flt(1153, kCustomFrameHeight, 24),
    Flt(1154, kCustomFrameDepth, 6),
    Flt(1155, kCustomFrameTube, 3),
}};

// The first number is the section that ConfigSectionTitle names, the third the gadget. Rows of a
// section stand together, and their order differs from kCustomFields: 1143 to 1145 come after the
// shift fields here.
constexpr std::array<ConfigSheetRow, 27> kSheetRows = {{
    {2001, 1301, 1112, 1}, {2001, 1302, 1113, 1}, {2001, 1303, 1114, 1}, {2002, 1304, 1121, 2},
    {2002, 1305, 1122, 2}, {2002, 1306, 1123, 1}, {2003, 1307, 1131, 1}, {2003, 1308, 1132, 1},
    {2003, 1309, 1133, 1}, {2003, 1310, 1134, 1}, {2003, 1311, 1135, 1}, {2003, 1331, 1146, 1},
    {2003, 1332, 1147, 1}, {2003, 1312, 1136, 1}, {2003, 1313, 1137, 1}, {2003, 1314, 1138, 1},
    {2003, 1315, 1139, 1}, {2003, 1328, 1143, 1}, {2003, 1329, 1144, 1}, {2003, 1330, 1145, 1},
    {2003, 1316, 1140, 1}, {2003, 1317, 1141, 1}, {2004, 1318, 1151, 3}, {2004, 1319, 1152, 1},
    {2004, 1320, 1153, 1}, {2004, 1321, 1154, 1}, {2004, 1322, 1155, 1},
}};

struct Label {
    Int32 gadget;
    const char* text;
};

// One entry fewer than the sheet has rows, because 1133 changes its name with the lens type and is
// handled in ConfigFieldLabel. Texts repeat ("Width (cm)" for 1112 and 1152), so only the gadget
// id identifies a field.
constexpr std::array<Label, 26> kLabels = {{
    {1112, "Width (cm)"},
    {1113, "Height (cm)"},
    {1114, "Depth (cm)"},
    {1121, "Resolution H (px)"},
    {1122, "Resolution V (px)"},
    {1123, "Brightness (lm)"},
    {1131, "Type"},
    {1132, "Diameter (cm)"},
    {1134, "Offset X from Center (cm)"},
    {1135, "Offset Y from Center (cm)"},
    {1146, "Optical Centre X"},
    {1147, "Optical Centre Y"},
    {1136, "Max Shift Up (1 = half height)"},
    {1137, "Max Shift Down (1 = half height)"},
    {1138, "Max Shift Left (1 = half width)"},
    {1139, "Max Shift Right (1 = half width)"},
    {1143, "L2 (cm)"},
    {1144, "L3 (cm)"},
    {1145, "Rotation (deg)"},
    {1140, "Throw Ratio min"},
    {1141, "Throw Ratio max"},
    {1151, "Enable frame"},
    {1152, "Width (cm)"},
    {1153, "Height (cm)"},
    {1154, "Depth (cm)"},
    {1155, "Diameter (cm)"},
}};

// The largest magnitude a float field takes.
constexpr double kFloatFieldLimit = 1e18;

}  // namespace

std::span<const ConfigFieldSpec> DatabaseFieldTable() {
    return kDatabaseFields;
}

std::span<const ConfigFieldSpec> CustomFieldTable() {
    return kCustomFields;
}

// Searches the custom fields first, then the database fields. The pointer leads into a constant
// table and stays valid; an unknown gadget gives null, which callers must expect.
const ConfigFieldSpec* FindConfigField(Int32 gadget) {
    for (const ConfigFieldSpec& row : kCustomFields) {
        if (row.gadget == gadget) return &row;
    }
    for (const ConfigFieldSpec& row : kDatabaseFields) {
        if (row.gadget == gadget) return &row;
    }
    return nullptr;
}

// Relies on the four shift gadgets having consecutive ids; a shift field numbered elsewhere would
// not be recognised.
bool IsShiftField(Int32 gadget) {
    return gadget >= 1136 && gadget <= 1139;
}

// Lens type 0 leaves out 1143, 1144 and 1145, type 1 leaves out just 1144, and type 2 has all
// three. The model never applies, whatever the lens.
bool RowApplies(const ConfigFieldSpec& row, Int32 lens_type) {
    switch (row.gadget) {
        case kConfigModel:
            return false;
        case 1143:
        case 1145:
            return lens_type == 1 || lens_type == 2;
        case 1144:
            return lens_type == 2;
        default:
            return true;
    }
}

std::span<const ConfigSheetRow> ConfigSheetRows() {
    return kSheetRows;
}

// 1133 is settled before the search, as its text depends on the lens type. A gadget without a
// label gives an empty string.
std::string ConfigFieldLabel(Int32 gadget, Int32 lens_type) {
    if (gadget == 1133) return lens_type == 0 ? "Protrusion (cm)" : "L1 (cm)";
    for (const Label& l : kLabels) {
        if (l.gadget == gadget) return l.text;
    }
    return {};
}

std::string ConfigSectionTitle(Int32 group) {
    switch (group) {
        case 2001:
            return "Projector body";
        case 2002:
            return "Matrix";
        case 2003:
            return "Optics";
        case 2004:
            return "Frame";
        default:
            return {};
    }
}

bool ReadConfigFieldText(const ConfigFieldSpec& row, std::string_view label, std::string_view text,
                         double& value, std::string& message) {
    // Built from the text as typed, before commas are replaced, so the message shows the user's
    // own input.
    const std::string quoted = std::string(label) + ": \"" + std::string(text) + "\"";
    std::string t(text);
    // Accepts a decimal comma: "2,5" is read as "2.5".
    std::replace(t.begin(), t.end(), ',', '.');
    double read = 0.0;
    if (!ReadPlainNumber(t, read)) {
        message = quoted + " is not a number";
        return false;
    }
    if (row.kind == ConfigFieldKind::Integer) {
        // Tests the value, not the spelling: "3.0" passes as a whole number, "3.5" does not.
        if (read != std::floor(read)) {
            message = quoted + " is not a whole number";
            return false;
        }
        // Compared as a double, before any conversion, so that a number too large for Int32 is
        // refused instead of overflowing later.
        if (read < std::numeric_limits<Int32>::min() || read > std::numeric_limits<Int32>::max()) {
            message = quoted + " is out of range";
            return false;
        }
    } else if (std::fabs(read) > kFloatFieldLimit) {
        message = quoted + " is out of range";
        return false;
    }
    // Written only once the checks have passed; on a refusal the caller's value stays as it was
    // and just the message is set.
    value = read;
    return true;
}

}  // namespace cinema
