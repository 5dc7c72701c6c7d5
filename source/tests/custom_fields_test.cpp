/*
 * Checks how projector settings move between a parameter container and two JSON forms: a flat set
 * of 30 fields and a nested preset. Most tests apply a JSON object to the fixture's container,
 * then read single parameters by id or write the whole set back out. Lengths are 100 times larger
 * in the container than in JSON, while angles, lumens and shifts keep their numbers. The flat form
 * also reports values it never stores, such as the lens counts, which depend on a lens generator
 * being registered. The preset tests start from a plain struct, and the last one joins both paths
 * by building a preset from a container.
 */
#include "projector/cones/custom_fields.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "error_text.h"
#include "projector/assembly/generator_objects.h"
#include "projector/cones/custom_preset_object.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using json = nlohmann::json;

using common_ketra::testing::ErrorOf;

class CustomFieldsTest : public testing::OneProjectorTest {
protected:
    void SetUp() override {
        OneProjectorTest::SetUp();
        // The expected lens counts of 24 and 1 need this registration. A failed ASSERT in SetUp
        // makes the test framework skip the test body, so a failed registration is reported here
        // and not as wrong counts later.
        ASSERT_TRUE(RegisterLensGeneratorObject());
    }
};

TEST_F(CustomFieldsTest, ANewProjectorGivesTheInitialValues) {
    const json expected = json::parse(R"({
        "body_width": 0.8, "body_height": 0.4, "body_depth": 1.1, "lens_offset_x": 0.0, "lens_offset_y": 0.0,
        "lens_type": 0, "lens_diameter": 0.16, "lens_l1": 0.15, "lens_l2": 0.2, "lens_l3": 0.15,
        "lens_rotation_deg": 0.0, "lens_segments": 24, "lens_bend_segments": 1, "name_plate": true,
        "matrix_h": 1920, "matrix_v": 1080, "lumens": 5000.0, "throw_ratio_min": 0.8, "throw_ratio_max": 1.5,
        "shift_up": 1.0, "shift_down": 1.0, "shift_left": 0.5, "shift_right": 0.5, "center_lens_x": 0.0,
        "center_lens_y": 0.0, "frame_enabled": false, "frame_width": 0.36, "frame_height": 0.24,
        "frame_depth": 0.06, "frame_tube_diameter": 0.03})");
    const json fields = WriteCustomFieldsJson(*bc_);
    EXPECT_EQ(fields.size(), 30u);
    EXPECT_EQ(fields, expected) << fields.dump(1);
    // JSON equality treats 1920 and 1920.0 as equal, so the comparison above cannot notice an
    // integer that turned into a float. The number kinds need checks of their own.
    for (const char* key : {"lens_type", "matrix_h", "matrix_v", "lens_segments", "lens_bend_segments"})
        EXPECT_TRUE(fields[key].is_number_integer()) << key;
    EXPECT_TRUE(fields["body_width"].is_number_float());
    EXPECT_TRUE(fields["lumens"].is_number_float());
}

TEST_F(CustomFieldsTest, WithoutALensGeneratorTheCountsAreZero) {
    // The projector already exists at this point, so the counts must be looked up at the time of
    // writing. With nothing registered they fall back to 0 and the write still succeeds.
    PluginRegistry::Instance().Clear();
    const json fields = WriteCustomFieldsJson(*bc_);
    EXPECT_EQ(fields["lens_segments"], 0);
    EXPECT_EQ(fields["lens_bend_segments"], 0);
}

TEST_F(CustomFieldsTest, ValuesAreReadAsTheEngineReadsThem) {
    struct Case {
        const char* fields;
        Int32 id;
        double real;  // or the integer
    };
    // Integers are cut towards zero (1920.9 gives 1920, -7.9 gives -7) and a boolean counts as a
    // number. Nothing is clamped: negative lumens and a rotation of 370 pass through. Lengths are
    // multiplied by 100, so a tube of 0.015 is stored as 1.5. The rows share one container, and
    // each checks only the id it has just set.
    const Case cases[] = {
        {R"({"matrix_h": 1920.9})", kCustomMatrixWidth, 1920},
        {R"({"matrix_h": -7.9})", kCustomMatrixWidth, -7},
        {R"({"matrix_v": true})", kCustomMatrixHeight, 1},
        {R"({"lens_type": 5})", kCustomLensType, 5},  // stored as given
        {R"({"body_width": 1})", kCustomBodyWidth, 100.0},
        {R"({"frame_tube_diameter": 0.015})", kCustomFrameTube, 1.5},
        {R"({"body_depth": 1.1})", kCustomBodyDepth, 100.0 * 1.1},  // unrounded
        {R"({"lumens": -300})", kCustomLumens, -300.0},
        {R"({"shift_up": 12.5})", kCustomShiftUp, 12.5},
        {R"({"lens_rotation_deg": 370})", kCustomLensRotation, 370.0},
    };
    for (const Case& c : cases) {
        ApplyCustomFieldsJson(*bc_, json::parse(c.fields));
        const GeData* value = bc_->GetDataPointer(c.id);
        ASSERT_NE(value, nullptr) << c.fields;
        if (value->GetType() == DataType::Int32) {
            EXPECT_EQ(value->GetInt32(), static_cast<Int32>(c.real)) << c.fields;
        } else {
            // The comparison is exact. In doubles 100.0 * 1.1 is not quite 110, so any rounding on
            // the way in would fail the body_depth row.
            EXPECT_EQ(value->GetFloat(), c.real) << c.fields;
        }
    }
}

// The choice parameter decides first, and the older flag counts only while the choice is 0. With
// 1005 and the flag set, the switch therefore reads false. Applying the field writes 1 or 0 to the
// choice and leaves the flag alone, so after applying false the switch still reads true through
// the flag.
TEST_F(CustomFieldsTest, TheFrameSwitchIsTheFrameChoice) {
    bc_->SetInt32(kFrameChoice, 1005);  // a catalogue frame
    bc_->SetBool(kLegacyCustomFrame, true);
    EXPECT_FALSE(WriteCustomFieldsJson(*bc_)["frame_enabled"]);
    ApplyCustomFieldsJson(*bc_, json::parse(R"({"frame_enabled": true})"));
    EXPECT_EQ(bc_->GetInt32(kFrameChoice), 1);
    EXPECT_TRUE(bc_->GetBool(kLegacyCustomFrame));  // untouched
    ApplyCustomFieldsJson(*bc_, json::parse(R"({"frame_enabled": false})"));
    EXPECT_EQ(bc_->GetInt32(kFrameChoice), 0);
    // Chosen only through the older flag.
    EXPECT_TRUE(WriteCustomFieldsJson(*bc_)["frame_enabled"]);

    // Unlike the numeric fields, which accept true as 1, this one takes no number in place of a
    // boolean. The error comes before anything is written, so the choice keeps its 0.
    EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, json::parse(R"({"frame_enabled": 1})")); }),
              "[json.exception.type_error.302] type must be boolean, but is number");
    EXPECT_EQ(bc_->GetInt32(kFrameChoice), 0);
}

TEST_F(CustomFieldsTest, KeysThatAreNotStoredAreAcceptedUnread) {
    // A copy by value, so the later comparison covers the whole container and would catch a stray
    // write under any id.
    const BaseContainer before = *bc_;
    // The string "x" would raise a type error if it were read as a number, so its silent
    // acceptance shows that the value is skipped.
    ApplyCustomFieldsJson(
        *bc_, json::parse(R"({"name_plate": false, "lens_segments": 99, "lens_bend_segments": "x"})"));
    EXPECT_EQ(*bc_, before);
    const json fields = WriteCustomFieldsJson(*bc_);
    EXPECT_EQ(fields["name_plate"], true);
    EXPECT_EQ(fields["lens_segments"], 24);
    EXPECT_EQ(fields["lens_bend_segments"], 1);
}

// Applying is not all or nothing: fields handled before the error keep their new values, and later
// ones are never reached. A caller that needs the old state back must keep its own copy.
TEST_F(CustomFieldsTest, FaultsStopTheApplication) {
    // Keys apply in sorted order: "body_width" before the unknown key, "lumens" never.
    const json typo = json::parse(R"({"body_width": 2, "bodyy_height": 1, "lumens": 1})");
    EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, typo); }), "no Custom field bodyy_height");
    EXPECT_EQ(bc_->GetFloat(kCustomBodyWidth), 200.0);
    EXPECT_EQ(bc_->GetFloat(kCustomLumens), 5000.0);

    EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, json::parse(R"({"lumens": "many"})")); }),
              "[json.exception.type_error.302] type must be number, but is string");
    EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, json::parse(R"({"matrix_h": null})")); }),
              "[json.exception.type_error.302] type must be number, but is null");

    const BaseContainer before = *bc_;
    // An empty array or null passes because the loop over its elements runs zero times, so no key
    // is ever asked for.
    for (const char* nothing : {"null", "[]", "{}"}) {
        EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, json::parse(nothing)); }), "") << nothing;
    }
    EXPECT_EQ(*bc_, before);
    // A bare number, string or boolean iterates as a single element, so the loop does start and
    // fails when it asks for the key.
    for (const char* not_object : {"[1]", "3", "\"body_width\"", "true"}) {
        EXPECT_EQ(ErrorOf([&] { ApplyCustomFieldsJson(*bc_, json::parse(not_object)); }),
                  "[json.exception.invalid_iterator.207] cannot use key() for non-object iterators")
            << not_object;
    }
}

TEST_F(CustomFieldsTest, WrittenFieldsApplyBackToTheSameParameters) {
    ApplyCustomFieldsJson(*bc_, json::parse(R"({"body_width": 0.655, "lens_type": 2, "center_lens_y": -0.07,
        "frame_enabled": true, "frame_depth": 0.09, "matrix_v": 1200})"));
    const json fields = WriteCustomFieldsJson(*bc_);
    BaseObject* other = NewProjector();
    // The written set includes the name plate and lens counts, and it can be fed back whole
    // because those keys are accepted unread. A second projector is used so that matching values
    // can only have come through the JSON.
    ApplyCustomFieldsJson(*other->GetDataInstance(), fields);
    EXPECT_EQ(WriteCustomFieldsJson(*other->GetDataInstance()), fields);
    BaseObject::Free(other);
}

// These defaults differ from those of a new projector object: shifts are 0.25 on all sides, and
// the frame is 1.2 times the body, for example 0.96 wide for a body of 0.8.
TEST(CustomPresetJson, TheDefaultPreset) {
    const common_ketra::CustomProjectorPreset preset;
    const json expected = json::parse(R"({
        "name": "Custom Projector",
        "body": {"width": 0.8, "height": 0.4, "depth": 1.1, "lens_offset_x": 0.0, "lens_offset_y": 0.0},
        "lens": {"type": 0, "diameter": 0.16, "l1": 0.15, "l2": 0.2, "l3": 0.15, "rotation_deg": 0.0},
        "matrix_width": 1920, "matrix_height": 1080, "lumens": 5000.0,
        "shift_up": 0.25, "shift_down": 0.25, "shift_left": 0.25, "shift_right": 0.25,
        "throw_ratio_min": 0.8, "throw_ratio_max": 1.5,
        "frame": {"enabled": false, "width": 0.96, "height": 0.48, "depth": 1.32, "tube_diameter": 0.03}})");
    const json out = WriteCustomPresetJson(preset);
    EXPECT_EQ(out, expected) << out.dump(1);
    EXPECT_EQ(out.size(), 13u);
    EXPECT_TRUE(out["lens"]["type"].is_number_integer());
    EXPECT_TRUE(out["matrix_width"].is_number_integer());
    EXPECT_TRUE(out["matrix_height"].is_number_integer());
    EXPECT_TRUE(out["lumens"].is_number_float());
    EXPECT_TRUE(out["frame"]["enabled"].is_boolean());
    for (const char* absent : {"format", "version", "units"}) EXPECT_FALSE(out.contains(absent)) << absent;
    // Checks the text itself, since a reader of the file sees only that: lumens must keep the
    // decimal point to be read back as a float.
    EXPECT_NE(out.dump().find("\"lumens\":5000.0"), std::string::npos);
}

TEST(CustomPresetJson, ValuesAsStoredAndTheOpticalCentreLeftOut) {
    common_ketra::CustomProjectorPreset a;
    a.name = "";
    a.lens.type = 7;
    a.body.width = -1.0;
    a.matrixWidth = 0;
    common_ketra::CustomProjectorPreset b = a;
    b.opticalCentreX = 0.3;
    b.opticalCentreY = -0.1;
    // The two presets differ only in the optical centre, so equal output means those two values
    // are lost when a preset is written.
    EXPECT_EQ(WriteCustomPresetJson(a), WriteCustomPresetJson(b));
    const json out = WriteCustomPresetJson(a);
    EXPECT_EQ(out["name"], "");
    EXPECT_EQ(out["lens"]["type"], 7);
    EXPECT_EQ(out["body"]["width"], -1.0);
    EXPECT_EQ(out["matrix_width"], 0);
}

TEST_F(CustomFieldsTest, FieldsToPresetOfAnEmptyFieldSetIsTheNewObjectsPreset) {
    ApplyCustomFieldsJson(*bc_, json::object());
    BaseObject* fresh = NewProjector();
    const json expected = WriteCustomPresetJson(ObjectToCustomPreset(fresh->GetDataInstance(), String("P")));
    // The expected JSON holds its own values, so the object can be freed before the comparison.
    BaseObject::Free(fresh);
    EXPECT_EQ(WriteCustomPresetJson(ObjectToCustomPreset(bc_, String("P"))), expected);
    // The new object's frame and its shift limits (halved into the preset's scale).
    EXPECT_EQ(expected["frame"]["width"], 0.36);
    // The object's limits of 1.0 up and 0.5 left become 0.5 and 0.25 in the preset. The same
    // quantity therefore has different numbers in the two JSON forms.
    EXPECT_EQ(expected["shift_up"], 0.5);
    EXPECT_EQ(expected["shift_left"], 0.25);
}

}  // namespace
}  // namespace cinema
