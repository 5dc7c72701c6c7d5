// The field tables of the configuration panel: which gadget edits which projector parameter, its kind and
// its default, and the custom sheet's rows (section, eye, label) in the order they are shown.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/types.h"

namespace cinema {

// Gadgets of the panel.
inline constexpr Int32 kConfigTypeCombo = 1000;
inline constexpr Int32 kConfigContentGroup = 1002;  // the custom sheet's scroll group
inline constexpr Int32 kConfigSheetGroup = 1003;
inline constexpr Int32 kConfigSelectionStrip = 1004;
inline constexpr Int32 kConfigSpecSheet = 1005;
inline constexpr Int32 kConfigModelList = 1006;
inline constexpr Int32 kConfigShowAllArea = 1007;
inline constexpr Int32 kConfigDatabaseGroup = 1008;
inline constexpr Int32 kConfigSeriesList = 1009;
inline constexpr Int32 kConfigBrandCombo = 1010;
inline constexpr Int32 kConfigModel = 1011;  // a pending value only: the model is picked in the list
inline constexpr Int32 kConfigListsGroup = 1012;
inline constexpr Int32 kConfigBrandLabel = 1013;
inline constexpr Int32 kConfigTypeGroup = 1014;
inline constexpr Int32 kConfigBodyGroup = 1015;
inline constexpr Int32 kConfigFrameGroup = 1016;
inline constexpr Int32 kConfigFrameCombo = 1017;
inline constexpr Int32 kConfigAccessoryCombo = 1018;
inline constexpr Int32 kConfigAccessoryLabel = 1019;
inline constexpr Int32 kConfigLensTypeCombo = 1131;
inline constexpr Int32 kConfigEnableFrame = 1151;
inline constexpr Int32 kConfigApplyButton = 1200;
inline constexpr Int32 kConfigCloseButton = 1201;
inline constexpr Int32 kConfigFirstEyeGadget = 6000;

// The panel's two types (pending 1000).
inline constexpr Int32 kConfigTypeDatabase = 0;
inline constexpr Int32 kConfigTypeCustom = 1;

enum class ConfigFieldKind : Int32 { Text = 0, Integer = 1, Float = 2, Bool = 3 };

struct ConfigFieldSpec {
    ConfigFieldKind kind = ConfigFieldKind::Integer;
    Int32 gadget = 0;
    Int32 parameter = 0;
    double defaultFloat = 0.0;
    Int32 defaultInteger = 0;
    bool defaultBool = false;
    const char* defaultText = "";
};

// Brand, model, frame choice and accessory choice, every default 0.
std::span<const ConfigFieldSpec> DatabaseFieldTable();
// The 27 values of a custom projector, in table order.
std::span<const ConfigFieldSpec> CustomFieldTable();
const ConfigFieldSpec* FindConfigField(Int32 gadget);

// The four lens-shift limits, read as fractions (a value above 10 as a percentage).
bool IsShiftField(Int32 gadget);
// Whether a row takes part for the lens type the sheet was built for: L2 and Rotation only for the bent
// lenses, L3 only for the 180 degree one; the model (1011) never, it has no gadget.
bool RowApplies(const ConfigFieldSpec& row, Int32 lens_type);

// One row of the custom sheet as shown.
struct ConfigSheetRow {
    Int32 section = 0;  // the field group 2001-2004
    Int32 eye = 0;      // the visibility id
    Int32 gadget = 0;
    Int32 rowKind = 1;  // 1 and 2 number fields, 3 a check box
};
std::span<const ConfigSheetRow> ConfigSheetRows();
// The label of the gadget's row; L1 reads "Protrusion (cm)" for the straight lens.
std::string ConfigFieldLabel(Int32 gadget, Int32 lens_type);
// The section title of a field group, empty for another id.
std::string ConfigSectionTitle(Int32 group);

// The name of a tab (description element) of the projector object, else the fallback.
std::string TabLabelFromDescription(Int32 element, const char* fallback);

// Reads text typed into a number field: a finite number, a decimal comma read as a point, an integer field
// taking whole numbers in the int32 range and a float field values within +-1e18. False with the message
// shown to the user (Width (cm): "abc" is not a number).
bool ReadConfigFieldText(const ConfigFieldSpec& row, std::string_view label, std::string_view text,
                         double& value, std::string& message);

}  // namespace cinema
