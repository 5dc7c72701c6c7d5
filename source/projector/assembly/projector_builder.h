// "Projector Builder": a generator in which a user designs a custom casing (a box body and a lens tube),
// shown live with its casing texture, and saves it as procedural preset files (a projector preset with its
// 2048-pixel texture, or a lens preset) that the catalogue can later use as 3D models.
#pragma once

#include "host/node_data.h"
#include "host/object.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

inline constexpr Int32 kProjectorBuilderObjectId = 1070176;

enum ProjectorBuilderParam : Int32 {
    kBuilderProjectorName = 3001,
    kBuilderBodyWidth = 3002,
    kBuilderBodyHeight = 3003,
    kBuilderBodyDepth = 3004,
    kBuilderLensOffsetX = 3005,
    kBuilderLensOffsetY = 3006,
    kBuilderSaveProjector = 3007,    // button
    kBuilderProjectorStatus = 3008,  // text of the last projector save
    kBuilderLensName = 3101,
    kBuilderLensType = 3102,  // 0 straight, 1 bent 90, 2 bent 180
    kBuilderLensDiameter = 3103,
    kBuilderLensL1 = 3104,
    kBuilderLensL2 = 3105,
    kBuilderLensL3 = 3106,
    kBuilderLensRotation = 3107,  // radians
    kBuilderSaveLens = 3108,      // button
    kBuilderLensStatus = 3109,    // text of the last lens save
    kBuilderSaveFolder = 3210,
};

// The display parameter of the generated root and its value "none".
inline constexpr Int32 kNullDisplay = 1000;
inline constexpr Int32 kNullDisplayNone = 14;

// The builder's casing as its container holds it (missing values: the casing defaults, the rotation turned
// into degrees); not yet sanitised.
CasingParams ReadBuilderCasing(const BaseContainer& container);

class ProjectorBuilderObject : public ObjectData {
public:
    static NodeData* Alloc();
    bool Init(GeListNode* node, bool is_clone_init) override;
    bool Message(GeListNode* node, Int32 type, void* data) override;
    bool GetDDescription(const GeListNode* node, Description* description,
                         DescFlagsDesc& flags) const override;
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

// True for a "Projector Builder" with a container, with the name of its casing material in `name`.
bool BuilderCasingMaterialName(const BaseObject* object, String* name);

// Saves the projector preset (and its texture), or the lens preset when `lens` is set, into the save folder;
// failures show a message dialog and leave the status as it was.
void SaveBuilderPreset(BaseObject* object, bool lens);

}  // namespace cinema
