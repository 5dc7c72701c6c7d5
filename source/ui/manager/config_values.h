// The configuration panel's values as plain maps: what is pending, what was loaded (the baseline) and what
// the gadgets show, with the attribute-manager visibility ids and their mask. Loading from a projector's
// container, gathering, counting, applying and the console line of differences are free functions over
// these maps, so that they run without a dialog.
#pragma once

#include <map>
#include <span>
#include <string>

#include "host/container.h"
#include "host/types.h"
#include "ui/manager/config_fields.h"

namespace cinema {

struct ConfigValueMaps {
    std::map<Int32, Int32> ints;
    std::map<Int32, double> floats;
    std::map<Int32, bool> bools;
    std::map<Int32, std::string> texts;

    bool operator==(const ConfigValueMaps&) const = default;
};

// A visibility id and its bit of the mask (parameter 5011); bit 0: the id lives in a parameter of its own.
struct VisibilityIdBit {
    Int32 id = 0;
    Int32 bit = 0;
};
// The 31 ids in order: 1020-1023, 1301-1322, 1328-1332.
std::span<const VisibilityIdBit> VisibilityIds();

// A field group of the custom sheet and its members.
struct VisibilityGroup {
    Int32 id = 0;
    std::span<const Int32> members;
};
std::span<const VisibilityGroup> VisibilityGroups();
const VisibilityGroup* FindVisibilityGroup(Int32 id);

// The eye that stands for every id the type shows.
inline constexpr Int32 kVisibilityShowAll = 2020;
// The mask with every bit but the sign bit: everything shown.
inline constexpr Int32 kVisibilityAllShown = 0x7fffffff;

// An id without an entry is shown.
bool IsShown(const ConfigValueMaps& values, Int32 id);
// The ids that "Show all" covers: 1301-1322 and 1328-1332 in the custom type, 1020-1023 in the database one.
bool IsRelevantVisibilityId(Int32 id, bool custom);
// The OR of the bits of every shown id.
Int32 VisibilityMask(const ConfigValueMaps& values);

// The value of a table row, its default when the maps hold none (0 for the database rows).
Int32 IntValue(const ConfigValueMaps& values, Int32 gadget);
double FloatValue(const ConfigValueMaps& values, Int32 gadget);
bool BoolValue(const ConfigValueMaps& values, Int32 gadget);

// The pending values of a projector's container (none: only the type, 0). Both types are loaded.
void LoadConfigValues(const BaseContainer* container, ConfigValueMaps& pending);

// The gadgets' values taken into the pending ones (`shown` holds what the gadgets could be read as; a gadget
// missing there keeps its pending value, or takes its default): the type, then the applicable rows of the
// custom sheet or the brand, frame and accessory.
void GatherConfigValues(const ConfigValueMaps& shown, bool custom, Int32 lens_type, ConfigValueMaps& pending);

// The differences between what is shown (gadgets in `shown`, eyes and the model in `pending`) and the
// baseline.
Int32 CountConfigChanges(const ConfigValueMaps& pending, const ConfigValueMaps& shown,
                         const ConfigValueMaps& baseline, bool custom, Int32 lens_type);
// The same differences as one console line: "[QZ] pending: eye:1304 int:1121[1920|3840]".
std::string DumpConfigChanges(const ConfigValueMaps& pending, const ConfigValueMaps& shown,
                              const ConfigValueMaps& baseline, bool custom, Int32 lens_type);

// Writes the pending values of the type into a projector's container: type, the custom values or the
// catalogue choice, the mask and the visibility flags; the Display option 4005 off when a projector turns
// custom.
void ApplyConfigValues(const ConfigValueMaps& pending, bool custom, BaseContainer& container);

}  // namespace cinema
