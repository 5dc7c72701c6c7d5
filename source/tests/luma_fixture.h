// Beams for the luma map tests, made directly with MakeLumaBeam from a cone in host units: a cone at `apex`
// with the identity axes shines along host -Z, `width` cm wide at `width` x `ratio` cm.
#pragma once

#include "host_frames.h"
#include "math/cone_description.h"
#include "math/luma_beams.h"

namespace cinema::testing {

inline common_ketra::LumaBeam HostBeam(const Vector& apex, double width = 200.0, double ratio = 1.5,
                                       double lumens = 5000.0) {
    common_ketra::ConeDescription cone;
    cone.apex = AsLibraryVector(apex);
    cone.screen_width = width;
    cone.aspect = 0.5625;
    cone.throw_ratio = ratio;
    cone.screen_distance = width * ratio;
    cone.lumens = lumens;
    const ConeLightSource source = LightSourceFromCone(cone);
    return common_ketra::MakeLumaBeam(source.light, source.inverse_frame);
}

}  // namespace cinema::testing
