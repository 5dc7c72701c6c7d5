// The "Luma Map" video post: after a render, every surface pixel is tinted with the colour of the illuminance
// the projectors deliver at its fragments, blended over the rendered colour. It also holds the luma map's
// settings for the viewport overlay. Every call builds what it needs and frees it before returning; nothing
// is thrown out of a host call.
#pragma once

#include <span>
#include <vector>

#include "host/gradient.h"
#include "host/node_data.h"
#include "host/render.h"
#include "host/render_data.h"
#include "math/colour_ramps.h"
#include "math/colour_table.h"
#include "math/luma_beams.h"

namespace cinema {

inline constexpr Int32 kLumaSkippedRenderEngine = 300001061;
inline constexpr Int32 kLumaRowsPerBlock = 16;
inline constexpr Int32 kLumaRowsPerBand = 2;  // a render that cannot be stopped: rows tinted at a time
inline constexpr Int32 kLumaRangeStride = 4;
inline constexpr Int64 kLumaSamplesPerChunk = 256;

class LumaMapVideoPost : public VideoPostData {
public:
    static NodeData* Alloc() { return new LumaMapVideoPost; }

    bool Init(GeListNode* node, bool is_clone_init) override;
    bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                      const BaseContainer* item_description) const override;
    VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) override;
    RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
    bool RenderEngineCheck(const BaseVideoPost* node, Int32 engine) const override;
};

// Registers "Luma Map" (1069770, description "vplumamap", disk level 0, priority 500).
bool RegisterLumaMapVideoPost();

// Removes every knot, then inserts the five default knots in order.
void FillDefaultLumaGradient(Gradient& gradient);

// The beam of every projector of the hierarchy that lights, in hierarchy order, and its projector at the same
// index; a projector whose frame cannot be inverted is passed over.
void CollectLumaBeams(BaseObject* first, common_ketra::LumaBeamSet& beams,
                      std::vector<const BaseObject*>& owners);

// One sample of the lux pass: a fragment's position (library metres) and coverage (of 256).
struct LumaPixelSample {
    common_ketra::Vector3D point;
    float weight = 0.0f;
    Int32 pixel = 0;
};

// Lux of every sample with a weight above 0 (0 for the others) into `lux`, in chunks of 256 over the host's
// parallel loop (in order on this thread when the loop cannot start); false when the thread breaks.
bool MeasureLumaSamples(const std::vector<LumaPixelSample>& samples, const common_ketra::LumaBeamSet& beams,
                        std::vector<double>& lux, BaseThread* thread);
// The same lux, measured in order on this thread (for a caller that is itself one of the parallel loop's
// jobs).
void MeasureLumaSamplesHere(const std::vector<LumaPixelSample>& samples,
                            const common_ketra::LumaBeamSet& beams, std::vector<double>& lux);

// The default ramp's colour table blended over the pixel (see BlendLumaSamples); false when the gradient
// cannot be made or prepared.
bool LumaShadePixel(float* rgb, const std::vector<common_ketra::LumaFragment>& samples, double range_bottom,
                    double range_span, float opacity, bool colour_unlit, bool decode);

// The default gradient's own colour at the position into `colour` and its 256-entry table's colour into
// `table_colour`; false (nothing written) when the gradient cannot be prepared, else the table build's
// answer.
bool SampleLumaGradient(double position, common_ketra::RgbColour& colour,
                        common_ketra::RgbColour& table_colour);
// The same at every position, the gradient and its table prepared once: `colours` gets one colour per
// position (none when the gradient cannot be prepared), `table_colours` one per position when the table is
// built (the answer).
bool SampleLumaGradient(std::span<const double> positions, std::vector<common_ketra::RgbColour>& colours,
                        std::vector<common_ketra::RgbColour>& table_colours);

}  // namespace cinema
