/*
 * Checks the estimate of how many slide pixels one camera pixel covers where the slide falls on
 * the screen. Each test builds a SlideScene, alters members of it and hands its vd to
 * EstimateRenderFootprint with a texture point and an image size. The result is optional: the
 * early tests compare its value, the last one expects none.
 */
#include "shader/render_footprint.h"

#include <gtest/gtest.h>

#include <functional>

#include "shader_fixture.h"

namespace cinema {
namespace {

constexpr double kW = 1920.0, kH = 1080.0;

TEST(RenderFootprint, OneCameraPixelSeenThroughTheSlide) {
    SlideScene scene;
    const auto f = EstimateRenderFootprint(scene.vd, 0.5, 0.5, kW, kH);
    ASSERT_TRUE(f);
    EXPECT_NEAR(*f, 19.2, 1e-9);
    // The card repeats: texture coordinates are compared modulo 1.
    EXPECT_NEAR(*EstimateRenderFootprint(scene.vd, 2.5, -0.5, kW, kH), 19.2, 1e-9);
    // Within the mapping tolerance.
    EXPECT_TRUE(EstimateRenderFootprint(scene.vd, 0.5015, 0.4985, kW, kH));
}

TEST(RenderFootprint, CameraDepthAndProjectionScaleThePixel) {
    SlideScene moved;
    // At the screen 1 cm spans 38.4 slide pixels, so 0.8 cm gives 30.72, the parallel camera's
    // 0.001 cm gives 0.0384, and the 19.2 of the unmoved camera stands for 0.5 cm.
    moved.camera.m.off = Vector(0, 0, -300);  // 8 m from the screen point: 0.8 cm pixels
    EXPECT_NEAR(*EstimateRenderFootprint(moved.vd, 0.5, 0.5, kW, kH), 30.72, 1e-9);
    SlideScene parallel;
    parallel.camera.projection = CameraProjection::Parallel;  // 1 / zoom = 0.001 cm pixels
    EXPECT_NEAR(*EstimateRenderFootprint(parallel.vd, 0.5, 0.5, kW, kH), 0.0384, 1e-12);
}

TEST(RenderFootprint, TheLightClosestToTheRayWins) {
    const RayLight onAxis{Matrix()};
    RayLight aside{Matrix()};
    aside.m.off = Vector(2, 0, 0);  // 1 % of its distance off the ray: it qualifies
    // Both orders are tried, so the choice cannot rest on a light's place in the list.
    for (const auto& lights : {std::vector<RayLight>{onAxis, aside}, std::vector<RayLight>{aside, onAxis}}) {
        SlideScene scene;
        scene.vd.lights = lights;
        EXPECT_NEAR(*EstimateRenderFootprint(scene.vd, 0.5, 0.5, kW, kH), 19.2, 1e-9);
    }
    // Alone, the light at the side gives a different estimate, so the 19.2 above does tell which
    // light was used.
    SlideScene only;
    only.vd.lights = {aside};
    const auto f = EstimateRenderFootprint(only.vd, 0.5, 0.5, kW, kH);
    ASSERT_TRUE(f);
    EXPECT_GT(std::abs(*f - 19.2), 0.01);
}

TEST(RenderFootprint, NoEstimateWithoutEachOfItsInputs) {
    // Members a case leaves out keep values that yield an estimate, so the refusal comes from what
    // the case alters. For example 0.503 is 0.003 off the mapped 0.5, where 0.0015 is still
    // accepted, and a width of 1e9 would give 1e7 pixels, as 19.2 is a hundredth of 1920.
    struct Case {
        const char* what;
        std::function<void(SlideScene&)> change;
        double u = 0.5, v = 0.5, width = kW;
    };
    const std::vector<Case> cases = {
        {"no ray", [](SlideScene& s) { s.vd.ray = nullptr; }},
        {"ray of no length", [](SlideScene& s) { s.ray.p = s.vd.p; }},
        {"no hit object", [](SlideScene& s) { s.vd.op = nullptr; }},
        {"polygon index out of range", [](SlideScene& s) { s.vd.lhit = 1; }},
        {"corner index out of range", [](SlideScene& s) { s.slide.polygons[0].d = 7; }},
        {"degenerate edge", [](SlideScene& s) { s.slide.points[1] = s.slide.points[0]; }},
        {"u not mapped one to one", [](SlideScene&) {}, 0.503},
        {"v not mapped one to one", [](SlideScene&) {}, 0.5, 0.497},
        {"no light", [](SlideScene& s) { s.vd.lights.clear(); }},
        {"light before the slide", [](SlideScene& s) { s.vd.lights[0].m.off = Vector(0, 0, 600); }},
        {"light off the ray", [](SlideScene& s) { s.vd.lights[0].m.off = Vector(10, 0, 0); }},
        {"no camera", [](SlideScene& s) { s.vd.camera = nullptr; }},
        {"zoom 0", [](SlideScene& s) { s.camera.zoom = 0.0; }},
        {"screen point at the camera's depth", [](SlideScene& s) { s.camera.m.off = Vector(0, 0, 500); }},
        {"footprint beyond a million pixels", [](SlideScene&) {}, 0.5, 0.5, 1e9},
    };
    for (const Case& c : cases) {
        SlideScene scene;
        c.change(scene);
        EXPECT_FALSE(EstimateRenderFootprint(scene.vd, c.u, c.v, c.width, kH)) << c.what;
    }
}

}  // namespace
}  // namespace cinema
