// "Sonde": a small generator that stays in the scene as a light probe. It shows its probe mesh, and while
// it is selected (or always, with 2002) it measures the illuminance at its position and draws the marker
// cross and the lux panel in the active view. Its measure never counts the Sonde itself as an occluder.
#pragma once

#include "host/node_data.h"
#include "host/object.h"
#include "projector/illumination/lux_measure.h"

namespace cinema {

inline constexpr Int32 kSondeObjectId = 1069767;
// A generator (4) not listed in the plugins menu (bit 29).
inline constexpr Int32 kSondeInfoFlags = 0x20000004;
// Radius of the probe mesh, cm.
inline constexpr Float kSondeRadius = 15.0;

enum SondeParam : Int32 {
    kSondeBuildGeometry = 2001,  // off: the output is an empty Null
    kSondeAlwaysShow = 2002,     // measure and show also while not selected
    kSondeOcclusion = 2003,
    kSondeShowPixelSize = 2005,  // absent counts as on
    kSondeShowLux = 2006,        // absent counts as on
    kSondeShowDistance = 2007,   // absent counts as on
};

class SondeObject : public ObjectData {
public:
    static NodeData* Alloc();
    bool Init(GeListNode* node, bool is_clone_init) override;
    bool Message(GeListNode* node, Int32 type, void* data) override;
    DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;

    SondeObject() { measure.share_document_occlusion = true; }

    // Casts its rays through the document's shared occlusion cache: a probe grid of hundreds shares one
    // collider per distinct geometry.
    LuxSceneMeasure measure;
};

bool RegisterSondeObject();

}  // namespace cinema
