// Tests of the two shaders and the test-card cases: both shaders registered from the assembled plugin folder,
// and scoped handles for the host objects a test makes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/description.h"
#include "host/icons.h"
#include "host/module.h"
#include "host/parallel.h"
#include "host/plugins.h"
#include "host/render_sample.h"
#include "host/shader.h"
#include "json/host_handles.h"
#include "registration.h"

namespace cinema {

using ShaderPtr = ShaderHandle;
using BitmapPtr = BitmapHandle;

inline BitmapPtr MakeBitmap(Int32 w, Int32 h) {
    BitmapPtr b(BaseBitmap::Alloc());
    if (b && b->Init(w, h) != ImageResult::Ok) b.reset();
    return b;
}

// A 20 x 20 cm slide in the plane z = 200 with the light at the origin; the ray comes from a screen point 5 m
// away from a camera whose pixels are 0.5 cm wide there: one camera pixel covers 19.2 card pixels.
struct SlideScene {
    RayObject slide{{Vector(-10, 10, 200), Vector(10, 10, 200), Vector(10, -10, 200), Vector(-10, -10, 200)},
                    {RayPolygon{0, 1, 2, 3}}};
    Ray ray{Vector(0, 0, 500), Vector(0, 0, -1)};
    RayCamera camera{Matrix(), 1000.0, CameraProjection::Perspective};
    VolumeData vd;
    SlideScene(const SlideScene&) = delete;
    SlideScene& operator=(const SlideScene&) = delete;
    SlideScene() {
        vd.ray = &ray;
        vd.p = Vector(0, 0, 200);
        vd.op = &slide;
        vd.lhit = 0;
        vd.lights = {RayLight{Matrix(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))}};
        vd.camera = &camera;
    }
};

class RegisteredShaders : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ClearRegisteredDescriptions();
        ClearRegisteredIcons();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterTestPatternShader());
        ASSERT_TRUE(RegisterProjectorTextureShader());
    }
    void TearDown() override {
        PluginRegistry::Instance().Clear();
        ClearRegisteredIcons();
        FailNextShaderAllocations(0);
        maxon::SetParallelLoopsSerial(false);
    }
};

}  // namespace cinema
