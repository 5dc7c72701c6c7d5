// The panorama of panorama_far_triangle.json beside this file (a three-facet wall, "Pano centre" facing it,
// "Pano left" turned 30 degrees to its left facet, a camera, and a 10 cm triangle 50 m to the side) and its
// variants: the triangle moved far in each direction, the second projector turned to other headings. A
// scene that reaches far along a projector's beam widens that projector's gate after its first build.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace halyx_test {

struct PanoramaVariant {
    std::string name;
    double far[3];   // cm: the triangle's first point
    double heading;  // degrees, "Pano left" turned to the left (about +y)
};

// The triangle 50, 500 and 5000 m from the projectors in each of the six directions, "Pano left" turned in
// turn 30, -30 (to the right facet) and 15 degrees.
inline std::vector<PanoramaVariant> PanoramaVariants() {
    const struct {
        const char* name;
        double x, y, z;
    } directions[] = {{"left", -1, 0, 0},   {"right", 1, 0, 0}, {"ahead", 0, 0, 1},
                      {"behind", 0, 0, -1}, {"above", 0, 1, 0}, {"below", 0, -1, 0}};
    const double headings[] = {30.0, -30.0, 15.0};
    std::vector<PanoramaVariant> variants;
    int n = 0;
    for (const auto& d : directions) {
        for (const double metres : {50.0, 500.0, 5000.0}) {
            const double cm = 100.0 * metres;
            const double heading = headings[n++ % 3];
            variants.push_back({std::string(d.name) + " " + std::to_string(static_cast<int>(metres)) +
                                    " m, " + std::to_string(static_cast<int>(heading)) + " degrees",
                                {3000.0 + cm * d.x, 225.0 + cm * d.y, -700.0 + cm * d.z},
                                heading});
        }
    }
    return variants;
}

// The fixture's text with the triangle and the second projector's heading of the variant; the projector
// turns about a point 233 cm in front of "Pano centre", as the fixture's 30 degrees do.
inline std::string PanoramaSceneText(const std::string& fixture, const PanoramaVariant& v) {
    nlohmann::json scene = nlohmann::json::parse(fixture);
    const double x = v.far[0], y = v.far[1], z = v.far[2];
    scene["objects"][0]["points"] = {{x, y, z}, {x + 10.0, y, z}, {x, y + 10.0, z}};
    const double h = v.heading * std::numbers::pi / 180.0;
    scene["objects"][2]["children"][1]["matrix"] = {
        {"off", {3000.0 - 233.0 * std::sin(h), 225.0, -700.0 - 233.0 * (1.0 - std::cos(h))}},
        {"v1", {std::cos(h), 0.0, std::sin(h)}},
        {"v3", {-std::sin(h), 0.0, std::cos(h)}}};
    return scene.dump();
}

}  // namespace halyx_test
