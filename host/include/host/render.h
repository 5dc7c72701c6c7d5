// The document renderer: a small software rasteriser of the polygon objects a render shows (deform caches or
// caches in place of their objects, render visibility honoured), seen from the render view's camera (its
// scene camera, else its editor camera) at the render settings' resolution, lit by the scene's lights with
// shadows through a ray collider, into a float RGBA buffer that the render settings' video posts work on,
// then into a bitmap. Rows are rendered over the host's parallel loop; one core and all cores give the same
// image.
//
// Lights: the standard light 5102 (omni, spot, square spot or distant, with colour, brightness, cone angles,
// aspect, shadows, and its include or exclude list), and, when the render engine is the gobo renderer
// (1036219), the renderer light 1036751: a square spot whose picture (a file name, on disk or a RAM disk)
// colours what it lights. Lights need no falloff: a lit point receives the light's brightness times the
// cosine of its incidence. A scene without lights is lit from the camera. Surfaces are a neutral grey.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "host/render_codes.h"
#include "host/render_sample.h"
#include "host/string.h"
#include "host/thread.h"
#include "host/types.h"

namespace cinema {

class BaseBitmap;
class BaseContainer;
class BaseDocument;

// Render settings parameters.
inline constexpr Int32 RDATA_ANTIALIASING = 5002;    // 0 none (1 sample), 1 geometry (2 x 2), 2 best (4 x 4)
inline constexpr Int32 RDATA_XRES = 5008;            // 800
inline constexpr Int32 RDATA_YRES = 5009;            // 600
inline constexpr Int32 RDATA_RENDERENGINE = 5300;    // 0 the standard renderer
inline constexpr Int32 RDATA_LINEARWORKFLOW = 5400;  // bool, true: the buffer holds linear light
inline constexpr Int32 kRenderEngineStandard = 0;
inline constexpr Int32 kRenderEngineGobo = 1036219;

// Standard lights (object type 5102) and their parameters.
inline constexpr Int32 kLightObjectType = 5102;
inline constexpr Int32 LIGHT_COLOR = 90000;        // vector, (1, 1, 1)
inline constexpr Int32 LIGHT_BRIGHTNESS = 90001;   // 1
inline constexpr Int32 LIGHT_TYPE = 90002;         // 0 omni, 1 spot, 2 square spot, 3 distant
inline constexpr Int32 LIGHT_SHADOWTYPE = 90003;   // 0 none, any other value: shadows
inline constexpr Int32 LIGHT_OUTERANGLE = 90010;   // full cone angle, radians (spots)
inline constexpr Int32 LIGHT_INNERANGLE = 90011;   // full angle of the unfaded core (spots)
inline constexpr Int32 LIGHT_ASPECTRATIO = 90022;  // square spot: vertical over horizontal half-angle tangent
inline constexpr Int32 LIGHT_EXCLUSION_LIST = 100000;  // in-exclude list (in_exclude.h)
inline constexpr Int32 LIGHT_EXCLUSION_MODE = 100001;  // 0 include, 1 exclude
inline constexpr Int32 LIGHT_TYPE_OMNI = 0, LIGHT_TYPE_SPOT = 1, LIGHT_TYPE_SQUARESPOT = 2,
                       LIGHT_TYPE_DISTANT = 3;

// The gobo renderer's light (object type 1036751) and its parameters.
inline constexpr Int32 kGoboLightObjectType = 1036751;
inline constexpr Int32 GOBOLIGHT_INTENSITY = 10001;  // 1
inline constexpr Int32 GOBOLIGHT_LISTMODE = 10021;   // 0 include, 1 exclude
inline constexpr Int32 GOBOLIGHT_LIST = 10022;       // in-exclude list
inline constexpr Int32 GOBOLIGHT_PICTURE = 11001;    // a file name, or a container with the file name in 1000
inline constexpr Int32 GOBOLIGHT_PICTURE_PATH = 1000;
inline constexpr Int32 GOBOLIGHT_CONEANGLE = 11019;  // full angle of the square cone, radians

// Buffers of a render.
inline constexpr Int32 VPBUFFER_RGBA = 1;
enum class VPGETINFO : Int32 { XRESOLUTION = 0, YRESOLUTION = 1, BITDEPTH = 2, CPP = 3 };

// A float RGBA image read and written by whole lines (32-bit float channels; other depths are refused).
class VPBuffer {
public:
    VPBuffer(Int32 width, Int32 height);
    Int32 GetBw() const { return width_; }
    Int32 GetBh() const { return height_; }
    Int32 GetCpp() const { return 4; }
    Int32 GetInfo(VPGETINFO type) const;
    // `count` pixels of row y from column x, channels of 32-bit floats; false outside the buffer or for
    // another bit depth. Dithering is accepted and makes no difference to floats.
    bool GetLine(Int32 x, Int32 y, Int32 count, void* data, Int32 bitdepth, bool dithering) const;
    bool SetLine(Int32 x, Int32 y, Int32 count, const void* data, Int32 bitdepth, bool dithering);
    const std::vector<float>& Pixels() const { return pixels_; }
    std::vector<float>& Pixels() { return pixels_; }

private:
    Int32 width_, height_;
    std::vector<float> pixels_;
};

// What a video post gets of a render: its buffers and whether the buffer holds linear light.
class Render {
public:
    Render(Int32 width, Int32 height, bool linear_workflow);
    VPBuffer* GetBuffer(Int32 id, Int32 subid = 0);
    bool IsLinearWorkflow() const { return linear_; }

private:
    VPBuffer rgba_;
    bool linear_;
};

// Line buffers for GetLine/SetLine: `floats` zeroed floats; null when refused (failure injection) or
// `floats` is not between 1 and 2^28.
float* NewLineBuffer(Int64 floats);
void DeleteLineBuffer(float*& buffer);
void FailNextLineBufferAllocations(int count);

// A thread for tests: TestBreak answers true from its n-th call on, or once the renderer has finished the
// given row.
class ScriptedBreakThread : public BaseThread {
public:
    void BreakFromCall(Int64 n) { break_call_ = n; }
    void BreakAfterRow(Int32 row) { break_row_ = row; }
    bool TestBreak() override;
    // Host side: the renderer finished a row.
    void RowDone(Int32 row);
    Int64 Calls() const { return calls_.load(); }

private:
    std::atomic<Int64> calls_{0};
    Int64 break_call_ = 0;
    Int32 break_row_ = -1;
    std::atomic<bool> tripped_{false};
};

// Render flags: with both bits (3) the document is evaluated once before the render gathers it, as the
// host's own render of a document copy does, so that changed generators rebuild their caches.
inline constexpr Int32 kRenderFlagsEvaluate = 3;

// Renders the document with the settings (a render settings container) into the bitmap, which is made
// anew at the resolution when its size differs. The render settings' video posts that are on, carry video
// post data and accept the engine (RenderEngineCheck) are called in their list order: each with the opening
// VIDEOPOSTCALL::RENDER before the image is made and the closing one after it, with the error slot, the
// render, the volume data (lights, camera, the ray parameters and the fragments when a video post asked for
// them) and the thread. The thread's break test is polled after each row. Answers OK, USERBREAK when the
// thread breaks, OUTOFMEMORY for a resolution beyond the bitmap limits, INVALIDSCENE for a resolution without
// pixels or a render object, light or camera with a coordinate that is not finite, or the first error a video
// post answered; `failure` (when given) gets what went wrong, naming the object and the cause. A gobo light
// whose picture does not load casts no light.
RENDERRESULT RenderDocument(BaseDocument* document, const BaseContainer& settings, BaseBitmap* bitmap,
                            Int32 flags = 0, BaseThread* thread = nullptr, String* failure = nullptr);

}  // namespace cinema
