// A projector's cone as the lighting code sees it, in host units: centimetres and the host's world frame
// (+Y up). The light leaves apex along -forward; a positive shift_h moves the image towards -right.
#pragma once

#include "math/vector3d.h"

namespace common_ketra {

struct ConeDescription {
    Vector3D apex{0.0, 0.0, 0.0};     // cm, world: where the light leaves the lens
    Vector3D right{1.0, 0.0, 0.0};    // image right axis
    Vector3D up{0.0, 1.0, 0.0};       // image up axis
    Vector3D forward{0.0, 0.0, 1.0};  // projection axis
    double screen_width = 0.0;        // cm, image width at the throw distance
    double aspect = 1.0;              // image height / image width
    double throw_ratio = 1.0;         // throw distance / image width
    double screen_distance = 0.0;     // cm, from the apex to the screen
    double shift_h = 0.0;             // lens-shift units, lens centre offset included
    double shift_v = 0.0;
    double lumens = 0.0;          // flux leaving the lens
    double aperture_width = 0.0;  // cm, lens aperture
};

}  // namespace common_ketra
