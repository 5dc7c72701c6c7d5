/*
 * Checks how a custom projector's settings travel between metre-based structures and the
 * parameters stored on an object. Lengths are multiplied by 100 on the way in and divided again on
 * the way back, while a preset's shift limits are doubled in the object and halved when read. The
 * tests work on bare containers, so a value that was not written shows up as a missing entry.
 * Loading a preset goes further than applying fields: it also settles the frame choice and the
 * fitted body.
 */
#include "projector/cones/custom_preset_object.h"

#include <gtest/gtest.h>

#include "projector/record/projector_params.h"

namespace cinema {
namespace {

using common_ketra::CustomProjectorFields;
using common_ketra::CustomProjectorPreset;

TEST(CustomFieldsOnObjects, LengthsInCentimetresSnappedOnRequest) {
    CustomProjectorFields f = common_ketra::DefaultCustomProjectorFields();
    // 1.1 has no exact binary form, so 100 times it gives 110.00000000000001. That last digit is
    // what tells the snapped container from the exact one.
    f.body_depth = 1.1;
    f.frame_tube_diameter = 0.015;
    BaseContainer snapped, exact;
    ApplyCustomFieldsToObject(snapped, f, true);
    ApplyCustomFieldsToObject(exact, f, false);
    EXPECT_EQ(snapped.GetFloat(kCustomBodyDepth), 110.0);
    EXPECT_EQ(exact.GetFloat(kCustomBodyDepth), 100.0 * 1.1);
    EXPECT_EQ(exact.GetFloat(kCustomBodyDepth), 110.00000000000001);
    EXPECT_EQ(snapped.GetFloat(kCustomBodyWidth), 80.0);
    EXPECT_EQ(snapped.GetFloat(kCustomFrameTube), 1.5);
    // Snapping rounds to a millionth of a centimetre, halves away from zero.
    f.lens_offset_x = -0.000000005;  // -5e-7 cm
    // 4.9e-7 cm is just under half of the 1e-6 step and drops to zero, while the 5e-7 above sits
    // on the half and moves out to a full step.
    f.lens_offset_y = 0.0000000049;  // 4.9e-7 cm
    ApplyCustomFieldsToObject(snapped, f, true);
    EXPECT_EQ(snapped.GetFloat(kCustomLensOffsetX), -0.000001);
    EXPECT_EQ(snapped.GetFloat(kCustomLensOffsetY), 0.0);
    // Other values as they are; the frame choice, older flag and fitted body are not touched.
    EXPECT_EQ(snapped.GetInt32(kCustomMatrixWidth), 1920);
    EXPECT_EQ(snapped.GetFloat(kCustomShiftUp), 1.0);
    EXPECT_EQ(snapped.GetFloat(kCustomTrMax), 1.5);
    // Presence is checked instead of the value, because a missing parameter reads as 0 and would
    // look the same as one written as 0.
    for (Int32 id : {kFrameChoice, kLegacyCustomFrame, kFrameFittedBody}) EXPECT_FALSE(snapped.Contains(id));

    // Lens types 0, 1 and 2 are stored unchanged; values outside that range, here 5 and -1, fall
    // back to 0.
    for (const auto& [type, stored] :
         {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}, std::pair{5, 0}, std::pair{-1, 0}}) {
        f.lens_type = type;
        BaseContainer bc;
        ApplyCustomFieldsToObject(bc, f, false);
        EXPECT_EQ(bc.GetInt32(kCustomLensType), stored) << type;
    }
}

TEST(CustomFieldsOnObjects, ReadBackWithTheFrameInEffect) {
    CustomProjectorFields f = common_ketra::DefaultCustomProjectorFields();
    f.body_width = 0.65;
    f.lens_rotation_deg = 12.5;
    f.matrix_v = 1200;
    f.lens_segments = 64;  // not stored
    f.name_plate = false;  // not stored
    BaseContainer bc;
    ApplyCustomFieldsToObject(bc, f, false);
    CustomProjectorFields back = ReadCustomFieldsFromObject(&bc);
    EXPECT_EQ(back.body_width, 0.65);
    EXPECT_EQ(back.lens_rotation_deg, 12.5);
    EXPECT_EQ(back.matrix_v, 1200);
    // The 64 set above is lost and the fixed 24 comes back, as it also does for a null container
    // below.
    EXPECT_EQ(back.lens_segments, 24);
    EXPECT_EQ(back.lens_bend_segments, 1);
    EXPECT_TRUE(back.name_plate);
    EXPECT_FALSE(back.frame_enabled);
    bc.SetBool(kLegacyCustomFrame, true);  // frame choice 0 with the older flag: the custom frame
    EXPECT_TRUE(ReadCustomFieldsFromObject(&bc).frame_enabled);
    // The older flag is still set here, but it counts only while the frame choice is 0; a
    // catalogue frame such as 1050 overrides it.
    bc.SetInt32(kFrameChoice, 1050);
    EXPECT_FALSE(ReadCustomFieldsFromObject(&bc).frame_enabled);
    // A missing parameter reads as 0.
    const CustomProjectorFields empty = ReadCustomFieldsFromObject(nullptr);
    EXPECT_EQ(empty.body_width, 0.0);
    EXPECT_EQ(empty.matrix_h, 0);
    EXPECT_FALSE(empty.frame_enabled);
    EXPECT_EQ(empty.lens_segments, 24);
}

TEST(CustomFieldsOnObjects, LoadingAPresetSetsTheFrameAndTheFittedBody) {
    CustomProjectorPreset preset;
    preset.body.depth = 0.0;
    preset.frameEnabled = true;
    BaseContainer bc;
    bc.SetBool(kLegacyCustomFrame, true);
    LoadCustomPresetIntoObject(bc, preset);
    EXPECT_EQ(bc.GetFloat(kCustomBodyDepth), 0.0);
    // The depth parameter keeps the preset's 0, yet the fitted body gets 110 in its place, so the
    // frame has a body with real depth to fit.
    EXPECT_EQ(bc.GetVector(kFrameFittedBody), Vector(80.0, 40.0, 110.0));
    EXPECT_EQ(bc.GetInt32(kFrameChoice), 1);
    EXPECT_FALSE(bc.GetBool(kLegacyCustomFrame));
    // The older flag is written as false, not removed, so the entry stays in the container.
    EXPECT_TRUE(bc.Contains(kLegacyCustomFrame));
    // Without a frame the choice is 0, which also drops a catalogue frame.
    preset.frameEnabled = false;
    preset.body.width = 0.5;
    bc.SetInt32(kFrameChoice, 1050);
    LoadCustomPresetIntoObject(bc, preset);
    EXPECT_EQ(bc.GetInt32(kFrameChoice), 0);
    EXPECT_EQ(bc.GetVector(kFrameFittedBody).x, 50.0);
}

TEST(CustomFieldsOnObjects, ShiftLimitsSurviveALoadAndReadBack) {
    for (const double limit : {0.0, 0.1, 0.25, 0.5, 1.5, 4.99}) {
        CustomProjectorPreset preset;
        preset.shiftUp = limit;
        preset.shiftDown = limit / 2.0;
        preset.shiftLeft = 0.125;
        preset.shiftRight = limit;
        BaseContainer bc;
        LoadCustomPresetIntoObject(bc, preset);
        // For example, a limit of 0.25 is stored as 0.5 and must come back as 0.25.
        EXPECT_EQ(bc.GetFloat(kCustomShiftUp), 2.0 * limit);  // half images in the object
        const CustomProjectorPreset back = ObjectToCustomPreset(&bc, "Copy");
        EXPECT_EQ(back.name, "Copy");
        EXPECT_DOUBLE_EQ(back.shiftUp, limit) << limit;
        EXPECT_DOUBLE_EQ(back.shiftDown, limit / 2.0) << limit;
        EXPECT_DOUBLE_EQ(back.shiftLeft, 0.125) << limit;
        EXPECT_DOUBLE_EQ(back.shiftRight, limit) << limit;
    }
    // The older frame flag alone gives a preset with its frame.
    BaseContainer legacy;
    // Applying the fields leaves the frame choice unset, so it reads as 0 and the older flag
    // decides.
    ApplyCustomFieldsToObject(legacy, common_ketra::DefaultCustomProjectorFields(), true);
    legacy.SetBool(kLegacyCustomFrame, true);
    EXPECT_TRUE(ObjectToCustomPreset(&legacy, "Legacy").frameEnabled);
}

}  // namespace
}  // namespace cinema
