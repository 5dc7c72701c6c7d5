// Helpers of the engine math tests: a component-wise vector comparison and the reference light that
// several examples use.
#pragma once

#include <gtest/gtest.h>

#include "math/light_source.h"
#include "math/vector3d.h"

namespace common_ketra::engine_math_checks {

inline void ExpectVec(const Vector3D& got, const Vector3D& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// At the origin looking along -Z (identity frame): a 2 m x 1 m picture at 4 m, 4000 lumens.
inline ProjectorLightSource AxisLight(double aperture = 0.0) {
    ProjectorLightSource l;
    l.screen_width = 2.0;
    l.aspect = 0.5;
    l.screen_distance = 4.0;
    l.nominal_distance = 4.0;
    l.lumens = 4000.0;
    l.aperture_width = aperture;
    return l;
}

}  // namespace common_ketra::engine_math_checks
