// The three small generator objects that turn a procedural mesh of the library into a polygon object:
// "Frame" (a tube frame, a projector's chassis), "Lens Generator" (a lens tube) and "OpenBox" (the projection
// gate). Their state is all in their containers (centimetres); each rebuilds on every request of the host.
#pragma once

#include "host/node_data.h"
#include "host/object.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "model/lens_mesh.h"

namespace cinema {

inline constexpr Int32 kFrameObjectId = 1067521;
inline constexpr Int32 kLensGeneratorObjectId = 1068748;
inline constexpr Int32 kOpenBoxObjectId = 1067570;
// A generator (4) with the host's flag bit 29.
inline constexpr Int32 kSmallGeneratorInfoFlags = 536870916;

enum FrameParam : Int32 {
    kFrameWidth = 2000,
    kFrameHeight = 2001,
    kFrameDepth = 2002,
    kFrameTubeDiameter = 2003,
};

enum LensGeneratorParam : Int32 {
    kLensGenType = 1000,  // 0 straight, 1 bent 90 degrees, 2 bent 180 degrees
    kLensGenDiameter = 1001,
    kLensGenL1 = 1002,
    kLensGenL2 = 1003,
    kLensGenL3 = 1004,
    kLensGenSegments = 1005,      // around the tube
    kLensGenBendSegments = 1006,  // per bend
};

enum OpenBoxParam : Int32 {
    kOpenBoxWidth = 2000,
    kOpenBoxHeight = 2001,
    kOpenBoxDepth = 2002,
    kOpenBoxOffsetRight = 2003,
    kOpenBoxOffsetUp = 2004,
    kOpenBoxShowSlide = 2005,
    kOpenBoxCorner0 = 2010,  // 2010 to 2013: the collar corners, host vectors (-k_z, k_x, k_y) of corner k
    kOpenBoxCollarScale = 2014,  // 1 when absent
};

// The selection tags the objects name.
inline constexpr const char* kGlassSelectionName = "Glass";
inline constexpr const char* kSlideSelectionName = "diapo";

// Registers one of the three: its description resource, then the object (no icon, disk level 0).
bool RegisterSmallGenerator(Int32 id, const char* name, DataAllocator* allocator, const char* resource);

// A new polygon selection tag of the name; none when it cannot be made.
SelectionTag* NewSelectionTag(const char* name);

// The polygon object of a lens result: a Phong tag at its smoothing angle and, when it has glass, the
// selection "Glass" of the polygons from the first glass polygon on; sent the update message. None for a
// result that is not valid or does not convert.
PolygonObject* LensMeshObject(const common_ketra::LensGeometryResult& lens);

class FrameObject : public ObjectData {
public:
    static NodeData* Alloc();
    bool Init(GeListNode* node, bool is_clone_init) override;
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

class LensGeneratorObject : public ObjectData {
public:
    static NodeData* Alloc();
    bool Init(GeListNode* node, bool is_clone_init) override;
    // The description validation keeps the lens buildable: L1 and L2 raised where the lens type needs it.
    bool Message(GeListNode* node, Int32 type, void* data) override;
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

class OpenBoxObject : public ObjectData {
public:
    static NodeData* Alloc();
    bool Init(GeListNode* node, bool is_clone_init) override;
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
};

}  // namespace cinema
