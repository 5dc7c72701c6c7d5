// How many card pixels one camera pixel covers when a card on a slide polygon is seen through the light
// behind it: the render gives shaders of a projection light no texture delta, so the footprint is estimated
// from the ray, the slide polygon, the light and the camera.
#pragma once

#include <optional>

#include "host/render_sample.h"

namespace cinema {

// The footprint in card pixels of a render sample at texture coordinates (u, v) on a card of `cardWidth` x
// `cardHeight` pixels; none when the sample is not on a slide mapped one to one onto the hit polygon, no
// light lies on the ray beyond the shaded point, or the camera gives no pixel size.
std::optional<double> EstimateRenderFootprint(const VolumeData& vd, double u, double v, double cardWidth,
                                              double cardHeight);

}  // namespace cinema
