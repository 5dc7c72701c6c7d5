/*
 * Checks how a projector's parameters and its resolved catalogue record are merged into one
 * StackFrameInfo, and which outline bounds the lens shift. ResolveStackFrame takes the unit counts
 * from the container, then picks pitch, width and limits from the custom sizes, the datasheet or a
 * frame, depending on the projector kind and the frame choice. GetShiftZonePolygon makes a similar
 * choice between the record's image circle and the custom shift travel. Record pitches are in
 * metres, while body sizes, frame sizes and resolved pitches are in centimetres.
 */
#include "projector/record/stack_frame.h"

#include <gtest/gtest.h>

#include "projector/record/catalogue_fill.h"
#include "projector/record/projector_params.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

// Fills the parameters the tests share. The custom body (80 x 40) and custom frame (96 x 48)
// differ from the sizes in FramedRecord, so an expected number tells which source was used.
BaseContainer Stacked(Int32 kind, Int32 units, Int32 units_cross, Int32 frame_choice) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kind);
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, units);
    bc.SetInt32(kStackUnitsCross, units_cross);
    bc.SetInt32(kFrameChoice, frame_choice);
    bc.SetFloat(kCustomBodyWidth, 80.0);
    bc.SetFloat(kCustomBodyHeight, 40.0);
    bc.SetFloat(kCustomFrameWidth, 96.0);
    bc.SetFloat(kCustomFrameHeight, 48.0);
    return bc;
}

// A catalogue record with a resolved frame 50 that has a mesh.
ResolvedProjector FramedRecord() {
    ResolvedProjector r;
    r.from_database = true;
    r.body_size = {50, 20, 40};
    r.stack_max = 3;
    // Metres, unlike the sizes around it: 0.25 resolves to a pitch of 25 cm, and the frame's 0.45
    // below to 45 cm.
    r.stack_height = 0.25;
    r.frame_valid = true;
    r.frame_id = 50;
    r.frame_label = "Frame A";
    r.frame_stack_max_table = 2;
    r.frame_stack_max_ceiling = 3;
    r.frame_stack_height = 0.45;
    r.frame_has_geometry = true;
    r.frame_size = {60, 30, 70};
    return r;
}

// A null container gives a default StackFrameInfo even when a full record is passed, so the record
// alone never makes a stack. The individual checks pin what those defaults are.
TEST(ResolveStackFrame, WithoutAContainerTheInitialValues) {
    const ResolvedProjector r = FramedRecord();
    EXPECT_EQ(ResolveStackFrame(nullptr, &r), StackFrameInfo{});
    EXPECT_EQ(ResolveStackFrame(nullptr, nullptr), StackFrameInfo{});
    const StackFrameInfo initial;
    EXPECT_EQ(initial.pitch_source, common_ketra::kPitchBodyHeight);
    EXPECT_EQ(initial.frame_max_table, -1);
    EXPECT_EQ(initial.lumens_factor, 1.0);
}

TEST(ResolveStackFrame, CustomProjectorStacksOnItsOwnBody) {
    const ResolvedProjector r = FramedRecord();
    // A choice of 1050 would pick the record's frame on a catalogue projector. A custom projector
    // must ignore it and resolve as it does with 0.
    for (const Int32 frame_choice : {0, 1050}) {
        const BaseContainer bc = Stacked(kCustomProjector, 2, 3, frame_choice);
        const StackFrameInfo info = ResolveStackFrame(&bc, &r);
        EXPECT_TRUE(info.stacked);
        EXPECT_EQ(info.units, 2);
        EXPECT_EQ(info.units_cross, 3);
        EXPECT_NEAR(info.pitch, 40.0, 1e-9);  // parameter 5103, not the record's body
        EXPECT_NEAR(info.cross_pitch, 80.0, 1e-9);
        EXPECT_EQ(info.pitch_source, common_ketra::kPitchBodyHeight);
        // The record's datasheet maximum of 3 must not leak into a custom projector.
        EXPECT_EQ(info.model_max, 0);
        EXPECT_FALSE(info.has_frame);
        EXPECT_EQ(info.frame_name, "");
        EXPECT_EQ(info.frame_max_table, -1);
        // The factor is the number of machines, 2 x 3 = 6.
        EXPECT_EQ(info.lumens_factor, 6.0);
    }
}

TEST(ResolveStackFrame, CatalogueFrameNamesTheFrameOnlyWhenUsed) {
    const ResolvedProjector r = FramedRecord();
    // Frame choices from the catalogue are the frame's id plus 1000, so 1050 names the record's
    // frame 50.
    BaseContainer bc = Stacked(kCatalogueProjector, 2, 1, 1050);
    StackFrameInfo info = ResolveStackFrame(&bc, &r);
    EXPECT_TRUE(info.has_frame);
    EXPECT_EQ(info.frame_name, "Frame A");
    EXPECT_EQ(info.pitch_source, common_ketra::kPitchFrame);
    EXPECT_NEAR(info.pitch, 45.0, 1e-9);        // the frame's stacking pitch, above its model's height
    EXPECT_NEAR(info.cross_pitch, 60.0, 1e-9);  // the frame model is wider than the body
    EXPECT_EQ(info.frame_max_table, 2);
    EXPECT_EQ(info.frame_max_ceiling, 3);
    // The datasheet maximum of 3 applies without a frame, so it is reported as 0 while a frame is
    // in use.
    EXPECT_EQ(info.model_max, 0);

    // The record's frame is resolved, but the choice names none or another frame: no name.
    for (const Int32 choice : {0, 1051}) {
        // The same container is reused with only the choice changed, which shows that the result
        // depends on the choice and not on the record's frame_valid alone.
        bc.SetInt32(kFrameChoice, choice);
        info = ResolveStackFrame(&bc, &r);
        EXPECT_FALSE(info.has_frame) << choice;
        EXPECT_EQ(info.frame_name, "") << choice;
        EXPECT_EQ(info.pitch_source, common_ketra::kPitchDatasheet);
        // The datasheet's 0.25 m wins over the record's body height of 20 cm.
        EXPECT_NEAR(info.pitch, 25.0, 1e-9);
        EXPECT_EQ(info.model_max, 3);
        EXPECT_NEAR(info.cross_pitch, 50.0, 1e-9);  // the record's body width
    }
}

TEST(ResolveStackFrame, CustomFrameAndExtraGap) {
    BaseContainer bc = Stacked(kCatalogueProjector, 3, 2, 0);
    bc.SetBool(kLegacyCustomFrame, true);  // 0 with the older flag: the custom frame
    bc.SetFloat(kStackExtraCrossGap, 5.0);
    const ResolvedProjector r = FramedRecord();
    const StackFrameInfo info = ResolveStackFrame(&bc, &r);
    EXPECT_TRUE(info.has_frame);
    EXPECT_TRUE(info.frame_is_custom);
    EXPECT_EQ(info.frame_name, "Custom frame");
    EXPECT_EQ(info.pitch_source, common_ketra::kPitchCustomFrame);
    EXPECT_NEAR(info.pitch, 48.0, 1e-9);
    // The minimum is the custom frame's width, 96, which is wider than the record's 50 cm body.
    // The extra gap is added to it for the actual pitch: 96 + 5 = 101.
    EXPECT_NEAR(info.cross_pitch_min, 96.0, 1e-9);
    EXPECT_NEAR(info.cross_pitch, 101.0, 1e-9);
    EXPECT_EQ(info.lumens_factor, 6.0);
}

TEST(ResolveStackFrame, StackingOffIsOneUnit) {
    BaseContainer bc = Stacked(kCatalogueProjector, 4, 2, 1050);
    bc.SetBool(kStackEnabled, false);
    const ResolvedProjector r = FramedRecord();
    const StackFrameInfo info = ResolveStackFrame(&bc, &r);
    EXPECT_FALSE(info.stacked);
    EXPECT_EQ(info.units, 1);
    // The container still asks for 4 x 2, yet the light of one machine is counted, not of eight.
    EXPECT_EQ(info.lumens_factor, 1.0);
    EXPECT_EQ(info.frame_name, "Frame A");  // the frame still carries the machine
}

// Runs the real path from database to record to stack frame, where the other tests write the
// record by hand.
TEST(ResolveStackFrame, FromAFilledRecord) {
    testing::ProjectorTestCatalogue catalogue;
    ASSERT_TRUE(catalogue.loaded());
    BaseContainer bc = Stacked(kCatalogueProjector, 2, 1, 1051);
    bc.SetInt32(kProjectorModel, 1);
    bc.SetInt32(kProjectorLens, 10);
    ResolvedProjector r;
    // The resolver needs a filled record, so a failed lookup ends the test here and does not show
    // up later as wrong numbers.
    ASSERT_TRUE(FillResolvedProjectorFromDatabase(&bc, r, catalogue.get()));
    const StackFrameInfo info = ResolveStackFrame(&bc, &r);
    EXPECT_EQ(info.frame_name, "FB");
    EXPECT_NEAR(info.pitch, 30.0, 1e-9);  // frame 51 has no model: its stacking pitch
    EXPECT_EQ(info.frame_max_table, 4);
}

TEST(GetShiftZonePolygon, CatalogueOutlineNeedsThreePoints) {
    ResolvedProjector r;
    r.from_database = true;
    r.aspect = 0.625;
    // Two points enclose no area, so the outline must stay empty and invalid.
    r.image_circle_points = {{0, 0}, {0.1, 0.1}};
    common_ketra::ImageCirclePolygon outline = GetShiftZonePolygon(nullptr, &r);
    EXPECT_TRUE(outline.points.empty());
    EXPECT_EQ(outline.matrix_width, 1.0);
    // The fallback aspect is 1.0; the record's 0.625 is not carried over without its points.
    EXPECT_EQ(outline.aspect, 1.0);
    EXPECT_FALSE(outline.IsValid());

    r.image_circle_points.push_back({0.2, -0.1});
    // A container without a projector kind is read as a catalogue projector, so the record's
    // outline applies.
    const BaseContainer catalogue;
    outline = GetShiftZonePolygon(&catalogue, &r);
    EXPECT_EQ(outline.points, r.image_circle_points);
    EXPECT_EQ(outline.aspect, 0.625);
    EXPECT_TRUE(outline.IsValid());

    r.aspect = 0.0;
    // A zero aspect in the record is replaced by 1.0, while the points stay usable.
    EXPECT_EQ(GetShiftZonePolygon(&catalogue, &r).aspect, 1.0);
    // The three points are still in the record. Clearing from_database alone must be enough to
    // drop them.
    r.from_database = false;
    EXPECT_TRUE(GetShiftZonePolygon(&catalogue, &r).points.empty());
    EXPECT_TRUE(GetShiftZonePolygon(&catalogue, nullptr).points.empty());
}

TEST(GetShiftZonePolygon, CustomProjectorUsesItsShiftTravel) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCustomProjector);
    // Four different travels, so that swapping two sides would change the outline.
    bc.SetFloat(kCustomShiftUp, 0.5);
    bc.SetFloat(kCustomShiftDown, 0.2);
    bc.SetFloat(kCustomShiftLeft, 0.1);
    bc.SetFloat(kCustomShiftRight, 0.3);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1200);
    ResolvedProjector r;
    r.from_database = true;
    // A valid catalogue triangle is supplied as a decoy; a custom projector must not pick it up.
    r.image_circle_points = {{0, 0}, {1, 0}, {0, 1}};
    const common_ketra::ImageCirclePolygon got = GetShiftZonePolygon(&bc, &r);
    // The expected outline comes from the library's own functions, so this test covers the choice
    // of source and the argument order (up, down, left, right, then matrix size), not the geometry
    // itself. Equal input through the same functions allows exact comparison.
    const common_ketra::ImageCirclePolygon expected = common_ketra::CustomLensShiftOutline(
        common_ketra::CustomShiftTravelRaw(0.5, 0.2, 0.1, 0.3, 1920, 1200));
    EXPECT_EQ(got.points, expected.points);
    EXPECT_EQ(got.matrix_width, expected.matrix_width);
    EXPECT_EQ(got.aspect, expected.aspect);
    EXPECT_TRUE(got.IsValid());
}

}  // namespace
}  // namespace cinema
