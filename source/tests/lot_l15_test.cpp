// Lot "L15": sRGB conversions, file-name stems, the defaults read back from a new test card, "Frame" and
// "Lens Generator", and the generator side's image aspect, default matrix and custom preset conversions on
// a scratch projector; dispatch and the objects refused by the host.
#include "function_catalogue/lot_l15.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/generator_lot_l15.h"
#include "host/object.h"
#include "host/shader.h"
#include "image/rgba_image.h"
#include "image/test_card_raster.h"
#include "lot_call.h"
#include "model/custom_projector_preset.h"
#include "registration.h"
#include "small_generators_fixture.h"

namespace cinema {
namespace {

using nlohmann::json;

// Hands back the dispatcher's raw answer. What ParityLotL15 throws is not caught here, so a test
// that expects a refusal must go through ErrorOf.
json Call(const std::string& function, const json& input) {
    return ParityLotL15(function, input);
}

// Gives the text of the refusal, or "(no error)" when the call goes through, so success can be
// held with the same comparison.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL15, function, input);
}

// Passes when ParityDifferences returns an empty list; otherwise the differences are printed,
// followed by the whole answer. As a macro it reports the line of the calling test. `got` is
// evaluated a second time for the failure message, so it should have no side effects.
#define EXPECT_MATCHES(got, expected) \
    EXPECT_EQ(ParityDifferences((got), (expected)), std::vector<std::string>()) << (got).dump()

// The start of the JSON library's message for an absent key. A test appends the key and "' not
// found" and compares the whole text, which also pins the key that is asked for first.
const std::string kMissing = "[json.exception.out_of_range.403] key '";

class LotL15Test : public testing::SmallGeneratorsTest {
protected:
    // A failed registration is fatal, so googletest skips the test body instead of running it
    // against types the host does not know.
    void SetUp() override {
        SmallGeneratorsTest::SetUp();
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterTestPatternShader());
    }
    // The failure counters belong to the host and not to the fixture. Setting them to 0 keeps a
    // failure that a test armed but never spent from hitting the base tear-down or the next test.
    void TearDown() override {
        FailNextObjectAllocations(0);
        FailNextShaderAllocations(0);
        SmallGeneratorsTest::TearDown();
    }
};

TEST(LotL15Table, StandsBetweenL14AndL17) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L15");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL15);
    // Both pointers point into the same span, so comparing them compares places in the table.
    // Other lots may stand between the neighbours named here.
    EXPECT_LT(FindParityLot(lots, "L14"), lot);
    EXPECT_LT(lot, FindParityLot(lots, "L17"));
}

TEST(LotL15, ConversionsWithoutHostObjects) {
    // 0.04045 is where the sRGB curve passes from its straight part to its power part. The
    // comparison is exact: the dispatcher must return the very double the direct call gives.
    for (const double c : {0.0, 0.04045, 0.2, 0.5, 1.0}) {
        EXPECT_EQ(Call("SRGBToLinear", {{"c", c}}), (json{{"value", common_ketra::SRGBToLinear(c)}})) << c;
        EXPECT_EQ(Call("SRGBToLinearExact", {{"c", c}}),
                  (json{{"value", common_ketra::SRGBToLinearExact(c)}}))
            << c;
    }
    // Ties the curve to a fixed number, since the loop above only compares the function with
    // itself: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    EXPECT_NEAR(Call("SRGBToLinearExact", {{"c", 0.5}})["value"].get<double>(), 0.21404, 1e-5);
    EXPECT_EQ(Call("SafeFileStem", {{"name", "Hall A"}}),
              (json{{"text", common_ketra::SafeFileStem("Hall A")}}));
    EXPECT_EQ(ErrorOf("SRGBToLinear", json::object()), kMissing + "c' not found");
    EXPECT_EQ(ErrorOf("SafeFileStem", {{"name", 3}}),
              "[json.exception.type_error.302] type must be string, but is number");
}

TEST_F(LotL15Test, TestCardDefaults) {
    // The three blocks are 0.06 apart: 0.78, 0.84, 0.90.
    EXPECT_MATCHES(Call("DefaultCustomTextY", {{"i", 0}}), (json{{"value", 0.78}}));
    EXPECT_MATCHES(Call("DefaultCustomTextY", {{"i", 1}}), (json{{"value", 0.84}}));
    EXPECT_MATCHES(Call("DefaultCustomTextY", {{"i", 2}}), (json{{"value", 0.90}}));
    EXPECT_MATCHES(Call("kDefCustomTextX", json::object()), (json{{"value", 0.04}}));
    // One entry for each image, taken index by index with kDefImageY: (0.04, 0.06), (0.96, 0.06)
    // and (0.96, 0.82).
    EXPECT_MATCHES(Call("kDefImageX", json::object()), (json{{"value", {0.04, 0.96, 0.96}}}));
    EXPECT_MATCHES(Call("kDefImageY", json::object()), (json{{"value", {0.06, 0.06, 0.82}}}));
    // A block outside 0 to 2 is refused before any shader is made.
    for (const int i : {3, -1}) {
        // Armed before the call, so that a shader made during the refusal would use the failure
        // up.
        FailNextShaderAllocations(1);
        EXPECT_EQ(ErrorOf("DefaultCustomTextY", {{"i", i}}), "no custom text " + std::to_string(i));
        // This allocation must receive the failure that is still armed and return null. Had the
        // call already spent it, a real shader would come back here.
        BaseShader* next = BaseShader::Alloc(kColourShaderType);
        EXPECT_EQ(next, nullptr) << "the refusal made a shader";
        // The expectation above does not end the test, so a shader that did come back is released
        // here.
        BaseShader::Free(next);
    }
    EXPECT_EQ(ErrorOf("DefaultCustomTextY", {{"i", "0"}}),
              "[json.exception.type_error.302] type must be number, but is string");
}

TEST_F(LotL15Test, ObjectDefaults) {
    EXPECT_MATCHES(Call("FrameObjectDefaults", json::object()),
                   (json{{"width", 2.0}, {"height", 2.0}, {"depth", 2.0}, {"thickness", 0.09}}));
    EXPECT_MATCHES(
        Call("ProceduralLensDefaults", json::object()),
        (json{
            {"lens",
             {{"type", 0}, {"diameter", 0.1}, {"l1", 0.2}, {"l2", 0.2}, {"l3", 0.15}, {"rotation_deg", 0.0}}},
            {"segments", 24},
            {"bend_segments", 1}}));
}

TEST_F(LotL15Test, RefusedHostObjects) {
    struct Row {
        const char* function;
        const char* error;
        bool shader;
    };
    // `shader` picks the allocator that is made to fail. "NoSuchName" gets the projector's error
    // and not an unknown-name refusal: a name the lot does not answer itself goes to the generator
    // side, which makes its scratch projector before it looks at the name.
    const Row rows[] = {
        {"FrameObjectDefaults", "cannot allocate object 1067521", false},
        {"ProceduralLensDefaults", "cannot allocate object 1068748", false},
        {"kDefImageX", "cannot allocate the test card", true},
        {"DefaultCustomTextY", "cannot allocate the test card", true},
        {"kDefaultMatrixH", "cannot allocate a projector", false},
        {"NoSuchName", "cannot allocate a projector", false},
    };
    for (const Row& row : rows) {
        if (row.shader) {
            FailNextShaderAllocations(1);
        } else {
            FailNextObjectAllocations(1);
        }
        // `i` is there for DefaultCustomTextY, which needs a valid block to get as far as the
        // allocation.
        EXPECT_EQ(ErrorOf(row.function, {{"i", 1}}), row.error) << row.function;
        // Both counters are cleared after each row, so a failure that was not spent cannot decide
        // the next one.
        FailNextShaderAllocations(0);
        FailNextObjectAllocations(0);
    }
    // Without its registration a "Frame" is a plain object, which still has a container.
    EXPECT_EQ(ErrorOf("FrameObjectDefaults", json::object()), "(no error)");
}

TEST_F(LotL15Test, GeneratorSideOnAScratchProjector) {
    // The aspect is height over width: 1080 / 1920 = 0.5625.
    EXPECT_EQ(Call("ImageAspect", {{"h", 1920}, {"v", 1080}}), (json{{"value", 0.5625}}));
    // A zero on either side answers 0.5625, the aspect of the default 1920 by 1080 matrix, so
    // neither a division by zero nor an aspect of 0 comes out.
    EXPECT_EQ(Call("ImageAspect", {{"h", 0}, {"v", 1080}}), (json{{"value", 0.5625}}));
    EXPECT_EQ(Call("ImageAspect", {{"h", 1920}, {"v", 0}}), (json{{"value", 0.5625}}));
    EXPECT_EQ(Call("ImageAspect", {{"h", 1000}, {"v", 1000}}), (json{{"value", 1.0}}));
    EXPECT_EQ(Call("kDefaultMatrixH", json::object()), (json{{"value", 1920}}));
    EXPECT_EQ(Call("kDefaultMatrixV", json::object()), (json{{"value", 1080}}));
    EXPECT_EQ(ErrorOf("ImageAspect", {{"h", 1}}), kMissing + "v' not found");
    // Names must match exactly: a shortened name, another case and the empty name are refused,
    // each quoted in the error.
    for (const char* name : {"kDefaultMatrix", "imageAspect", "CustomProjectorDefault", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("generator: no L15 function ") + name);
    }

    const json defaults = Call("CustomProjectorDefaults", json::object())["fields"];
    EXPECT_MATCHES(defaults["body_width"], json(0.8));
    EXPECT_MATCHES(defaults["body_height"], json(0.4));
    EXPECT_MATCHES(defaults["body_depth"], json(1.1));
    EXPECT_EQ(defaults["matrix_h"], 1920);
    EXPECT_EQ(defaults["matrix_v"], 1080);
    EXPECT_MATCHES(defaults["lumens"], json(5000.0));
    EXPECT_MATCHES(defaults["throw_ratio_min"], json(0.8));
    EXPECT_MATCHES(defaults["throw_ratio_max"], json(1.5));
}

TEST_F(LotL15Test, PresetAndFieldsConversions) {
    // Empty text, cut-off JSON, an array and a foreign format all answer JSON null. Text that is
    // no preset is an ordinary answer here, not an error.
    for (const char* bad : {"", "{", "[]", "{\"format\": \"other\"}"}) {
        EXPECT_EQ(Call("CustomPresetToFields", {{"json", bad}}), nullptr) << bad;
    }
    // The preset must arrive as text. An object in its place is a type error, unlike unreadable
    // text.
    EXPECT_EQ(ErrorOf("CustomPresetToFields", {{"json", json::object()}}),
              "[json.exception.type_error.302] type must be string, but is object");

    // Fields to a preset and back keep the fields.
    json fields = Call("CustomProjectorDefaults", json::object())["fields"];
    // Each new value differs from the default held in the test above, so a conversion that dropped
    // a field and fell back to its default would show.
    fields["body_width"] = 0.6;
    fields["matrix_h"] = 3840;
    fields["matrix_v"] = 2160;
    fields["lumens"] = 12000.0;
    fields["throw_ratio_min"] = 1.1;
    fields["throw_ratio_max"] = 2.2;
    // The name travels beside the fields, not among them, and its non-ASCII letter must come
    // through unchanged.
    const json preset = Call("FieldsToCustomPreset", {{"fields", fields}, {"name", "Hall Ä"}})["preset"];
    EXPECT_EQ(preset["name"], "Hall Ä");
    EXPECT_EQ(preset["matrix_width"], 3840);
    EXPECT_MATCHES(preset["body"]["width"], json(0.6));
    // An unknown field is refused by name, so a misspelt key cannot be lost silently.
    EXPECT_EQ(ErrorOf("FieldsToCustomPreset", {{"fields", {{"no_such", 1}}}, {"name", "x"}}),
              "no Custom field no_such");
    EXPECT_EQ(ErrorOf("FieldsToCustomPreset", {{"fields", fields}}), kMissing + "name' not found");

    // The preset's values come back as the same fields.
    common_ketra::CustomProjectorPreset record;
    // Only the name and the six changed values are copied. The rest of the record keeps its
    // defaults, which is why the comparison below is limited to those six keys.
    record.name = preset["name"];
    record.body.width = preset["body"]["width"];
    record.matrixWidth = preset["matrix_width"];
    record.matrixHeight = preset["matrix_height"];
    record.lumens = preset["lumens"];
    record.throwRatioMin = preset["throw_ratio_min"];
    record.throwRatioMax = preset["throw_ratio_max"];
    const json back =
        Call("CustomPresetToFields", {{"json", common_ketra::WriteCustomProjectorPreset(record)}});
    // Fatal, because a null answer has no "fields" and indexing it below would throw instead of
    // showing what came back.
    ASSERT_TRUE(back.is_object()) << back.dump();
    for (const char* key :
         {"body_width", "matrix_h", "matrix_v", "lumens", "throw_ratio_min", "throw_ratio_max"}) {
        EXPECT_MATCHES(back["fields"][key], fields[key]);
    }
    // The default preset gives the body, matrix, lumens and throw ratios of a new custom projector.
    const json plain = Call("CustomPresetToFields", {{"json", common_ketra::WriteCustomProjectorPreset({})}});
    const json fresh = Call("CustomProjectorDefaults", json::object())["fields"];
    // Unlike the round trip above, this also covers the body's height and depth and the lens
    // diameter, which must agree between a default-made record and a new projector.
    for (const char* key : {"body_width", "body_height", "body_depth", "matrix_h", "matrix_v", "lumens",
                            "throw_ratio_min", "throw_ratio_max", "lens_diameter"}) {
        EXPECT_MATCHES(plain["fields"][key], fresh[key]);
    }
}

}  // namespace
}  // namespace cinema
