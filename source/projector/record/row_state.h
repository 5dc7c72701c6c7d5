// The per-projector display state kept in each projector object's container (switched on, lamp, slide or flat
// colour, lock, solo, group, muted by solo), and the scene's list of projector groups kept in the container
// of the document's "Projector Interaction" scene hook. The list and solo rules themselves are the
// library's (math/manager_rules.h).
#pragma once

#include <string>
#include <vector>

#include "host/document.h"
#include "host/object.h"
#include "host/string.h"
#include "math/manager_rules.h"
#include "projector/record/projector_params.h"

namespace cinema {

enum RowStateId : Int32 {
    kRowActive = 9100,
    kRowLamp = 9101,
    kRowSlide = 9102,
    kRowFlatColour = 9103,
    kRowLock = 9104,
    kRowSolo = 9105,
    kRowGroup = 9106,
    kRowMuted = 9107,
};

// The scene hook whose container holds the group list, under 9200; entry i holds 1 = name, 2 = collapsed.
inline constexpr Int32 kProjectorSceneHookId = 1069639;
inline constexpr Int32 kSceneGroupList = 9200;
inline constexpr Int32 kGroupEntryName = 1;
inline constexpr Int32 kGroupEntryCollapsed = 2;

// Projector parameters carried with the row state.
inline constexpr Int32 kProjectorValue2013 = kProjectorBank;
inline constexpr Int32 kProjectorFlag2014 = kProjectorFreeFromTarget;

inline constexpr Vector kDefaultFlatColour{0.769, 0.275, 0.184};

struct ProjectorRowState {
    bool active = true;
    bool lamp = true;
    bool slide = true;
    bool lock = false;
    bool solo = false;
    bool muted = false;
    Vector flat_colour = kDefaultFlatColour;
    std::string group;  // UTF-8; empty: in no group
    Float screen_width = 0.0;
    Float value_2013 = 0.0;
    bool flag_2014 = false;
};

// The defaults for a null object or one without a container. Reads only: safe on evaluation threads.
ProjectorRowState ReadProjectorRowState(const BaseObject* projector);
// Switched on, lamp on and not muted by solo; false for null, true without a container.
bool IsProjectorLit(const BaseObject* projector);
// Switched on; false for null, true without a container.
bool IsProjectorActive(const BaseObject* projector);

// Stores a flag 9100 to 9105 when it changes; a change other than lock and solo marks the projector's data
// changed, so that it rebuilds. After a solo change the caller runs ApplySoloToDocument.
void SetProjectorRowFlag(BaseObject* projector, Int32 id, bool value);
void SetProjectorFlatColour(BaseObject* projector, const Vector& colour);
// Stores the group name (empty: no group); the projector is not marked changed.
void SetProjectorGroupName(BaseObject* projector, const std::string& name);
// Sets a parameter through the object's own parameter handling.
void SetProjectorRealParameter(BaseObject* projector, Int32 id, Float value);

// Every projector object of the document, depth first; empty for a null document.
std::vector<BaseObject*> ListDocumentProjectors(BaseDocument* document);
// Recomputes the muted flags from the solo flags; answers whether any stored flag changed.
bool ApplySolo(const std::vector<BaseObject*>& projectors);
bool ApplySoloToDocument(BaseDocument* document);

// The stored group list merged with the groups the projectors name.
std::vector<common_ketra::ManagerGroup> ReadProjectorGroups(BaseDocument* document);
// Replaces the stored list with its named groups, numbered from 0, and marks the document changed.
void WriteProjectorGroups(BaseDocument* document, const std::vector<common_ketra::ManagerGroup>& groups);
std::vector<common_ketra::ManagerGroup> ReconcileProjectorGroups(
    const std::vector<common_ketra::ManagerGroup>& stored, const std::vector<std::string>& member_names);
// The wanted name (or "Group") when no group of the document has it yet, else its first free numbered
// variant.
std::string NewProjectorGroupName(BaseDocument* document, const std::string& wanted);

std::string ContainerStringToStd(const String& text);

}  // namespace cinema
