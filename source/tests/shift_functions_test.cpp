/*
 * Checks the JSON side of lens shift: reading and writing point lists, loading the image circle
 * into a generator, holding a wanted shift inside it, and applying a stacked rig to an object's
 * container and record. JSON lengths are metres, while most of the values read back are
 * centimetres, so the expected numbers differ by a factor of 100. Missing optional keys take
 * defaults, whereas missing required keys and wrong types must throw nlohmann's own exceptions.
 */
#include "projector/object/shift_functions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "projector/record/projector_params.h"

namespace cinema {
namespace {

using nlohmann::json;

// An image circle four image widths across: the image (one width by `aspect`) can shift 1.5 widths each way.
const json kSquare = json::array({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});

TEST(ShiftFunctions, PolygonsAndPointLists) {
    EXPECT_TRUE(ReadPolygonJson(nullptr).empty());
    // The third number of the second point is ignored; only the first two are read.
    const auto points = ReadPolygonJson(json::array({{1, 2}, {3.5, -4, 9}}));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 3.5);
    EXPECT_EQ(points[1].y, -4.0);
    EXPECT_EQ(ReadPolygonJson(json{{"b", {3, 4}}, {"a", {1, 2}}})[0].x,
              1.0);  // an object's values in key order
    // A point that is too short fails on the element lookup, while a string or a bare number in a
    // point's place fails on its type.
    EXPECT_THROW(ReadPolygonJson(json::array({{1}})), json::out_of_range);
    EXPECT_THROW(ReadPolygonJson(json::array({{1, "2"}})), json::type_error);
    EXPECT_THROW(ReadPolygonJson(json::array({3})), json::type_error);
    EXPECT_EQ(WritePoint2ListJson(points), json::parse("[[1.0, 2.0], [3.5, -4.0]]"));
    EXPECT_EQ(WritePoint2ListJson({}), json::array());
}

TEST(ShiftFunctions, LoadingTheImageCircle) {
    ProjectorGenerator g;
    LoadImageCircleJson(g, {{"polygon", kSquare}}, json::array({{0.1, 0}, {-0.1, 0}}));
    EXPECT_EQ(g.shift_zone_points.size(), 4u);
    // The outline is closed: the last edge leads from point 3 back to point 0.
    EXPECT_EQ(g.shift_zone_edges, (std::vector<std::pair<Int32, Int32>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(g.shift_zone_width, 1.0);  // "matrix_width" and "aspect" default to 1
    EXPECT_EQ(g.shift_zone_aspect, 1.0);
    EXPECT_EQ(g.shift_zone_probes.size(), 2u);

    // Loading again into the same generator replaces everything: a null probe list clears the two
    // earlier probes rather than keeping them.
    LoadImageCircleJson(g, {{"polygon", json::array()}, {"matrix_width", 2.0}, {"aspect", 0.5}}, nullptr);
    EXPECT_TRUE(g.shift_zone_points.empty());
    EXPECT_TRUE(g.shift_zone_edges.empty());
    EXPECT_TRUE(g.shift_zone_probes.empty());
    EXPECT_EQ(g.shift_zone_width, 2.0);
    EXPECT_EQ(g.shift_zone_aspect, 0.5);
    EXPECT_THROW(LoadImageCircleJson(g, json::object(), nullptr), json::out_of_range);
    // The default applies to a missing key; a key that is there with the wrong type throws.
    EXPECT_THROW(LoadImageCircleJson(g, {{"polygon", kSquare}, {"aspect", "1"}}, nullptr), json::type_error);
}

TEST(ShiftFunctions, HoldingTheShiftNearest) {
    ProjectorGenerator g;
    // An empty outline without probes: the wanted pair unchanged, no snapping, gain 1.
    LoadImageCircleJson(g, {{"polygon", json::array()}}, nullptr);
    const common_ketra::Point2D free = HoldShiftNearestOnObject(g, 0.123456, 7.0);
    EXPECT_EQ(free.x, 0.123456);
    EXPECT_EQ(free.y, 7.0);
    EXPECT_EQ(g.ShiftDragGain(50.0), 1.0);

    // Inside: snapped to 0.00005 steps, v steps times the aspect.
    LoadImageCircleJson(g, {{"polygon", kSquare}}, nullptr);
    // The snap drops the fraction instead of rounding to the nearest step: 0.12348 / 0.00005 =
    // 2469.6 gives step 2469, which is 0.12345, not 0.1235.
    const common_ketra::Point2D inside = HoldShiftNearestOnObject(g, 0.123456, 0.12348);
    EXPECT_NEAR(inside.x, 0.12345, 1e-12);
    EXPECT_NEAR(inside.y, 0.12345, 1e-12);
    LoadImageCircleJson(g, {{"polygon", kSquare}, {"aspect", 0.5}}, nullptr);
    // With aspect 0.5 the vertical step is 0.000025: 0.12348 / 0.000025 = 4939.2 gives step 4939,
    // which is 0.123475.
    EXPECT_NEAR(HoldShiftNearestOnObject(g, 0.0, 0.12348).y, 0.123475, 1e-12);

    // Outside: on the outline's edge, never past it; the probes narrow the zone.
    LoadImageCircleJson(g, {{"polygon", kSquare}}, nullptr);
    // The circle reaches 2 widths from the centre and the image takes up 0.5 of that, which leaves
    // 1.5. The lower bound makes sure the result lies close to the edge and does not fall back to
    // the centre.
    const common_ketra::Point2D outside = HoldShiftNearestOnObject(g, 3.0, 0.0);
    EXPECT_LE(outside.x, 1.5);
    EXPECT_GT(outside.x, 1.49);
    LoadImageCircleJson(g, {{"polygon", kSquare}}, json::array({{0.2, 0.0}}));
    // A probe 0.2 to the right has to fit as well, so the limit drops to 1.5 - 0.2 = 1.3.
    EXPECT_LE(HoldShiftNearestOnObject(g, 3.0, 0.0).x, 1.3);

    // A drag scale of 0 gives gain 1; near the edge the gain falls.
    EXPECT_EQ(g.ShiftDragGain(0.0), 1.0);
    g.drag_state.shift_start_h = 0.0;
}

TEST(ShiftFunctions, StackSettings) {
    // An empty object is valid input and gives one unstacked projector with neutral values.
    const StackFrameInfo none = ReadStackSettingsJson(json::object());
    EXPECT_FALSE(none.stacked);
    EXPECT_EQ(none.units, 1);
    EXPECT_EQ(none.units_cross, 1);
    EXPECT_EQ(none.pitch, 0.0);
    EXPECT_EQ(none.cross_pitch, 0.0);
    EXPECT_EQ(none.cross_pitch_min, 0.0);
    EXPECT_EQ(none.pitch_source, 2);
    EXPECT_EQ(none.model_max, 0);
    EXPECT_FALSE(none.has_frame || none.frame_is_custom);
    EXPECT_TRUE(none.frame_name.empty());
    EXPECT_EQ(none.frame_max_table, -1);
    EXPECT_EQ(none.frame_max_ceiling, -1);
    EXPECT_EQ(none.lumens_factor, 1.0);

    const StackFrameInfo rig = ReadStackSettingsJson(
        {{"pitch", 0.45}, {"cross_pitch", 0.6}, {"enabled", true}, {"units", 0}, {"units_cross", 3}});
    EXPECT_DOUBLE_EQ(rig.pitch, 45.0);
    EXPECT_DOUBLE_EQ(rig.cross_pitch, 60.0);
    // Given no minimum of its own, the cross pitch serves as its own minimum.
    EXPECT_DOUBLE_EQ(rig.cross_pitch_min, 60.0);
    EXPECT_TRUE(rig.stacked);
    EXPECT_EQ(rig.units, 0);  // not floored
    EXPECT_EQ(rig.units_cross, 3);
    // The number 1 is not accepted as true; the JSON library converts just real booleans to bool.
    EXPECT_THROW(ReadStackSettingsJson({{"enabled", 1}}), json::type_error);
}

TEST(ShiftFunctions, ARigAppliedToAnObject) {
    BaseContainer bc;
    ResolvedProjector record;
    const json rig = {{"screen_width", 3.0},
                      {"h", 0.1},
                      {"v", -0.05},
                      {"applied_origin", {0.1, -0.2}},
                      {"image_circle", {{"polygon", kSquare}, {"aspect", 0.5625}}}};
    // The return value is the image circle's aspect, which is also stored in the record.
    const Float aspect = ApplyRigJsonToObject(
        rig, {{"enabled", true}, {"units", 2}, {"pitch", 0.4}, {"cross_pitch", 0.6}}, bc, record);
    EXPECT_EQ(aspect, 0.5625);
    EXPECT_EQ(bc.GetInt32(kProjectorKind), kCatalogueProjector);
    EXPECT_TRUE(bc.GetBool(kStackEnabled));
    EXPECT_EQ(bc.GetInt32(kStackUnits), 2);
    // The settings leave out the cross units, so the default of 1 is written to the container.
    EXPECT_EQ(bc.GetInt32(kStackUnitsCross), 1);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorScreenWidth), 300.0);
    // Shifts are fractions of the image, so they are copied without the factor of 100 that the
    // screen width and the origin get.
    EXPECT_EQ(bc.GetFloat(kProjectorShiftH), 0.1);
    EXPECT_EQ(bc.GetFloat(kProjectorShiftV), -0.05);
    const Vector origin = bc.GetVector(kStackAppliedOrigin);
    EXPECT_DOUBLE_EQ(origin.x, 10.0);
    EXPECT_DOUBLE_EQ(origin.y, -20.0);
    EXPECT_EQ(origin.z, 0.0);
    EXPECT_TRUE(record.from_database);
    EXPECT_EQ(record.stack_height, 0.4);  // metres as given
    // The body width comes from the cross pitch, 0.6 m, in centimetres, while the stack height
    // next to it stays in metres. Code that uses both must convert one of them.
    EXPECT_DOUBLE_EQ(record.body_size.x, 60.0);
    EXPECT_EQ(record.image_circle_points.size(), 4u);
    EXPECT_EQ(record.aspect, 0.5625);

    json missing = rig;
    missing.erase("h");
    // The shift has no default, so a rig without it is refused instead of being read as zero.
    EXPECT_THROW(ApplyRigJsonToObject(missing, json::object(), bc, record), json::out_of_range);

    ResolvedProjector circle;
    // A null polygon is allowed: the record is still marked as coming from the database, with no
    // points and the default aspect of 1.
    EXPECT_EQ(ReadImageCircleJson({{"polygon", nullptr}}, circle), 1.0);
    EXPECT_TRUE(circle.from_database);
    EXPECT_TRUE(circle.image_circle_points.empty());
}

TEST(ShiftFunctions, VectorsInCentimetres) {
    const Vector v = ReadVec3CmJson({0.1, -2, 3.5});
    EXPECT_DOUBLE_EQ(v.x, 10.0);
    EXPECT_DOUBLE_EQ(v.y, -200.0);
    EXPECT_DOUBLE_EQ(v.z, 350.0);
    // All three components are required; a short list throws instead of filling in a zero.
    EXPECT_THROW(ReadVec3CmJson({1, 2}), json::out_of_range);
}

}  // namespace
}  // namespace cinema
