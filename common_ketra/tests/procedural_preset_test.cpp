/*
 * Pins down the text form of procedural presets from both sides: which texts the reader takes,
 * with which values or message, and which bytes the writer produces. The reader tests start from
 * handwritten JSON, the writer tests from filled records, and the round trip joins the two by
 * feeding written text back to the reader. Expected defaults are spelled out as numbers, so
 * changing a default in the model means changing it here as well. The last tests cover the default
 * parameter sets, the lens type names and the turning of a preset name into a file name stem.
 */
#include "model/procedural_preset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace common_ketra {
namespace {

// The message is compared with a std::string, so its characters are compared and not its address.
struct ReaderCase {
    std::string text;
    const char* message;
};

// A lens preset with every member given; the cases below change one thing at a time.
std::string LensText(const std::string& lens_members, const std::string& root_extra = "") {
    // `root_extra` lands between "kind" and "lens" and has to bring its own leading comma: `,
    // "name": 42` gives `"kind": "lens", "name": 42, "lens": {`. Lens members that are not passed
    // are simply absent from the text, and the reader fills in their defaults.
    return R"({"format": "halyx.procedural3d", "kind": "lens")" + root_extra + R"(, "lens": {)" + lens_members +
           "}}";
}

// Several texts hold two faults, and the expected message fixes which one is reported: "units"
// before "kind", body.width before body.height, and lens.diameter even when it comes last in the
// text. The order is the reader's own, not that of the members in the input.
TEST(ProceduralPresetReader, ReportsTheFirstFaultWithItsMessage) {
    // Some cases sit right at a limit. Version 1.0 is refused although it equals 1, because it is
    // written as a floating-point number. An l2 of -1e-300 is refused, so the comparison has no
    // tolerance, and a diameter of -0.0 fails because it is not greater than zero. The limit in
    // the messages is printed with six decimals, hence "0.000000".
    const std::vector<ReaderCase> cases = {
        {"", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"\"halyx.procedural3d\"", "not a JSON object"},
        {R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {}} x)", "not a JSON object"},
        {R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {}} // note)", "not a JSON object"},
        {R"({"format": "halyx.procedural3d", /* c */ "kind": "lens", "lens": {}})", "not a JSON object"},
        {R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {})", "not a JSON object"},
        {R"({"kind": "lens", "lens": {}})", "\"format\" must be \"halyx.procedural3d\""},
        {R"({"format": 3, "kind": "lens", "lens": {}})", "\"format\" must be \"halyx.procedural3d\""},
        {R"({"format": "halyx.procedural3d ", "kind": "lens", "lens": {}})",
         "\"format\" must be \"halyx.procedural3d\""},
        {R"({"format": "Halyx.Procedural3D", "kind": "lens", "lens": {}})",
         "\"format\" must be \"halyx.procedural3d\""},
        {R"({"format": "halyx.customprojector"})", "\"format\" must be \"halyx.procedural3d\""},
        {R"({"format": "halyx.procedural3d", "version": 1.0})", "\"version\" must be an integer"},
        {R"({"format": "halyx.procedural3d", "version": "1"})", "\"version\" must be an integer"},
        {R"({"format": "halyx.procedural3d", "version": true})", "\"version\" must be an integer"},
        {R"({"format": "halyx.procedural3d", "version": 2})",
         "preset version 2 is newer than this build understands (1)"},
        // Narrowed to 32 bits this would be 1.
        {R"({"format": "halyx.procedural3d", "version": 4294967297})",
         "preset version 4294967297 is newer than this build understands (1)"},
        {R"({"format": "halyx.procedural3d", "version": 18446744073709551615})",
         "preset version 18446744073709551615 is newer than this build understands (1)"},
        {R"({"format": "halyx.procedural3d", "units": "cm", "kind": 7})", "\"units\" must be \"m\" (lengths are metres)"},
        {R"({"format": "halyx.procedural3d", "units": 1})", "\"units\" must be \"m\" (lengths are metres)"},
        {R"({"format": "halyx.procedural3d"})", "\"kind\" must be \"projector\" or \"lens\""},
        {R"({"format": "halyx.procedural3d", "kind": "Lens", "lens": {}})", "\"kind\" must be \"projector\" or \"lens\""},
        {R"({"format": "halyx.procedural3d", "kind": 1, "lens": {}})", "\"kind\" must be \"projector\" or \"lens\""},
        {R"({"format": "halyx.procedural3d", "kind": "projector"})", "a projector preset needs a \"body\" object"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": [1]})",
         "a projector preset needs a \"body\" object"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {"width": 0, "height": 0}})",
         "body.width must be > 0.000000"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {"width": "0.5"}})",
         "body.width must be a number"},
        // The JSON reader refuses numbers beyond the double range, so no member is ever infinite.
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {"height": 1e400}})",
         "not a JSON object"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {"depth": -0.1}})",
         "body.depth must be > 0.000000"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {}, "lensMount": {"offsetX": "1"}})",
         "lensMount.offsetX must be a finite number"},
        {R"({"format": "halyx.procedural3d", "kind": "projector", "body": {}, "lensMount": {"offsetY": true}})",
         "lensMount.offsetY must be a finite number"},
        {R"({"format": "halyx.procedural3d", "kind": "lens"})", "a lens preset needs a \"lens\" object"},
        {R"({"format": "halyx.procedural3d", "kind": "lens", "lens": "bent90"})",
         "a lens preset needs a \"lens\" object"},
        {LensText(R"("type": 1)"), "lens.type must be \"straight\", \"bent90\" or \"bent180\""},
        {LensText(R"("type": "Straight")"), "lens.type must be \"straight\", \"bent90\" or \"bent180\""},
        {LensText(R"("diameter": 0)"), "lens.diameter must be > 0.000000"},
        {LensText(R"("diameter": [0.1])"), "lens.diameter must be a number"},
        {LensText(R"("l1": -0.1)"), "lens.l1 must be >= 0.000000"},
        {LensText(R"("l2": -1e-300)"), "lens.l2 must be >= 0.000000"},
        {LensText(R"("l3": {})"), "lens.l3 must be a number"},
        {LensText(R"("rotationDeg": "90")"), "lens.rotationDeg must be a finite number"},
        {LensText(R"("rotationDeg": null, "l1": 0, "diameter": -0.0)"), "lens.diameter must be > 0.000000"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.text);
        ProceduralPreset preset;
        preset.name = "untouched";
        // Starts non-empty, so the comparison below fails if the reader appends to the old text or
        // leaves it in place.
        std::string error = "previous";
        EXPECT_FALSE(ParseProceduralPreset(c.text, preset, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(preset.name, "untouched");
        // Without an error string the answer is the same.
        EXPECT_FALSE(ParseProceduralPreset(c.text, preset));
    }
}

// The texts show where the reader is lenient. A null member counts as absent, and any integer
// version up to 1 passes, even the lowest 64-bit value. A "lensMount" that is not an object is
// skipped, and so is a malformed "body" in a lens preset. White space may surround the object,
// while other trailing text is refused in the cases above.
TEST(ProceduralPresetReader, AcceptsWhatTheFormatAllows) {
    const std::vector<std::string> texts = {
        R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {}})",
        R"({"format": "halyx.procedural3d", "version": null, "units": null, "kind": "lens", "lens": {}})",
        R"({"format": "halyx.procedural3d", "version": 1, "units": "m", "kind": "lens", "lens": {}})",
        R"({"format": "halyx.procedural3d", "version": 0, "kind": "lens", "lens": {}})",
        R"({"format": "halyx.procedural3d", "version": -9223372036854775808, "kind": "lens", "lens": {}})",
        R"({"format": "halyx.procedural3d", "kind": "projector", "body": {}, "lensMount": 5})",
        R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {"type": null, "l1": 0}, "body": 1})",
        "  \n{\"format\": \"halyx.procedural3d\", \"kind\": \"lens\", \"lens\": {}}\n\t ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ProceduralPreset preset;
        // Starts empty and must stay so: success leaves no message behind.
        std::string error;
        EXPECT_TRUE(ParseProceduralPreset(text, preset, &error));
        EXPECT_EQ(error, "");
    }
}

TEST(ProceduralPresetReader, ReadsAProjectorBodyAndIgnoresTheLensPart) {
    // Mixes members that count with ones that must not: "colour" and "extra" are unknown, and
    // "lens" belongs to the other kind.
    const std::string text = R"({"format": "halyx.procedural3d", "kind": "projector", "name": "Atlas 9",
        "body": {"width": 0.5, "height": null, "depth": 2, "colour": "grey"},
        "lensMount": {"offsetX": -0.05, "offsetY": 0.02},
        "lens": {"type": "bent180", "diameter": 0.3}, "extra": [1, 2]})";
    ProceduralPreset preset;
    ASSERT_TRUE(ParseProceduralPreset(text, preset));
    EXPECT_EQ(preset.kind, 0);
    EXPECT_EQ(preset.name, "Atlas 9");
    // Exact comparison is right here, since the decimal text and the literal round to the same
    // double.
    EXPECT_EQ(preset.body.width, 0.5);
    EXPECT_EQ(preset.body.height, 0.4);  // null keeps the default
    EXPECT_EQ(preset.body.depth, 2.0);
    // The offsets are read from "lensMount" in the text but are stored in the body record.
    EXPECT_EQ(preset.body.offsetX, -0.05);
    EXPECT_EQ(preset.body.offsetY, 0.02);
    // The text asks for bent180 and 0.3, so finding the defaults proves that the lens part was
    // left unread for a projector.
    EXPECT_EQ(preset.lens.type, 0);
    EXPECT_EQ(preset.lens.diameter, 0.1);
}

TEST(ProceduralPresetReader, ReadsALensAndFoldsItsRotation) {
    // Rotations fold into 0 up to but not including 360. For example, -720.25 leaves -0.25 after
    // whole turns, which becomes 359.75. The hard case is -1e-20: adding 360 to it rounds to
    // exactly 360, which lies outside the range, so it has to end as 0.
    const std::vector<std::pair<double, double>> folds = {{-90, 270}, {720, 0}, {360, 0}, {359.5, 359.5},
                                                          {-720.25, 359.75}, {-1e-20, 0}};
    for (const auto& [given, folded] : folds) {
        SCOPED_TRACE(given);
        ProceduralPreset preset;
        // nlohmann's dump prints enough digits to read back the same double, so -1e-20 reaches the
        // reader as given. std::to_string prints six decimals and would turn it into a zero.
        ASSERT_TRUE(ParseProceduralPreset(
            LensText(R"("type": "bent90", "diameter": 0.12, "l1": 0, "rotationDeg": )" + nlohmann::json(given).dump(),
                     R"(, "name": 42, "body": {"width": -1})"),
            preset));
        EXPECT_EQ(preset.kind, 1);
        EXPECT_EQ(preset.name, "");  // a name that is not a string is ignored
        EXPECT_EQ(preset.lens.type, 1);
        EXPECT_EQ(preset.lens.diameter, 0.12);
        EXPECT_EQ(preset.lens.l1, 0.0);
        // l2 is not in the text, so the default shows beside an l1 that was explicitly set to 0.
        EXPECT_EQ(preset.lens.l2, 0.2);
        EXPECT_DOUBLE_EQ(preset.lens.rotationDeg, folded);
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so a tiny negative value could
        // pass as 0. The two range checks close that gap at both ends.
        EXPECT_GE(preset.lens.rotationDeg, 0.0);
        EXPECT_LT(preset.lens.rotationDeg, 360.0);
        // The body's width of -1 would be refused in a projector preset. Here it raises no error,
        // and the default stays.
        EXPECT_EQ(preset.body.width, 0.8);
    }
}

TEST(ProceduralPresetReader, ReadsTextThatIsNotTerminated) {
    const std::string text = R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {}}garbage)";
    ProceduralPreset preset;
    // Cuts off the 7 letters of "garbage", but they still follow directly in memory. A reader that
    // ran on to the terminating zero instead of honouring the view's length would see them and
    // refuse the text.
    EXPECT_TRUE(ParseProceduralPreset(std::string_view(text).substr(0, text.size() - 7), preset));
}

// Compares whole texts, so member order, the indent of two spaces, the ".0" on whole numbers and
// the missing final newline are all fixed. Changing any of these in the writer fails this test
// even if the reader still accepts the result.
TEST(ProceduralPresetWriter, WritesTheExactText) {
    ProceduralPreset body;
    body.name = "Vela Ø 2";
    // In member order: width, height, depth, offsetX, offsetY. The last two come out under
    // "lensMount" and not under "body".
    body.body = {0.52, 0.2, 2.0, 0.1, -0.025};
    body.lens.type = 2;  // not written for a body
    EXPECT_EQ(WriteProceduralPreset(body),
              "{\n"
              "  \"format\": \"halyx.procedural3d\",\n"
              "  \"version\": 1,\n"
              "  \"kind\": \"projector\",\n"
              "  \"name\": \"Vela \xC3\x98 2\",\n"
              "  \"units\": \"m\",\n"
              "  \"body\": {\n"
              "    \"width\": 0.52,\n"
              "    \"height\": 0.2,\n"
              "    \"depth\": 2.0\n"
              "  },\n"
              "  \"lensMount\": {\n"
              "    \"offsetX\": 0.1,\n"
              "    \"offsetY\": -0.025\n"
              "  }\n"
              "}");

    ProceduralPreset lens;
    lens.kind = 1;
    lens.lens = {1, 0.08, 0.0, 0.25, 0.15, -45.0};  // the rotation is written as stored
    // A lens text has neither "body" nor "lensMount", while an empty name and a length of zero are
    // written out and not left off. Read back, the -45 would fold to 315.
    EXPECT_EQ(WriteProceduralPreset(lens),
              "{\n"
              "  \"format\": \"halyx.procedural3d\",\n"
              "  \"version\": 1,\n"
              "  \"kind\": \"lens\",\n"
              "  \"name\": \"\",\n"
              "  \"units\": \"m\",\n"
              "  \"lens\": {\n"
              "    \"type\": \"bent90\",\n"
              "    \"diameter\": 0.08,\n"
              "    \"l1\": 0.0,\n"
              "    \"l2\": 0.25,\n"
              "    \"l3\": 0.15,\n"
              "    \"rotationDeg\": -45.0\n"
              "  }\n"
              "}");
}

// The byte C3 opens a two-byte UTF-8 sequence and nothing follows it. nlohmann's default dump
// throws on such a string, and the writer lets the exception reach its caller, who must be ready
// for it when names come from elsewhere.
TEST(ProceduralPresetWriter, RefusesANameThatIsNotUtf8) {
    ProceduralPreset preset;
    preset.name = "bad \xC3";
    EXPECT_THROW(WriteProceduralPreset(preset), nlohmann::json::type_error);
}

TEST(ProceduralPresetWriter, RoundTripsThroughTheReader) {
    // Odd kinds come back as bodies, rotations folded, the other kind's part at its defaults.
    for (std::int32_t kind : {0, 1, 5, -1}) {
        // Type 9 lies outside the known types. It is written as "straight" and so comes back as 0.
        for (std::int32_t type : {0, 1, 2, 9}) {
            ProceduralPreset written;
            written.kind = kind;
            // Gives each pair of kind and type its own name, for example 59 for kind 5 with type
            // 9, so a failing comparison of names shows which pair it came from.
            written.name = "Lux \xE2\x80\x93 " + std::to_string(kind * 10 + type);
            // Values such as 1.0 / 3.0 have no short decimal form. They survive the exact
            // comparisons below only if the writer prints enough digits for each double.
            written.body = {0.123456789012345, 1.0 / 3.0, 7.0, -0.2, 1e-9};
            written.lens = {type, 0.0991, 0.0, 1.0 / 7.0, 0.3, -30.5};
            ProceduralPreset read;
            std::string error;
            ASSERT_TRUE(ParseProceduralPreset(WriteProceduralPreset(written), read, &error)) << error;
            // The writer treats every kind other than 1 as a projector, so 5 and -1 are read back
            // as 0.
            const bool is_lens = kind == 1;
            EXPECT_EQ(read.kind, is_lens ? 1 : 0);
            EXPECT_EQ(read.name, written.name);
            // The part that belongs to the other kind is not in the text, so a freshly constructed
            // record is the expected result for it.
            const BodySpec body = is_lens ? BodySpec{} : written.body;
            EXPECT_EQ(read.body.width, body.width);
            EXPECT_EQ(read.body.height, body.height);
            EXPECT_EQ(read.body.depth, body.depth);
            EXPECT_EQ(read.body.offsetX, body.offsetX);
            EXPECT_EQ(read.body.offsetY, body.offsetY);
            const LensSpec lens = is_lens ? written.lens : LensSpec{};
            EXPECT_EQ(read.lens.type, is_lens && type <= 2 ? type : 0);
            EXPECT_EQ(read.lens.diameter, lens.diameter);
            EXPECT_EQ(read.lens.l1, lens.l1);
            EXPECT_EQ(read.lens.l2, lens.l2);
            EXPECT_EQ(read.lens.l3, lens.l3);
            // -30.5 + 360 = 329.5 is exact in binary, so no tolerance is needed. For a body, the
            // lens rotation stays at its default of 0.
            EXPECT_EQ(read.lens.rotationDeg, is_lens ? 329.5 : 0.0);
        }
    }
}

TEST(ProceduralPreset, DefaultsAndTypeNames) {
    const ProceduralPreset preset;
    EXPECT_EQ(preset.kind, 0);
    EXPECT_EQ(preset.name, "");
    EXPECT_EQ(preset.body.width, 0.8);
    EXPECT_EQ(preset.body.height, 0.4);
    EXPECT_EQ(preset.body.depth, 1.1);
    EXPECT_EQ(preset.lens.diameter, 0.1);
    EXPECT_EQ(preset.lens.l1, 0.05);
    EXPECT_EQ(preset.lens.l2, 0.2);
    EXPECT_EQ(preset.lens.l3, 0.15);

    // A separate set of defaults from the preset's own. The two share most lengths but not l1, so
    // one cannot stand in for the other.
    const ProceduralLensParams lens = DefaultProceduralLensParams();
    EXPECT_EQ(lens.lens.type, 0);
    EXPECT_EQ(lens.lens.diameter, 0.1);
    EXPECT_EQ(lens.lens.l1, 0.2);  // not the preset's 0.05
    EXPECT_EQ(lens.lens.l2, 0.2);
    EXPECT_EQ(lens.lens.l3, 0.15);
    EXPECT_EQ(lens.lens.rotationDeg, 0.0);
    EXPECT_EQ(lens.segments, 24);
    EXPECT_EQ(lens.bendSegments, 1);

    const TubeFrameParams frame = DefaultTubeFrameParams();
    EXPECT_EQ(frame.width, 2.0);
    EXPECT_EQ(frame.height, 2.0);
    EXPECT_EQ(frame.depth, 2.0);
    EXPECT_EQ(frame.tubeDiameter, 0.09);

    EXPECT_STREQ(LensTypeName(0), "straight");
    EXPECT_STREQ(LensTypeName(1), "bent90");
    EXPECT_STREQ(LensTypeName(2), "bent180");
    // Numbers on either side of the known range fall back to "straight" instead of failing, which
    // is why the round trip above turns type 9 into 0.
    EXPECT_STREQ(LensTypeName(3), "straight");
    EXPECT_STREQ(LensTypeName(-1), "straight");
}

TEST(SanitizeFileName, MakesAUsableStem) {
    // Each forbidden or control character becomes one underscore, so the length is kept: seven
    // characters in <x>|"y" give seven in _x___y_. The text with a zero byte needs its explicit
    // length of 14, or it would end at that byte. Spaces go from both ends but dots from the end
    // alone, so "..hidden" stays. Trimming comes before the device name check: "COM1." shrinks to
    // "COM1" and then gains its underscore. That check ignores case and looks at the part before
    // the dot without its trailing spaces, so "lpt9 .old" becomes "lpt9_ .old".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Vela 2", "Vela 2"},
        {"a/b\\c:d?e*f", "a_b_c_d_e_f"},
        {"<x>|\"y\"", "_x___y_"},
        {std::string("tab\tnl\nnul\0end", 14), "tab_nl_nul_end"},
        {"   lead and trail . . ", "lead and trail"},
        {"..hidden", "..hidden"},
        {"Ünïcødé \xE2\x80\x93 \xF0\x9F\x8E\xA5", "Ünïcødé \xE2\x80\x93 \xF0\x9F\x8E\xA5"},
        {"\x7F", "\x7F"},
        // Nothing left: a stand-in instead of an empty name.
        {"...", "preset"},
        {" . .", "preset"},
        {"", "preset"},
        {"..", "preset"},
        // Windows device names, with or without an extension.
        {"CON", "CON_"},
        {"con", "con_"},
        {"Nul.backup", "Nul_.backup"},
        {"lpt9 .old", "lpt9_ .old"},
        {"COM1.", "COM1_"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"aux-box", "aux-box"},
    };
    for (const auto& [name, stem] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SanitizeFileName(name), stem);
    }
}

}  // namespace
}  // namespace common_ketra
