/*
 * Checks the custom projector preset in its three forms: JSON text, the preset record, and the
 * fields a user edits. The reader turns text into a record or reports a single fault, the writer
 * turns a record into exact text, and two conversions go between record and fields. The record and
 * the fields use different units for the lens shift, whole images against half images, so values
 * double one way and halve the other. One fully filled record serves the writer, the round trip
 * and the conversions, so changing it affects several tests.
 */
#include "model/custom_projector_preset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace common_ketra {
namespace {

// Builds a preset text with the required format member first and the given members after it. The
// comma is added only when there are members, so an empty argument gives the smallest valid preset
// instead of a JSON syntax error.
std::string Preset(const std::string& members) {
    return R"({"format": "halyx.customprojector")" + (members.empty() ? "" : ", " + members) + "}";
}

// Compares member by member with exact equality, so a NaN on both sides would count as a
// difference. A member added to the record needs a line here, or the round-trip tests will not
// notice when it is lost.
void ExpectSameRecord(const CustomProjectorPreset& a, const CustomProjectorPreset& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.body.width, b.body.width);
    EXPECT_EQ(a.body.height, b.body.height);
    EXPECT_EQ(a.body.depth, b.body.depth);
    EXPECT_EQ(a.body.offsetX, b.body.offsetX);
    EXPECT_EQ(a.body.offsetY, b.body.offsetY);
    EXPECT_EQ(a.lens.type, b.lens.type);
    EXPECT_EQ(a.lens.diameter, b.lens.diameter);
    EXPECT_EQ(a.lens.l1, b.lens.l1);
    EXPECT_EQ(a.lens.l2, b.lens.l2);
    EXPECT_EQ(a.lens.l3, b.lens.l3);
    EXPECT_EQ(a.lens.rotationDeg, b.lens.rotationDeg);
    EXPECT_EQ(a.matrixWidth, b.matrixWidth);
    EXPECT_EQ(a.matrixHeight, b.matrixHeight);
    EXPECT_EQ(a.lumens, b.lumens);
    EXPECT_EQ(a.shiftUp, b.shiftUp);
    EXPECT_EQ(a.shiftDown, b.shiftDown);
    EXPECT_EQ(a.shiftLeft, b.shiftLeft);
    EXPECT_EQ(a.shiftRight, b.shiftRight);
    EXPECT_EQ(a.throwRatioMin, b.throwRatioMin);
    EXPECT_EQ(a.throwRatioMax, b.throwRatioMax);
    EXPECT_EQ(a.opticalCentreX, b.opticalCentreX);
    EXPECT_EQ(a.opticalCentreY, b.opticalCentreY);
    EXPECT_EQ(a.frameEnabled, b.frameEnabled);
    EXPECT_EQ(a.frameWidth, b.frameWidth);
    EXPECT_EQ(a.frameHeight, b.frameHeight);
    EXPECT_EQ(a.frameDepth, b.frameDepth);
    EXPECT_EQ(a.frameTubeDiameter, b.frameTubeDiameter);
}

// Each text must be refused with exactly the paired message. Several texts hold two faults, which
// pins the order of the checks as well as their wording.
TEST(CustomProjectorPresetReader, ReportsTheFirstFaultWithItsMessage) {
    const std::string procedural_message =
        "this is a procedural 3D preset for the database (a body or a lens alone), not a custom projector preset";
    // The order shown is format, version, units, groups, then members: "units": "mm" is reported
    // before "body": 4. Integers are judged before narrowing; version 4294967297 is 2^32 + 1 and
    // would pass as 1 in 32 bits. A number written 1.0 or 1920.0 is not an integer here. A lone
    // throwRatio.min of 2 fails against the default maximum, and the sizes of a frame that is
    // switched off are still checked.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "not a JSON object"},
        {"{\"format\": \"halyx.customprojector\"} {}", "not a JSON object"},
        {"{}", "\"format\" must be \"halyx.customprojector\""},
        {R"({"format": 1})", "\"format\" must be \"halyx.customprojector\""},
        {R"({"format": "halyx.customprojector "})", "\"format\" must be \"halyx.customprojector\""},
        {R"({"format": "halyx.procedural3d"})", procedural_message},
        {R"({"format": "halyx.procedural3d", "version": 9, "kind": "lens", "lens": {}})", procedural_message},
        {Preset(R"("version": 1.0)"), "\"version\" must be an integer"},
        {Preset(R"("version": 2)"), "preset version 2 is newer than this build understands (1)"},
        {Preset(R"("version": 4294967297)"), "preset version 4294967297 is newer than this build understands (1)"},
        {Preset(R"("units": "mm", "body": 4)"), "\"units\" must be \"m\" (lengths are metres)"},
        // Groups are fetched first, "frame" first of all, before any member is read.
        {Preset(R"("body": {"width": "x"}, "frame": true)"), "\"frame\" must be an object"},
        {Preset(R"("throwRatio": 1, "opticalCentre": [2])"), "\"opticalCentre\" must be an object"},
        {Preset(R"("body": [])"), "\"body\" must be an object"},
        {Preset(R"("lensMount": "left")"), "\"lensMount\" must be an object"},
        {Preset(R"("lens": 0)"), "\"lens\" must be an object"},
        {Preset(R"("matrix": "4k")"), "\"matrix\" must be an object"},
        {Preset(R"("shift": false)"), "\"shift\" must be an object"},
        {Preset(R"("throwRatio": 1.2)"), "\"throwRatio\" must be an object"},
        {Preset(R"("body": {"width": "0.5"})"), "body.width must be a finite number"},
        {Preset(R"("body": {"height": 0, "width": 0})"), "body.width must be > 0.000000"},
        {Preset(R"("body": {"depth": -1}, "matrix": {"width": 0})"), "body.depth must be > 0.000000"},
        {Preset(R"("lensMount": {"offsetY": "a"})"), "lensMount.offsetY must be a finite number"},
        {Preset(R"("lens": {"type": 2})"), "lens.type must be \"straight\", \"bent90\" or \"bent180\""},
        {Preset(R"("lens": {"diameter": 0})"), "lens.diameter must be > 0.000000"},
        {Preset(R"("lens": {"l1": "x"})"), "lens.l1 must be a finite number"},
        {Preset(R"("lens": {"l3": -1})"), "lens.l3 must be >= 0.000000"},
        {Preset(R"("lens": {"rotationDeg": null, "l2": []})"), "lens.l2 must be a finite number"},
        {Preset(R"("matrix": {"width": 1920.0})"), "matrix.width must be a whole number of pixels"},
        {Preset(R"("matrix": {"height": "1080"})"), "matrix.height must be a whole number of pixels"},
        {Preset(R"("matrix": {"width": 0})"), "matrix.width must be between 1 and 1000000"},
        {Preset(R"("matrix": {"width": 1000001})"), "matrix.width must be between 1 and 1000000"},
        {Preset(R"("matrix": {"height": -1080})"), "matrix.height must be between 1 and 1000000"},
        // Narrowed to 32 bits this would be 920.
        {Preset(R"("matrix": {"width": 4294968216})"), "matrix.width must be between 1 and 1000000"},
        {Preset(R"("matrix": {"height": 18446744073709551615})"), "matrix.height must be between 1 and 1000000"},
        {Preset(R"("lumens": -1)"), "\"lumens\" must be a number >= 0"},
        {Preset(R"("lumens": "5000")"), "\"lumens\" must be a number >= 0"},
        {Preset(R"("lumens": [5000])"), "\"lumens\" must be a number >= 0"},
        {Preset(R"("shift": {"up": -0.1})"), "shift.up must be >= 0.000000"},
        {Preset(R"("shift": {"right": true})"), "shift.right must be a finite number"},
        {Preset(R"("opticalCentre": {"x": "c"})"), "opticalCentre.x must be a finite number"},
        {Preset(R"("throwRatio": {"min": 1.5, "max": 0.8})"), "throwRatio.max must be >= throwRatio.min"},
        {Preset(R"("throwRatio": {"min": 2})"), "throwRatio.max must be >= throwRatio.min"},
        {Preset(R"("throwRatio": {"min": 0})"), "throwRatio.min must be > 0.000000"},
        {Preset(R"("throwRatio": {"max": -2})"), "throwRatio.max must be > 0.000000"},
        {Preset(R"("frame": {"enabled": "yes"})"), "frame.enabled must be true or false"},
        {Preset(R"("frame": {"enabled": 1})"), "frame.enabled must be true or false"},
        {Preset(R"("frame": {"width": 0})"), "frame.width must be > 0.000000"},
        {Preset(R"("frame": {"enabled": false, "depth": -1})"), "frame.depth must be > 0.000000"},
        {Preset(R"("frame": {"tubeDiameter": "thin"})"), "frame.tubeDiameter must be a finite number"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        CustomProjectorPreset preset;
        // A marker in the output record, to show after the call that a refused text left it alone.
        // A reader that filled the record while it parsed would fail on texts whose fault comes
        // late.
        preset.name = "untouched";
        std::string error;
        EXPECT_FALSE(ParseCustomProjectorPreset(text, preset, &error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(preset.name, "untouched");
        // The error argument is optional, so the same refusal must work without a place to put the
        // message.
        EXPECT_FALSE(ParseCustomProjectorPreset(text, preset));
    }
}

// The reader replaces the whole record instead of merging into it. The name and the frame flag are
// set to other values first, and both must be back at their defaults afterwards, although the text
// mentions neither.
TEST(CustomProjectorPresetReader, FormatAloneGivesTheDefaultRecord) {
    CustomProjectorPreset read;
    read.name = "before";
    read.frameEnabled = true;
    ASSERT_TRUE(ParseCustomProjectorPreset(Preset(""), read));
    ExpectSameRecord(read, CustomProjectorPreset{});
    EXPECT_EQ(read.name, "Custom Projector");
    EXPECT_FALSE(read.frameEnabled);
    EXPECT_EQ(read.lens.diameter, 0.16);
    EXPECT_EQ(read.lens.l1, 0.15);
    EXPECT_EQ(read.shiftUp, 0.25);
    EXPECT_EQ(read.frameDepth, 1.32);
}

// The presence of the frame group switches the frame on, unless enabled is false. A null group
// counts as absent, and a null enabled as not given.
TEST(CustomProjectorPresetReader, FrameGroupSwitchesTheFrame) {
    struct Case {
        std::string members;
        bool enabled;
        double width;
    };
    // The sizes are read whatever the switch says: with enabled false and width 2 the frame is off
    // but 2.0 is kept. Where no width is given the default of 0.96 stands.
    const std::vector<Case> cases = {
        {R"("frame": {})", true, 0.96},
        {R"("frame": null)", false, 0.96},
        {"", false, 0.96},
        {R"("frame": {"enabled": false, "width": 2})", false, 2.0},
        {R"("frame": {"enabled": null, "width": 1.5})", true, 1.5},
        {R"("frame": {"enabled": true})", true, 0.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        CustomProjectorPreset read;
        ASSERT_TRUE(ParseCustomProjectorPreset(Preset(c.members), read));
        EXPECT_EQ(read.frameEnabled, c.enabled);
        EXPECT_EQ(read.frameWidth, c.width);
        EXPECT_EQ(read.frameHeight, 0.48);
        EXPECT_EQ(read.frameTubeDiameter, 0.03);
    }
}

// The counterpart of the fault table: values exactly on a limit, such as a matrix of 1 by 1000000
// or equal throw ratios, are accepted.
TEST(CustomProjectorPresetReader, AcceptsTheLimits) {
    // Null members count as absent, a version below the current one passes even when negative, and
    // unknown members are ignored. A name that is not a string is no fault either; 7 falls back to
    // the default name.
    const std::vector<std::string> texts = {
        Preset(R"("matrix": {"width": 1, "height": 1000000})"),
        Preset(R"("lumens": 0, "throwRatio": {"min": 1.2, "max": 1.2})"),
        Preset(R"("version": null, "units": "m", "name": 7, "shift": {"up": 0}, "lensMount": null)"),
        Preset(R"("version": -3, "lens": {"l1": 0, "type": null}, "extra": {"a": 1})"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CustomProjectorPreset read;
        std::string error;
        EXPECT_TRUE(ParseCustomProjectorPreset(text, read, &error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(read.name, "Custom Projector");
    }
}

// Every member set to a value other than its default.
CustomProjectorPreset FullPreset() {
    // The values differ from one another within most groups, so two swapped members show up in the
    // exact text or in the round trip.
    CustomProjectorPreset p;
    p.name = "Rig Nord – 4K";
    // Filled by position: width, height, depth, then the lens offsets in X and Y. Reordering the
    // members of the record would change the meaning of this line without a compile error.
    p.body = {0.62, 0.28, 0.91, 0.05, -0.02};
    // By position again: type, diameter, l1, l2, l3 and rotation. Type 2 is "bent180" in the text,
    // and 400 degrees goes past a full turn, which makes the folding in the reader visible.
    p.lens = {2, 0.12, 0.3, 0.25, 0.2, 400.0};
    p.matrixWidth = 3840;
    p.matrixHeight = 2160;
    p.lumens = 12500.0;
    p.shiftUp = 0.5;
    p.shiftDown = 0.1;
    p.shiftLeft = 0.0;
    p.shiftRight = 0.125;
    p.throwRatioMin = 1.25;
    p.throwRatioMax = 2.0;
    p.opticalCentreX = -0.01;
    p.opticalCentreY = 0.02;
    p.frameEnabled = true;
    p.frameWidth = 0.75;
    p.frameHeight = 0.35;
    p.frameDepth = 1.0;
    p.frameTubeDiameter = 0.04;
    return p;
}

// Fixes the order of the members, the indent of two spaces, the .0 on whole-numbered doubles and
// the missing newline at the end. The lens offsets are stored in the body of the record but
// written under their own lensMount group. The rotation is written as 400.0, so the writer does
// not fold it.
TEST(CustomProjectorPresetWriter, WritesTheExactText) {
    EXPECT_EQ(WriteCustomProjectorPreset(FullPreset()),
              "{\n"
              "  \"format\": \"halyx.customprojector\",\n"
              "  \"version\": 1,\n"
              "  \"name\": \"Rig Nord \xE2\x80\x93 4K\",\n"
              "  \"units\": \"m\",\n"
              "  \"body\": {\n"
              "    \"width\": 0.62,\n"
              "    \"height\": 0.28,\n"
              "    \"depth\": 0.91\n"
              "  },\n"
              "  \"lensMount\": {\n"
              "    \"offsetX\": 0.05,\n"
              "    \"offsetY\": -0.02\n"
              "  },\n"
              "  \"lens\": {\n"
              "    \"type\": \"bent180\",\n"
              "    \"diameter\": 0.12,\n"
              "    \"l1\": 0.3,\n"
              "    \"l2\": 0.25,\n"
              "    \"l3\": 0.2,\n"
              "    \"rotationDeg\": 400.0\n"
              "  },\n"
              "  \"opticalCentre\": {\n"
              "    \"x\": -0.01,\n"
              "    \"y\": 0.02\n"
              "  },\n"
              "  \"matrix\": {\n"
              "    \"width\": 3840,\n"
              "    \"height\": 2160\n"
              "  },\n"
              "  \"lumens\": 12500.0,\n"
              "  \"shift\": {\n"
              "    \"up\": 0.5,\n"
              "    \"down\": 0.1,\n"
              "    \"left\": 0.0,\n"
              "    \"right\": 0.125\n"
              "  },\n"
              "  \"throwRatio\": {\n"
              "    \"min\": 1.25,\n"
              "    \"max\": 2.0\n"
              "  },\n"
              "  \"frame\": {\n"
              "    \"enabled\": true,\n"
              "    \"width\": 0.75,\n"
              "    \"height\": 0.35,\n"
              "    \"depth\": 1.0,\n"
              "    \"tubeDiameter\": 0.04\n"
              "  }\n"
              "}");
}

// Writes a record and reads it back. The result must be the same apart from what one of the two
// sides normalises on purpose: the rotation and an unknown lens type.
TEST(CustomProjectorPresetWriter, RoundTripsThroughTheReader) {
    CustomProjectorPreset full = FullPreset();
    CustomProjectorPreset read;
    ASSERT_TRUE(ParseCustomProjectorPreset(WriteCustomProjectorPreset(full), read));
    // 400 - 360 = 40. The expected record is adjusted after the text has been written, so the
    // writer still receives 400.
    full.lens.rotationDeg = 40.0;  // folded on reading
    ExpectSameRecord(read, full);

    // The frame is written when it is off, and read back as off with its sizes.
    CustomProjectorPreset off;
    // A width other than the default shows that the sizes survive while the frame is off. The text
    // must carry enabled as false, because a frame group without it would be read as on.
    off.frameWidth = 1.7;
    ASSERT_TRUE(ParseCustomProjectorPreset(WriteCustomProjectorPreset(off), read));
    ExpectSameRecord(read, off);

    CustomProjectorPreset unnamed;
    // An empty name is a string and is kept. Only an absent name, or one that is not a string,
    // becomes the default.
    unnamed.name = "";
    unnamed.lens.type = 7;  // written as "straight"
    ASSERT_TRUE(ParseCustomProjectorPreset(WriteCustomProjectorPreset(unnamed), read));
    EXPECT_EQ(read.name, "");
    EXPECT_EQ(read.lens.type, 0);
}

// The JSON library throws a type_error when it serialises a string that is not valid UTF-8, and
// the writer lets that through. A caller that passes on a name from elsewhere has to be ready for
// the exception.
TEST(CustomProjectorPresetWriter, RefusesANameThatIsNotUtf8) {
    CustomProjectorPreset preset;
    preset.name = "\xFF\xFE";
    EXPECT_THROW(WriteCustomProjectorPreset(preset), nlohmann::json::type_error);
}

// The defaults of the fields are their own set and need not match the record's: the frame width is
// 0.36 here and 0.96 in a default preset. After that a full preset is converted, which checks the
// names and units that differ between the two.
TEST(CustomProjectorFields, DefaultsAndConversionFromAPreset) {
    const CustomProjectorFields d = DefaultCustomProjectorFields();
    EXPECT_EQ(d.body_width, 0.8);
    EXPECT_EQ(d.lens_diameter, 0.16);
    EXPECT_EQ(d.lens_segments, 24);
    EXPECT_EQ(d.lens_bend_segments, 1);
    EXPECT_TRUE(d.name_plate);
    EXPECT_EQ(d.matrix_h, 1920);
    EXPECT_EQ(d.matrix_v, 1080);
    EXPECT_EQ(d.shift_up, 1.0);
    EXPECT_EQ(d.shift_left, 0.5);
    EXPECT_EQ(d.frame_width, 0.36);
    EXPECT_EQ(d.frame_height, 0.24);
    EXPECT_EQ(d.frame_depth, 0.06);

    const CustomProjectorFields f = CustomProjectorFieldsFromPreset(FullPreset());
    EXPECT_EQ(f.body_width, 0.62);
    EXPECT_EQ(f.lens_offset_y, -0.02);
    EXPECT_EQ(f.lens_type, 2);
    // The conversion passes the rotation on unfolded; folding happens only when text is read.
    EXPECT_EQ(f.lens_rotation_deg, 400.0);
    // The preset has no member for the segment counts or the name plate, so these keep the
    // defaults of the fields.
    EXPECT_EQ(f.lens_segments, 24);
    EXPECT_EQ(f.lens_bend_segments, 1);
    EXPECT_TRUE(f.name_plate);
    // In the fields, h and v stand for the horizontal and vertical pixel counts, so matrix_h takes
    // the preset's width and not its height.
    EXPECT_EQ(f.matrix_h, 3840);
    EXPECT_EQ(f.matrix_v, 2160);
    EXPECT_EQ(f.lumens, 12500.0);
    EXPECT_EQ(f.shift_up, 1.0);  // doubled: whole image to half images
    EXPECT_EQ(f.shift_down, 0.2);
    EXPECT_EQ(f.shift_left, 0.0);
    EXPECT_EQ(f.shift_right, 0.25);
    EXPECT_EQ(f.throw_ratio_max, 2.0);
    EXPECT_EQ(f.center_lens_x, -0.01);
    EXPECT_TRUE(f.frame_enabled);
    EXPECT_EQ(f.frame_tube_diameter, 0.04);
}

// The fields may hold anything, and this conversion has no error result: it replaces what a preset
// may not contain. Two records are filled with unusable values, then a usable one is passed
// through.
TEST(CustomProjectorFields, PresetFromFieldsReplacesUnusableValues) {
    const double nan = std::nan("");
    CustomProjectorFields typed;
    typed.matrix_h = 0;
    typed.matrix_v = -4;
    typed.lumens = -5;
    // A minimum of 0 is replaced by 0.8. The maximum of 0.5 is positive but now lies below the
    // minimum, so it is raised to 0.8 as well.
    typed.throw_ratio_min = 0;
    typed.throw_ratio_max = 0.5;
    // A value above 10 is taken as a percentage: 50 / 100 = 0.5 of a half image, which is 0.25 of
    // a whole one.
    typed.shift_up = typed.shift_down = typed.shift_left = typed.shift_right = 50;  // 50 % of a half image
    CustomProjectorPreset p = CustomProjectorPresetFromFields(typed, "Typed");
    EXPECT_EQ(p.name, "Typed");
    EXPECT_EQ(p.matrixWidth, 1);
    EXPECT_EQ(p.matrixHeight, 1);
    EXPECT_EQ(p.lumens, 0.0);
    EXPECT_EQ(p.throwRatioMin, 0.8);
    EXPECT_EQ(p.throwRatioMax, 0.8);
    EXPECT_EQ(p.shiftUp, 0.25);
    EXPECT_EQ(p.shiftRight, 0.25);

    CustomProjectorFields empty;
    // Sizes that must be positive fall back to defaults: 0.8, 0.4 and 1.1 for the body, and 0.96,
    // 0.48 and 1.32 for the frame, each 1.2 times the body size.
    empty.body_width = empty.body_height = empty.body_depth = 0;
    empty.frame_width = empty.frame_height = empty.frame_depth = empty.frame_tube_diameter = 0;
    empty.lens_type = 5;
    // A NaN diameter takes the default of 0.16, since a diameter has to be above 0. The lens
    // lengths may be 0, so a negative or NaN length becomes 0 instead.
    empty.lens_diameter = nan;
    empty.lens_l1 = -1;
    empty.lens_l2 = nan;
    // Shifts and optical centre have 0 as a usable value, so NaN, infinity and a negative shift
    // all end there. A negative centre is legitimate and is kept, as the full preset shows with
    // -0.01.
    empty.shift_up = nan;
    empty.shift_down = -3;
    empty.center_lens_x = std::numeric_limits<double>::infinity();
    empty.center_lens_y = nan;
    empty.throw_ratio_max = nan;
    empty.frame_enabled = true;
    p = CustomProjectorPresetFromFields(empty, "");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.body.width, 0.8);
    EXPECT_EQ(p.body.height, 0.4);
    EXPECT_EQ(p.body.depth, 1.1);
    EXPECT_DOUBLE_EQ(p.frameWidth, 0.96);
    EXPECT_DOUBLE_EQ(p.frameHeight, 0.48);
    EXPECT_DOUBLE_EQ(p.frameDepth, 1.32);
    EXPECT_EQ(p.frameTubeDiameter, 0.03);
    EXPECT_TRUE(p.frameEnabled);
    EXPECT_EQ(p.lens.type, 0);
    EXPECT_EQ(p.lens.diameter, 0.16);
    EXPECT_EQ(p.lens.l1, 0.0);
    EXPECT_EQ(p.lens.l2, 0.0);
    EXPECT_EQ(p.shiftUp, 0.0);
    EXPECT_EQ(p.shiftDown, 0.0);
    EXPECT_EQ(p.opticalCentreX, 0.0);
    EXPECT_EQ(p.opticalCentreY, 0.0);
    EXPECT_EQ(p.throwRatioMax, 0.8);

    // Usable values pass unchanged; the lens type 2 stays.
    CustomProjectorFields kept = CustomProjectorFieldsFromPreset(FullPreset());
    // The name is not part of the fields and has to be handed over separately. Doubling and
    // halving the shifts is exact in binary floating point, so the comparison can demand equality.
    const CustomProjectorPreset back = CustomProjectorPresetFromFields(kept, FullPreset().name);
    ExpectSameRecord(back, FullPreset());
}

// Follows shifts through both conversions, with values on either side of the limit of 10 that
// separates a fraction from a percentage.
TEST(CustomProjectorFields, ShiftLimitsThroughBothConversions) {
    CustomProjectorFields fields;
    fields.shift_up = 0.2;
    fields.shift_down = 12;  // typed as a percentage
    fields.shift_left = 10;  // exactly 10 is not a percentage
    fields.shift_right = 0;
    const CustomProjectorPreset preset = CustomProjectorPresetFromFields(fields, "Shift");
    EXPECT_DOUBLE_EQ(preset.shiftUp, 0.1);
    // 12 is above 10, so it becomes 12 / 100 = 0.12 half images and then 0.06 whole images. 10
    // itself is halved directly to 5.
    EXPECT_DOUBLE_EQ(preset.shiftDown, 0.06);
    EXPECT_DOUBLE_EQ(preset.shiftLeft, 5.0);
    // The way back doubles only. The typed 12 therefore returns as 0.12 and not as 12, while 10
    // returns unchanged.
    const CustomProjectorFields back = CustomProjectorFieldsFromPreset(preset);
    EXPECT_DOUBLE_EQ(back.shift_up, 0.2);
    EXPECT_DOUBLE_EQ(back.shift_down, 0.12);
    EXPECT_DOUBLE_EQ(back.shift_left, 10.0);
    EXPECT_EQ(back.shift_right, 0.0);
}

// The ratio is height divided by width, so 1920 by 1200 gives 0.625 and not 1.6. A zero or
// negative width, or a zero height, gives 0.5625, the ratio of 1920 by 1080, which also avoids a
// division by zero.
TEST(MatrixAspectRatio, HeightOverWidth) {
    EXPECT_EQ(MatrixAspectRatio(1920, 1080), 0.5625);
    EXPECT_EQ(MatrixAspectRatio(0, 1080), 0.5625);
    EXPECT_EQ(MatrixAspectRatio(1920, 0), 0.5625);
    EXPECT_EQ(MatrixAspectRatio(-1920, 1080), 0.5625);
    EXPECT_EQ(MatrixAspectRatio(1000, 1000), 1.0);
    EXPECT_EQ(MatrixAspectRatio(1920, 1200), 0.625);
}

}  // namespace
}  // namespace common_ketra
