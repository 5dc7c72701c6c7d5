/*
 * Moves the configuration panel's values between a projector's parameter container and maps keyed
 * by gadget or visibility id. LoadConfigValues fills the pending map from the container,
 * GatherConfigValues takes over what the gadgets show, and ApplyConfigValues writes the pending
 * map back. In between, CountConfigChanges and DumpConfigChanges compare pending and shown values
 * with a baseline through one shared walk. The functions keep no state between calls, and a value
 * missing from a map falls back to its field's default, or to shown for a visibility id.
 */
#include "ui/manager/config_values.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "math/image_circle.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Maps each visibility id to its bit in the kCustomSections mask. Ids 1301-1322 take places 4 to
// 25 and the bit of the same number: 1301 gets 1 << 4 = 16, 1322 gets 1 << 25. Ids 1328-1332 fill
// places 26 to 30. Bit 0 marks an id that is not in the mask but has a parameter of its own. The
// bits are stored in scenes' containers, so renumbering them would change what existing masks
// mean.
constexpr std::array<VisibilityIdBit, 31> kVisibilityIds = [] {
    std::array<VisibilityIdBit, 31> ids{};
    ids[0] = {1020, 1};
    ids[1] = {1021, 2};
    ids[2] = {1022, 4};
    ids[3] = {1023, 0};
    for (Int32 n = 1301; n <= 1322; ++n)
        ids[static_cast<std::size_t>(n - 1297)] = {n, Int32(1) << (n - 1297)};
    for (Int32 n = 1328; n <= 1332; ++n) ids[static_cast<std::size_t>(n - 1302)] = {n, 0};
    return ids;
}();

constexpr std::array<Int32, 3> kBody = {1301, 1302, 1303};
constexpr std::array<Int32, 3> kMatrix = {1304, 1305, 1306};
// The optics ids are not contiguous: 1318-1322 belong to the frame, and 1328-1332 are the ones
// kept outside the mask.
constexpr std::array<Int32, 16> kOptics = {1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314,
                                           1315, 1316, 1317, 1328, 1329, 1330, 1331, 1332};
constexpr std::array<Int32, 5> kFrame = {1318, 1319, 1320, 1321, 1322};

const std::array<VisibilityGroup, 4> kGroups = {{
    {2001, kBody},
    {2002, kMatrix},
    {2003, kOptics},
    {2004, kFrame},
}};

// The ids kept in parameters of their own, with the value of a projector that has none.
struct FlagParameter {
    Int32 id;
    Int32 parameter;
    bool fallback;
};
// Has to cover exactly the ids whose bit is 0 in kVisibilityIds. Such an id without a row here
// would be loaded as shown every time, and hiding it would never be stored.
constexpr std::array<FlagParameter, 6> kFlagParameters = {{
    {1023, kShowInfoSheet, true},
    {1328, kShowLensL2, true},
    {1329, kShowLensL3, true},
    {1330, kShowLensRotation, true},
    {1331, kShowCentreX, false},
    {1332, kShowCentreY, false},
}};

// Gadgets whose value is an int32 but are no table row of their own: their default is 0.
const ConfigFieldSpec* RowOf(Int32 gadget) {
    return FindConfigField(gadget);
}

// Brings a shift limit to a fraction and passes other fields through. With the percentage rule for
// values above 10, a typed 50 becomes 0.5, while 0.5 is already a fraction and stays.
double ShiftConverted(Int32 gadget, double value) {
    return IsShiftField(gadget) ? common_ketra::ShiftFractionFromInput(value) : value;
}

// The pointer tells a missing entry from a stored 0 or false, a difference that the fallbacks in
// this code depend on. It points into the map and lasts as long as the entry.
template <typename T>
const T* Find(const std::map<Int32, T>& map, Int32 key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A type that is not among the shown values counts as unchanged.
Int32 ShownType(const ConfigValueMaps& shown, const ConfigValueMaps& baseline) {
    const Int32* type = Find(shown.ints, kConfigTypeCombo);
    return type ? *type : IntValue(baseline, kConfigTypeCombo);
}

std::span<const ConfigFieldSpec> TableOf(bool custom) {
    return custom ? CustomFieldTable() : DatabaseFieldTable();
}

// Walks the differences in the order the console line lists them; `on` sees each as (kind, row, baseline
// text, current text).
template <typename On>
Int32 WalkChanges(const ConfigValueMaps& pending, const ConfigValueMaps& shown,
                  const ConfigValueMaps& baseline, bool custom, Int32 lens_type, On&& on) {
    Int32 count = 0;
    if (ShownType(shown, baseline) != IntValue(baseline, kConfigTypeCombo)) {
        ++count;
        on('T', 0, 0.0, 0.0);
    }
    for (const VisibilityIdBit& v : kVisibilityIds) {
        // Eyes are compared from the pending map, not from the shown values, and over all ids,
        // including those of the other mode.
        if (IsShown(pending, v.id) != IsShown(baseline, v.id)) {
            ++count;
            on('E', v.id, 0.0, 0.0);
        }
    }
    // The model has no gadget, so it is compared from pending here, and RowApplies keeps its row
    // out of the loop below, which avoids counting it twice. It adds to the count without a call
    // to `on`.
    if (!custom && IntValue(pending, kConfigModel) != IntValue(baseline, kConfigModel)) ++count;
    for (const ConfigFieldSpec& row : TableOf(custom)) {
        if (!RowApplies(row, lens_type)) continue;
        switch (row.kind) {
            case ConfigFieldKind::Integer: {
                const Int32* now = Find(shown.ints, row.gadget);
                const Int32 was = IntValue(baseline, row.gadget);
                // A gadget that was not read is no change, so the default does not step in for it
                // here.
                if (now && *now != was) {
                    ++count;
                    on('I', row.gadget, was, *now);
                }
                break;
            }
            case ConfigFieldKind::Float: {
                const double was = FloatValue(baseline, row.gadget);
                const double* read = Find(shown.floats, row.gadget);
                // Converting first keeps equal inputs equal: 50 shown for a shift whose baseline
                // is 0.5 becomes 0.5 and is no change. The tolerance of 1e-6 absorbs rounding from
                // the text field.
                const double now = ShiftConverted(row.gadget, read ? *read : was);
                if (std::fabs(now - was) > 1e-6) {
                    ++count;
                    on('F', row.gadget, was, now);
                }
                break;
            }
            case ConfigFieldKind::Bool: {
                const bool* now = Find(shown.bools, row.gadget);
                if (now && *now != BoolValue(baseline, row.gadget)) {
                    ++count;
                    on('B', row.gadget, 0.0, 0.0);
                }
                break;
            }
            case ConfigFieldKind::Text:
                break;  // the tables have no text row
        }
    }
    return count;
}

}  // namespace

std::span<const VisibilityIdBit> VisibilityIds() {
    return kVisibilityIds;
}

std::span<const VisibilityGroup> VisibilityGroups() {
    return kGroups;
}

const VisibilityGroup* FindVisibilityGroup(Int32 id) {
    for (const VisibilityGroup& g : kGroups) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

// An id without an entry counts as shown, so an empty map hides nothing.
bool IsShown(const ConfigValueMaps& values, Int32 id) {
    const bool* shown = Find(values.bools, id);
    return shown == nullptr || *shown;
}

bool IsRelevantVisibilityId(Int32 id, bool custom) {
    if (custom) return (id >= 1301 && id <= 1322) || (id >= 1328 && id <= 1332);
    return id >= 1020 && id <= 1023;
}

// With only 1020 and 1022 shown among the ids that have a bit, the mask is 1 | 4 = 5. Ids with bit
// 0 are left to kFlagParameters.
Int32 VisibilityMask(const ConfigValueMaps& values) {
    Int32 mask = 0;
    for (const VisibilityIdBit& v : kVisibilityIds) {
        if (v.bit != 0 && IsShown(values, v.id)) mask |= v.bit;
    }
    return mask;
}

// Looks in the map first, then takes the table default, and returns 0 for a gadget that is in no
// table.
Int32 IntValue(const ConfigValueMaps& values, Int32 gadget) {
    if (const Int32* v = Find(values.ints, gadget)) return *v;
    const ConfigFieldSpec* row = RowOf(gadget);
    return row ? row->defaultInteger : 0;
}

double FloatValue(const ConfigValueMaps& values, Int32 gadget) {
    if (const double* v = Find(values.floats, gadget)) return *v;
    const ConfigFieldSpec* row = RowOf(gadget);
    return row ? row->defaultFloat : 0.0;
}

bool BoolValue(const ConfigValueMaps& values, Int32 gadget) {
    if (const bool* v = Find(values.bools, gadget)) return *v;
    const ConfigFieldSpec* row = RowOf(gadget);
    return row != nullptr && row->defaultBool;
}

// Does not clear the map first. With no container it sets only the eyes and the database type;
// other entries stay as they are, and missing ones read as defaults through IntValue and its
// siblings.
void LoadConfigValues(const BaseContainer* bc, ConfigValueMaps& pending) {
    for (const VisibilityIdBit& v : kVisibilityIds) pending.bools[v.id] = true;
    if (!bc) {
        pending.ints[kConfigTypeCombo] = kConfigTypeDatabase;
        return;
    }
    const Int32 type = bc->GetInt32(kProjectorKind);
    pending.ints[kConfigTypeCombo] = type == kConfigTypeCustom ? kConfigTypeCustom : kConfigTypeDatabase;
    Int32 mask = bc->GetInt32(kCustomSections);
    // A container without the parameter yields 0, which is read as everything shown.
    if (mask == 0) mask = kVisibilityAllShown;
    for (const VisibilityIdBit& v : kVisibilityIds) {
        if (v.bit != 0) pending.bools[v.id] = (mask & v.bit) != 0;
    }
    for (const FlagParameter& f : kFlagParameters) pending.bools[f.id] = bc->GetBool(f.parameter, f.fallback);
    pending.ints[kConfigBrandCombo] = bc->GetInt32(kProjectorBrand);
    pending.ints[kConfigModel] = bc->GetInt32(kProjectorModel);
    pending.ints[kConfigAccessoryCombo] = bc->GetInt32(kHandAccessory);
    // Takes the effective choice instead of the raw parameter, since a projector may still carry
    // the legacy custom frame flag that ApplyConfigValues clears.
    pending.ints[kConfigFrameCombo] = EffectiveFrameChoice(bc);
    for (const ConfigFieldSpec& row : CustomFieldTable()) {
        switch (row.kind) {
            case ConfigFieldKind::Integer: {
                const Int32 v = bc->GetInt32(row.parameter);
                // A stored 0 counts as not set and gives way to the table default.
                pending.ints[row.gadget] = v != 0 ? v : row.defaultInteger;
                break;
            }
            case ConfigFieldKind::Float: {
                const double v = bc->GetFloat(row.parameter);
                // For the shift limits 0 is a real value, so it is kept and not replaced by the
                // default.
                if (IsShiftField(row.gadget)) {
                    pending.floats[row.gadget] = common_ketra::ShiftFractionFromInput(v);
                } else {
                    pending.floats[row.gadget] = v != 0.0 ? v : row.defaultFloat;
                }
                break;
            }
            case ConfigFieldKind::Bool:
                // The check box has no parameter of its own: it is on for frame choice 1, the
                // value ApplyConfigValues writes for it.
                pending.bools[row.gadget] = EffectiveFrameChoice(bc) == 1;
                break;
            case ConfigFieldKind::Text:
                break;
        }
    }
}

// custom and lens_type must describe the content the shown values were read from, not the one
// about to be built. In database mode the model is not gathered, because the model list writes it
// to the pending map directly.
void GatherConfigValues(const ConfigValueMaps& shown, bool custom, Int32 lens_type,
                        ConfigValueMaps& pending) {
    if (const Int32* type = Find(shown.ints, kConfigTypeCombo)) pending.ints[kConfigTypeCombo] = *type;
    if (!custom) {
        for (const Int32 gadget : {kConfigBrandCombo, kConfigFrameCombo, kConfigAccessoryCombo}) {
            if (const Int32* v = Find(shown.ints, gadget)) pending.ints[gadget] = *v;
        }
        return;
    }
    for (const ConfigFieldSpec& row : CustomFieldTable()) {
        // Rows without a gadget for this lens type keep their pending value, so L3 survives a
        // change to the straight lens and back.
        if (!RowApplies(row, lens_type)) continue;
        switch (row.kind) {
            case ConfigFieldKind::Integer: {
                const Int32* v = Find(shown.ints, row.gadget);
                pending.ints[row.gadget] = v ? *v : IntValue(pending, row.gadget);
                break;
            }
            case ConfigFieldKind::Float: {
                const double* v = Find(shown.floats, row.gadget);
                pending.floats[row.gadget] =
                    v ? ShiftConverted(row.gadget, *v) : FloatValue(pending, row.gadget);
                break;
            }
            case ConfigFieldKind::Bool: {
                const bool* v = Find(shown.bools, row.gadget);
                pending.bools[row.gadget] = v ? *v : BoolValue(pending, row.gadget);
                break;
            }
            case ConfigFieldKind::Text:
                break;
        }
    }
}

Int32 CountConfigChanges(const ConfigValueMaps& pending, const ConfigValueMaps& shown,
                         const ConfigValueMaps& baseline, bool custom, Int32 lens_type) {
    return WalkChanges(pending, shown, baseline, custom, lens_type, [](char, Int32, double, double) {});
}

// Lists changes as baseline|current, for example " int:1131[0|2]" for a lens type changed from
// straight to 180 degrees.
std::string DumpConfigChanges(const ConfigValueMaps& pending, const ConfigValueMaps& shown,
                              const ConfigValueMaps& baseline, bool custom, Int32 lens_type) {
    std::string line = "[QZ] pending:";
    WalkChanges(pending, shown, baseline, custom, lens_type,
                [&line](char kind, Int32 id, double was, double now) {
                    // Large enough for the longest entry from the fields: a value at the 1e18
                    // limit prints 19 digits, the point and 6 decimals, 26 characters. snprintf
                    // would cut anything longer.
                    char buf[128];
                    switch (kind) {
                        case 'T':
                            line += " TYPE";
                            return;
                        case 'E':
                            std::snprintf(buf, sizeof buf, " eye:%d", id);
                            break;
                        case 'I':
                            // The walk hands integers over as double, which holds each int32
                            // exactly, so the cast back loses nothing.
                            std::snprintf(buf, sizeof buf, " int:%d[%d|%d]", id, static_cast<Int32>(was),
                                          static_cast<Int32>(now));
                            break;
                        case 'F':
                            std::snprintf(buf, sizeof buf, " flt:%d[%.6f|%.6f]", id, was, now);
                            break;
                        default:
                            std::snprintf(buf, sizeof buf, " bool:%d", id);
                            break;
                    }
                    line += buf;
                });
    return line;
}

void ApplyConfigValues(const ConfigValueMaps& pending, bool custom, BaseContainer& bc) {
    // Read before the next line overwrites it; the last step needs it to recognise a switch to the
    // custom type.
    const Int32 previous_type = bc.GetInt32(kProjectorKind);
    bc.SetInt32(kProjectorKind, IntValue(pending, kConfigTypeCombo));
    if (custom) {
        // Writes the whole table without asking RowApplies, so values of rows not on the sheet for
        // this lens type are stored too.
        for (const ConfigFieldSpec& row : CustomFieldTable()) {
            switch (row.kind) {
                case ConfigFieldKind::Integer:
                    bc.SetInt32(row.parameter, IntValue(pending, row.gadget));
                    break;
                case ConfigFieldKind::Float:
                    bc.SetFloat(row.parameter, ShiftConverted(row.gadget, FloatValue(pending, row.gadget)));
                    break;
                case ConfigFieldKind::Bool:
                    bc.SetInt32(kFrameChoice, BoolValue(pending, row.gadget) ? 1 : 0);
                    bc.SetBool(kLegacyCustomFrame, false);
                    break;
                case ConfigFieldKind::Text:
                    break;
            }
        }
    } else {
        // Brand or model 0 means none was picked, and the projector then keeps the one it has.
        // Frame and accessory are written even when 0, because 0 is a valid choice for them.
        if (const Int32 brand = IntValue(pending, kConfigBrandCombo); brand != 0)
            bc.SetInt32(kProjectorBrand, brand);
        if (const Int32 model = IntValue(pending, kConfigModel); model != 0)
            bc.SetInt32(kProjectorModel, model);
        bc.SetInt32(kFrameChoice, IntValue(pending, kConfigFrameCombo));
        bc.SetInt32(kHandAccessory, IntValue(pending, kConfigAccessoryCombo));
        bc.SetBool(kLegacyCustomFrame, false);
    }
    // The mask holds the ids of both modes, so it is written whichever is active; the flag
    // parameters carry the ids it lacks.
    bc.SetInt32(kCustomSections, VisibilityMask(pending));
    for (const FlagParameter& f : kFlagParameters) bc.SetBool(f.parameter, IsShown(pending, f.id));
    // Turned off only when the projector becomes custom. Applying again to one that already is
    // leaves the preview setting alone.
    if (custom && previous_type != kConfigTypeCustom) bc.SetBool(kShowLensPreview, false);
}

}  // namespace cinema
