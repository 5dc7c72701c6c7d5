/*
 * Builds a fixed venue scene of four projectors, two of them stacked rigs, with seven views. A
 * table gives each projector its basic values; the first two then get their rig layout, shifts and
 * machines, and the views come last because each projector adds one made from its key, label and
 * resolution. Every figure is typed in, so the scene is the same on each call, and related numbers
 * have to be changed together.
 */
#include "report/batch/fixture_scene.h"

#include <string>

namespace cinema {

namespace {

// One projector of the fixture: the values its row sets over a default capture.
struct FixtureProjector {
    const char* model;
    double lumens;
    Int32 resolution_width;
    Int32 resolution_height;
    double tr_min;
    double tr_max;
    double power_watts;
    double lens_x, lens_y, lens_z;  // cm
    double tilt;                    // degrees
    double throw_distance;          // cm
    double image_width;
    double image_height;
    double lux;
    const char* group;
};

// Throw distance over image width stays inside each row's tr_min to tr_max: 4200 / 1300 = 3.23 in
// 2.9 to 4.2, 3860 / 800 = 4.83 in 4.2 to 7.0, 850 / 1000 = 0.85 in 0.75 to 0.95.
constexpr FixtureProjector kFixtureProjectors[4] = {
    {"Model 30k", 30000, 3840, 2400, 2.9, 4.2, 1150, -600, 300, 4200, 4.1, 4200, 1300, 810, 192, "S1 left"},
    {"Model 30k", 30000, 3840, 2400, 2.9, 4.2, 1150, 600, 300, 4200, 4.1, 4200, 1300, 810, 192, "S1 right"},
    {"Model 20k", 20000, 3840, 2400, 4.2, 7.0, 850, 1800, 300, 3800, 11.7, 3860, 800, 500, 178, "S2"},
    {"Model 12k", 12000, 1920, 1200, 0.75, 0.95, 480, 0, 850, 900, -90, 850, 1000, 625, 200, "S3"},
};

// A machine of a fixture rig: index, grid cell, offsets (cm), shifts (%), landing and the short axis.
RbRigUnit Unit(const RbSceneProjector& p, Int32 index, Int32 row, Int32 column, double offset_h,
               double offset_v, double shift_h, double shift_v, bool lands_off, double landing,
               bool h_short) {
    RbRigUnit unit;
    unit.index = index;
    unit.row = row;
    unit.column = column;
    unit.offset_h = offset_h;
    unit.offset_v = offset_v;
    unit.shift_h = shift_h;
    unit.shift_v = shift_v;
    unit.lands_off = lands_off;
    unit.landing_distance = landing;
    // Copied from the projector, so its hpb must be set before its units are made.
    unit.hpb = p.hpb;
    unit.shift_h_beyond_range = h_short;
    return unit;
}

}  // namespace

RbSceneData MakeFixtureScene() {
    RbSceneData scene;
    scene.document_name = "fixture_venue";
    scene.database_version = "2026.09";
    // Counts from 1 for the labels "P1" to "P4" and the keys; the table index is one less. The
    // bound has to match the table's size.
    for (int n = 1; n <= 4; ++n) {
        const FixtureProjector& row = kFixtureProjectors[n - 1];
        RbSceneProjector& p = scene.projectors.emplace_back();
        p.label = "P" + std::to_string(n);
        p.name = "Projector " + std::to_string(n);
        p.key = "proj:design" + std::to_string(n);
        p.model = row.model;
        p.lumens = row.lumens;
        p.resolution_width = row.resolution_width;
        p.resolution_height = row.resolution_height;
        p.tr_min = row.tr_min;
        p.tr_max = row.tr_max;
        p.power_watts = row.power_watts;
        p.lens_exit = Vector(row.lens_x, row.lens_y, row.lens_z);
        p.tilt_known = true;
        p.tilt = row.tilt;
        // The tilt is the second component, so it agrees with the separate tilt value above.
        p.hpb = Vector(0.0, row.tilt, 0.0);
        p.throw_distance = row.throw_distance;
        p.image_width = row.image_width;
        p.image_height = row.image_height;
        p.lux = row.lux;
        p.group = row.group;
    }

    // Taken after the loop has added the last projector, so no later growth of the list can move
    // what p1 and p2 refer to.
    RbSceneProjector& p1 = scene.projectors[0];
    p1.rig_rows = 2;
    p1.rig_columns = 1;
    p1.shift_h = 12.0;
    p1.shift_v = 18.5;
    p1.image_circle_known = true;
    RbSceneProjector& p2 = scene.projectors[1];
    p2.rig_rows = 1;
    p2.rig_columns = 2;
    p2.shift_h = -12.0;
    p2.shift_v = 18.5;
    p2.shift_fits = false;
    p2.image_circle_known = true;

    // The two machines stand 42 cm apart, and their vertical shifts lie about 5.17 either side of
    // the rig's 18.5.
    p1.units.push_back(Unit(p1, 0, 0, 0, 0, -21, 12.0, 23.66, false, 0, false));
    p1.units.push_back(Unit(p1, 1, 1, 0, 0, 21, 12.0, 13.33, false, 0, false));
    // An offset of 45 cm is 6.92 % of the half width of 650 cm. The right machine needs -12 +
    // 6.92, about -5.07; the left one would need -18.92 but has -15, and the missing 3.92 % of 650
    // cm is the 25.5 cm it lands off. This is why shift_fits is false above.
    p2.units.push_back(Unit(p2, 0, 0, 0, -45, 0, -15.0, 18.5, true, 25.5, true));
    p2.units.push_back(Unit(p2, 1, 0, 1, 45, 0, -5.07, 18.5, false, 0, false));

    // The three general views carry 0 by 0, while the projector views below carry their machine's
    // resolution.
    scene.views.push_back({"top", "Camera: top view", "Top view", 0, 0});
    scene.views.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
    scene.views.push_back({"cam:audience", "Camera: audience view", "Audience view", 0, 0});
    for (const RbSceneProjector& p : scene.projectors) {
        // Reuses the projector's own key, so view and projector can be matched by it.
        scene.views.push_back(
            {p.key, "Camera: from " + p.label, "From " + p.label, p.resolution_width, p.resolution_height});
    }
    return scene;
}

}  // namespace cinema
