// The illuminance the projectors of a document cast on one point, projector by projector, with occlusion,
// and the small text panel (HUD) and marker cross that the "Lux Meter" tool and every "Sonde" draw. The last
// result is kept; the panel is laid out again only when the result or a show flag changes. Host side:
// centimetres and host axes. One caller at a time; nothing here raises.
#pragma once

#include <vector>

#include "host/base_draw.h"
#include "host/clip_map.h"
#include "host/document.h"
#include "host/object.h"
#include "host/string.h"
#include "host/types.h"
#include "math/light_source.h"
#include "projector/illumination/occlusion_cache.h"

namespace cinema {

struct LuxContribution {
    String name;  // of the projector object
    Float lux = 0.0;
    Float distance = 0.0;    // cm, from the lens (the cone's apex) to the point
    Float pixel_size = 0.0;  // mm per projector pixel at the point; 0 without a pixel count
};

// The light source of every projector of the document that lights (ProjectorSourceLights), in document
// order, and its projector at the same index; a cone whose frame cannot be inverted is left out.
void GatherProjectorLights(BaseDocument* document, std::vector<common_ketra::ProjectorLightSource>& lights,
                           std::vector<const BaseObject*>& owners);

// The lights a measure reads, gathered once for many measures of one unchanged document.
struct LuxLights {
    std::vector<common_ketra::ProjectorLightSource> lights;
    std::vector<const BaseObject*> owners;
    std::vector<Int32> columns;  // each projector's pixel columns
};
LuxLights GatherLuxLights(BaseDocument* document);

class LuxSceneMeasure : public OcclusionCache {
public:
    LuxSceneMeasure();
    ~LuxSceneMeasure();

    // Measures at the host world point; `excluded` (may be null) never occludes. A null document changes
    // nothing. A result equal to the stored one leaves the HUD clean. With `share_document_occlusion` the
    // rays are cast through the document's shared cache (DocumentOcclusionCache) instead of this one.
    void MeasureAt(BaseDocument* document, const Vector& point, bool occlusion_check,
                   const BaseObject* excluded);
    // The same with the document's lights gathered beforehand (GatherLuxLights).
    void MeasureAt(BaseDocument* document, const LuxLights& lights, const Vector& point, bool occlusion_check,
                   const BaseObject* excluded);
    void Reset();
    void SetShowFlags(bool show_lux, bool show_distance, bool show_pixel_size);

    // Three world lines through the point, 8 pixels long each way, in yellow.
    void DrawProbeCross(BaseDraw* view, const Vector& point);
    // Lays out when needed and draws the panel left of and below the point (or of the anchor object's screen
    // footprint, within 140 pixels of the point), kept inside the view's frame.
    void DrawHud(BaseDraw* view, const Vector& point, const BaseObject* anchor);

    Float total = 0.0;
    std::vector<LuxContribution> contributions;  // by decreasing lux
    // Why the point cannot be measured with occlusion (the point, or an occluder, beyond the occlusion rays'
    // reach); empty for a measured point. Total and contributions are then empty.
    std::string unmeasured;
    std::vector<String> hud_lines;
    Int32 hud_width = 0;
    Int32 hud_height = 0;
    Int32 line_height = 12;
    Int32 line_pitch = 14;
    bool hud_dirty = true;
    bool show_lux = true;
    bool show_distance = true;
    bool show_pixel_size = false;
    bool hud_valid = false;
    // Set by owners of which a document holds many (the "Sonde" probes), so that they share colliders.
    bool share_document_occlusion = false;

private:
    // Builds the lines and the panel size; false (nothing stored) when the text measurer fails.
    bool LayoutHud();

    GeClipMap* text_measurer_ = nullptr;  // owned; made at the first layout
};

}  // namespace cinema
