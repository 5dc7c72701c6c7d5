// The projection light of a projector's gate: a square spot fitted to the shifted image, the collar of the
// gate box beside it and, for the gobo renderer, a light whose picture is the window of the slide's test card
// (gobo_cache.h keeps the pictures).
#pragma once

#include <vector>

#include "host/object.h"
#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseShader;

inline constexpr Int32 kRendererLightType = 1036751;
inline constexpr Int32 kRendererEngineGobo = 1036219;
inline constexpr Int32 kRendererLightPictureType = 1036765;  // data type of the picture parameter 11001
// Lights, gate boxes and cameras sit this far behind their parent's origin along Z.
inline constexpr double kGateZOffset = -0.00001;
// The tangent cap of the cones (85 degrees) and their margins.
inline constexpr double kConeTangentCap = 11.43;
inline constexpr double kConeMargin = 1.02;
inline constexpr double kCollarWidening = 1.1;
inline constexpr double kGateReach = 5.0;
// Projector container: the slide material; material container: its "Test Pattern" shader link.
inline constexpr Int32 kProjectorSlideMaterialLink = 9010;
inline constexpr Int32 kSlideMaterialShaderLink = 8003;

// What the build pass hands over when the renderer is the gobo renderer.
struct RendererRecord {
    BaseObject* projector = nullptr;
    BaseDocument* document = nullptr;
    Int32 slot = 0;
    Int32 cardWidth = 1920;
    Int32 renderMode = 0;  // 1 viewport build, 2 build for rendering, 0 absent
};

// The "Test Pattern" shader linked in the projector's slide material, or none.
BaseShader* FindProjectorTestPatternShader(BaseObject* projector, BaseDocument* document);

BaseObject* CreateProjectionLight();
// Gives a standard light its include list (flags 15 each): the two objects and the list's objects.
void SetLightObjectList(BaseObject* light, BaseObject* first, BaseObject* second,
                        const std::vector<BaseObject*>& list);

// Fits the first standard light and gate box under `parent` to the image, and adds the gobo light when a
// renderer record is given and the slide carries a test card.
void BuildProjectionLight(BaseObject* parent, const Vector& beamDirection, double throwRatio, double aspect,
                          double shiftX, double shiftY, double clearance, const RendererRecord* renderer,
                          double brightness);

// The axes (X, Y, Z = right, up, forward) of the body's beam frame for a host beam direction.
Matrix BeamFrameMatrix(const Vector& beamDirection);

}  // namespace cinema
