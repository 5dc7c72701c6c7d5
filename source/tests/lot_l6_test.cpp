// Lot "L6": the generator objects' meshes, the casing clamp and frame, the custom projector's casing and
// assembly, all built in scratch documents; dispatch, errors and the scratch documents' life.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "deferred_work_scope.h"
#include "function_catalogue/calc_parity.h"
#include "function_catalogue/lot_l6.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/module.h"
#include "host/plugins.h"
#include "lot_call.h"
#include "model/casing_spec.h"
#include "parity_cases_checks.h"
#include "projector/assembly/generator_objects.h"
#include "registration.h"
#include "scratch_folder.h"
#include "small_generators_fixture.h"
#include "text_mutations.h"

namespace cinema {
namespace {

using nlohmann::json;

// Lets an exception from the lot pass through, so an unexpected error ends the calling test.
// Expected errors go through ErrorOf instead.
json Call(const std::string& function, const json& input) {
    return ParityLotL6(function, input);
}

// Hands the lot's dispatcher itself to LotErrorOf, which gives back the error's text, so that
// tests can compare whole messages.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL6, function, input);
}

// Gives the [x, y, z] array in which the answers carry points and directions, so a library vector
// can stand in an expected answer unchanged.
json Vec(const common_ketra::Vector3D& v) {
    return {v.x, v.y, v.z};
}

// The generator objects and the custom projector registered as the plugin registers them, with the real
// scene hook, and the user's own document active.
class LotL6Test : public testing::SmallGeneratorsTest {
protected:
    // The deferred work scope opens before the base fixture and is closed after it in TearDown, so
    // it spans everything the fixture does. The three registrations come before any document
    // exists, and a failed one stops the setup at once, since the lot's calls build these
    // generators by their registration.
    void SetUp() override {
        work_ = std::make_unique<testing::DeferredWorkScope>();
        SmallGeneratorsTest::SetUp();
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterProjectorSceneHook());
        ResetDocuments();
        // From here on the host has exactly one document, active and empty.
        // ExpectUserDocumentsKept measures against this state, so anything a test adds to this
        // document would make that check fail.
        user_document_ = BaseDocument::Alloc();
        SetActiveDocument(user_document_);
    }
    // Runs in the reverse order of SetUp. The two failure counters are cleared first, because a
    // test that stopped early may have left one armed, and it would then hit an allocation made
    // later.
    void TearDown() override {
        FailNextObjectAllocations(0);
        FailNextDocumentAllocations(0);
        ResetDocuments();
        SmallGeneratorsTest::TearDown();
        work_.reset();
    }

    // The user's documents are as they were before the call.
    void ExpectUserDocumentsKept(const std::string& label) const {
        // A count above one means a scratch document was left in the host's list. The active
        // document and the missing first object show that a call neither switched documents nor
        // put its generator into the user's. The label names the call, as the check often runs in
        // loops.
        EXPECT_EQ(GetDocumentCount(), 1) << label;
        EXPECT_EQ(GetActiveDocument(), user_document_) << label;
        EXPECT_EQ(user_document_->GetFirstObject(), nullptr) << label;
    }

    // Set anew for each test. A test that calls ResetDocuments itself cannot use
    // ExpectUserDocumentsKept afterwards, because that check expects this document to be the one
    // in the list.
    BaseDocument* user_document_ = nullptr;

private:
    // Held by pointer so that SetUp and TearDown decide its lifetime, not the construction and
    // destruction of the fixture object.
    std::unique_ptr<testing::DeferredWorkScope> work_;
};

// A call and the error it raises.
struct RefusedCall {
    std::string function;
    json input;
    // The whole message, compared for equality and not searched for a part.
    std::string error;
};

// Both keys have to be there: a missing "body" or "lens" is an error, while an empty object under
// the key selects the default sizes.
const json kEmptyCasing = {{"body", json::object()}, {"lens", json::object()}};

TEST(LotL6Table, StandsInTheLotTableAfterL5) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L6");
    // Fatal on purpose: the lines below dereference the pointer and step back from it.
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL6);
    // The lookup is case-sensitive, so the lower-case name finds nothing.
    EXPECT_EQ(FindParityLot(lots, "l6"), nullptr);
    // Reads the table entry just before this one. That is valid because FindParityLot points into
    // the table itself and L6 is not its first entry; moving the lot to the front would make this
    // read outside the table.
    EXPECT_STREQ((lot - 1)->name, "L5");
}

TEST(LotL6Reading, NumbersFallBackAndNeverRaise) {
    // One member for each kind of JSON value. The fallback 9 differs from all the stored values,
    // so a result of 9 can only come from falling back; the string "7", for instance, is not
    // converted to 7.
    const json object = {{"n", 2.5}, {"i", 3}, {"u", 4u}, {"b", true}, {"s", "7"}, {"z", nullptr}};
    EXPECT_EQ(NumberOrDefault(object, "n", 9), 2.5);
    EXPECT_EQ(NumberOrDefault(object, "i", 9), 3.0);
    EXPECT_EQ(NumberOrDefault(object, "u", 9), 4.0);
    for (const char* key : {"b", "s", "z", "missing"}) EXPECT_EQ(NumberOrDefault(object, key, 9), 9.0) << key;
    // A value that is no object has no members to look up, and it too has to give the fallback
    // without raising.
    for (const json& other : {json(nullptr), json::array({1}), json(5), json("x")})
        EXPECT_EQ(NumberOrDefault(other, "n", 9), 9.0) << other.dump();
}

TEST(LotL6Reading, CasingParametersFromJson) {
    // Defaults in centimetres; the depth is the product 1.1 x 100, bit for bit.
    const CasingParams defaults = ReadCasingParametersJson(json::object(), json::object());
    EXPECT_EQ(defaults.body_width, 80.0);
    EXPECT_EQ(defaults.body_height, 40.0);
    EXPECT_EQ(defaults.body_depth, 1.1 * 100.0);
    // In double arithmetic 1.1 * 100.0 does not give 110.0 but the next value above it. A default
    // written as the plain constant 110.0 would fail this exact comparison.
    EXPECT_EQ(defaults.body_depth, 110.00000000000001);
    EXPECT_EQ(defaults.lens_offset_x, 0.0);
    EXPECT_EQ(defaults.lens_type, 0);
    EXPECT_EQ(defaults.lens_diameter, 10.0);
    EXPECT_EQ(defaults.lens_l1, 5.0);
    EXPECT_EQ(defaults.lens_l2, 20.0);
    EXPECT_EQ(defaults.lens_l3, 15.0);
    EXPECT_EQ(defaults.lens_rotation, 0.0);
    // A body that is no object reads as defaults too.
    EXPECT_EQ(ReadCasingParametersJson(nullptr, json::object()), defaults);

    // Good and bad members are mixed in one call, to show that each falls back by itself: width
    // 0.6 m becomes 60 cm, while the boolean height and the string depth give the defaults 40 and
    // 110.00000000000001. Scaled values are compared with EXPECT_DOUBLE_EQ because the product
    // with 100 may differ from the literal in its last bits.
    const CasingParams read = ReadCasingParametersJson(
        {{"width", 0.6}, {"height", true}, {"depth", "1"}, {"lens_offset_x", 0.05}, {"lens_offset_y", -0.02}},
        {{"type", 2.7}, {"diameter", "10"}, {"l1", 0.04}, {"l2", 0.3}, {"l3", 0.12}, {"rotation_deg", 400}});
    EXPECT_DOUBLE_EQ(read.body_width, 60.0);
    EXPECT_EQ(read.body_height, 40.0);  // a boolean is no number
    EXPECT_EQ(read.body_depth, 110.00000000000001);
    EXPECT_DOUBLE_EQ(read.lens_offset_x, 5.0);
    EXPECT_DOUBLE_EQ(read.lens_offset_y, -2.0);
    EXPECT_EQ(read.lens_type, 2);  // truncated
    EXPECT_EQ(read.lens_diameter, 10.0);
    EXPECT_DOUBLE_EQ(read.lens_l1, 4.0);
    EXPECT_EQ(read.lens_rotation, 400.0);  // unscaled, unclamped

    struct TypeRow {
        json type;
        Int32 read;
    };
    // The type is converted more freely than the lengths: -1.9 is cut towards zero to -1, true
    // counts as 1 although a boolean length is ignored, and 1e20 stops at the largest 32-bit
    // integer instead of overflowing.
    for (const TypeRow& row : {TypeRow{-1.9, -1}, TypeRow{true, 1}, TypeRow{1e20, 2147483647}}) {
        EXPECT_EQ(ReadCasingParametersJson(json::object(), {{"type", row.type}}).lens_type, row.read)
            << row.type.dump();
    }
    // Here the reader does raise: a string type is not replaced by a default as a string length
    // is, and a lens that is null is refused although a null body reads as defaults.
    EXPECT_THROW(ReadCasingParametersJson(json::object(), {{"type", "1"}}), json::type_error);
    EXPECT_THROW(ReadCasingParametersJson(json::object(), nullptr), json::type_error);
}

TEST(LotL6Reading, CasingWritersAreMetres) {
    // Only the type and the rotation are set; the sizes are the defaults of CasingParams itself,
    // in centimetres. The writers divide lengths by 100, so 80 is written as 0.8, while the type
    // and the rotation in degrees go out unscaled.
    CasingParams c;
    c.lens_type = 1;
    c.lens_rotation = 30.0;
    EXPECT_TRUE(
        ParityDifferences(
            WriteBodyParametersJson(c),
            {{"width", 0.8}, {"height", 0.4}, {"depth", 1.1}, {"lens_offset_x", 0.0}, {"lens_offset_y", 0.0}})
            .empty());
    const json lens = WriteLensParametersJson(c);
    // Checked on its own because JSON equality takes 1 and 1.0 as the same, so a type written as a
    // floating value could pass a comparison of values.
    EXPECT_TRUE(lens["type"].is_number_integer());
    EXPECT_TRUE(
        ParityDifferences(
            lens,
            {{"type", 1}, {"diameter", 0.1}, {"l1", 0.05}, {"l2", 0.2}, {"l3", 0.15}, {"rotation_deg", 30.0}})
            .empty());
}

TEST(LotL6Reading, GateParametersInTheContainer) {
    BaseContainer bc;
    WriteProjectionGateParameters(json::object(), bc);
    EXPECT_EQ(bc.GetFloat(kOpenBoxWidth), 100.0);
    EXPECT_EQ(bc.GetFloat(kOpenBoxHeight), 100.0);
    EXPECT_EQ(bc.GetFloat(kOpenBoxDepth), 100.0);
    // The fallback of -1.0 tells a stored zero from a missing entry, which a fallback of zero
    // would hide.
    EXPECT_EQ(bc.GetFloat(kOpenBoxOffsetRight, -1.0), 0.0);
    EXPECT_EQ(bc.GetFloat(kOpenBoxOffsetUp, -1.0), 0.0);
    EXPECT_TRUE(bc.GetBool(kOpenBoxShowSlide));
    EXPECT_EQ(bc.GetFloat(kOpenBoxCollarScale), 1.0);
    for (Int32 i = 0; i < 4; ++i) {
        // The four corners are written even with the collar off, as zero vectors. The odd fallback
        // Vector(7.0) below serves the same end as the -1.0 above.
        ASSERT_TRUE(bc.Contains(kOpenBoxCorner0 + i)) << i;
        EXPECT_EQ(bc.GetVector(kOpenBoxCorner0 + i, Vector(7.0)), Vector()) << i;
    }

    // Corners change axes as well as units: a corner [x, y, z] in metres is stored as (-100z,
    // 100x, 100y). So [1, 2, 3] becomes (-300, 100, 200), and [0.5, 0.25, 2] becomes (-200, 50,
    // 25). The three values differ in size, so two swapped axes would show.
    const json corners = {{1, 2, 3}, {0, 0, 1}, {-1, 0, 0}, {0.5, 0.25, 2}};
    BaseContainer collar;
    WriteProjectionGateParameters({{"width", 2},
                                   {"offset_right", 0.5},
                                   {"show_slide", false},
                                   {"collar", true},
                                   {"cone_corners", corners},
                                   {"collar_scale", 1.5}},
                                  collar);
    EXPECT_EQ(collar.GetFloat(kOpenBoxWidth), 200.0);
    EXPECT_EQ(collar.GetFloat(kOpenBoxOffsetRight), 50.0);
    // The fallback is true, so false can only be read if the entry was really written.
    EXPECT_FALSE(collar.GetBool(kOpenBoxShowSlide, true));
    EXPECT_EQ(collar.GetVector(kOpenBoxCorner0), Vector(-300.0, 100.0, 200.0));
    EXPECT_EQ(collar.GetVector(kOpenBoxCorner0 + 1), Vector(-100.0, 0.0, 0.0));
    EXPECT_EQ(collar.GetVector(kOpenBoxCorner0 + 3), Vector(-200.0, 50.0, 25.0));
    EXPECT_EQ(collar.GetFloat(kOpenBoxCollarScale), 1.5);

    // The corners are read only with the collar on.
    BaseContainer off;
    // The string would be refused if it were read as corners. No error and a zero corner show that
    // it was left alone.
    WriteProjectionGateParameters({{"cone_corners", "nonsense"}}, off);
    EXPECT_EQ(off.GetVector(kOpenBoxCorner0 + 2, Vector(7.0)), Vector());
}

TEST_F(LotL6Test, TubeFrameMesh) {
    // Without sizes the frame builds nothing.
    EXPECT_EQ(Call("BuildTubeFrameMesh", json::object()), nullptr);
    // The "_probe" member asks for single elements of the mesh beside the counts and bounds: one
    // face index in, one entry in "faces" out.
    const json frame = Call("BuildTubeFrameMesh", {{"width", 1.2},
                                                   {"height", 0.6},
                                                   {"depth", 1.4},
                                                   {"thickness", 0.04},
                                                   {"_probe", {{"geometry", {{"faces", {0}}}}}}});
    ASSERT_TRUE(frame.is_object()) << frame.dump();
    // A plain box has 8 vertices and 6 faces, so more of both shows that the thickness went into
    // the mesh and that the answer is not just the outer box.
    EXPECT_GT(frame["geometry"]["vertex_count"].get<int>(), 8);
    EXPECT_GT(frame["geometry"]["face_count"].get<int>(), 6);
    EXPECT_EQ(frame["geometry"]["faces"].size(), 1u);
    EXPECT_GT(frame["smooth_angle_deg"].get<double>(), 0.0);
    // The frame is centred: its bounds are symmetric in x and y.
    const json& bounds = frame["geometry"]["bounds"];
    // The first row of the bounds is the lowest corner and the second the highest, so in a centred
    // mesh they are each other's negatives in x and y.
    EXPECT_NEAR(bounds[0][0].get<double>(), -bounds[1][0].get<double>(), 1e-9);
    EXPECT_NEAR(bounds[0][1].get<double>(), -bounds[1][1].get<double>(), 1e-9) << bounds.dump();
    ExpectUserDocumentsKept("frame");
}

TEST_F(LotL6Test, ProjectionGate) {
    const json gate = Call("BuildProjectionGate",
                           {{"params", json::object()}, {"_probe", {{"geometry", {{"vertices", {0}}}}}}});
    // Indexing a const JSON object with a key it does not have is undefined, so the bounds are
    // asserted before they are read.
    ASSERT_TRUE(gate["geometry"].contains("bounds")) << gate.dump();
    EXPECT_GT(gate["geometry"]["face_count"].get<int>(), 0);
    EXPECT_EQ(gate["geometry"]["vertices"].size(), 1u);
    // The 100 cm gate, its slide face among its faces.
    const json& bounds = gate["geometry"]["bounds"];
    // Answers are in metres, so the default width of 100 cm has to span at least 1.0. A lower
    // limit is used because the mesh may reach past the opening; the 1e-9 allows for rounding.
    EXPECT_GE(bounds[1][0].get<double>() - bounds[0][0].get<double>(), 1.0 - 1e-9) << bounds.dump();
    // An index into the faces of this same mesh, valid from 0 up to one less than the face count.
    // The value -1 stands for no slide.
    const int slide = gate["slide_face"];
    EXPECT_GE(slide, 0);
    EXPECT_LT(slide, gate["geometry"]["face_count"].get<int>());
    // Without the slide there is no slide face.
    EXPECT_EQ(Call("BuildProjectionGate", {{"params", {{"show_slide", false}}}})["slide_face"], -1);
    ExpectUserDocumentsKept("gate");
}

TEST_F(LotL6Test, ProceduralLensMesh) {
    const json straight = Call("BuildProceduralLensMesh", {{"lens", {{"type", 0}}}});
    ASSERT_TRUE(straight.is_object());
    EXPECT_GT(straight["smooth_angle_deg"].get<double>(), 0.0);
    // The index where the glass faces begin. It lies above 0 and below the face count, so faces of
    // the housing come before it and at least one glass face follows.
    const int glass = straight["glass_first_face"];
    EXPECT_GT(glass, 0);
    EXPECT_LT(glass, straight["geometry"]["face_count"].get<int>());
    // A string diameter falls back to 10 cm; "type" 2.7 builds type 2.
    EXPECT_EQ(Call("BuildProceduralLensMesh", {{"lens", {{"type", 0}, {"diameter", "0.3"}}}}), straight);
    // 0.1 m is the default of 10 cm written out, so the whole answer has to equal both the one
    // with no diameter and the one with the ignored string.
    EXPECT_EQ(Call("BuildProceduralLensMesh", {{"lens", {{"type", 0}, {"diameter", 0.1}}}}), straight);
    const json folded = Call("BuildProceduralLensMesh", {{"lens", {{"type", 2}}}});
    EXPECT_EQ(Call("BuildProceduralLensMesh", {{"lens", {{"type", 2.7}}}}), folded);
    // Without this check the equality above would also hold if the type were ignored altogether.
    EXPECT_NE(folded["geometry"], straight["geometry"]);
    // The segment counts are the "Lens Generator"'s to limit.
    EXPECT_EQ(Call("BuildProceduralLensMesh", {{"segments", 1000000000}, {"lens", {{"type", 0}}}}),
              Call("BuildProceduralLensMesh", {{"segments", 256}, {"lens", {{"type", 0}}}}));
    // The two equal meshes above could also come from a segment count that is ignored. More
    // vertices at 48 than at the default show that it does reach the generator, and so that the
    // huge count was limited.
    EXPECT_GT(Call("BuildProceduralLensMesh",
                   {{"segments", 48}, {"lens", {{"type", 0}}}})["geometry"]["vertex_count"]
                  .get<int>(),
              straight["geometry"]["vertex_count"].get<int>());
    ExpectUserDocumentsKept("lens");
}

TEST_F(LotL6Test, SanitizedCasingDefaults) {
    // The defaults have to pass the clamp untouched; otherwise a casing stored without parameters
    // would change on its first clamping.
    const json answer = Call("SanitizeProceduralCasing", kEmptyCasing);
    EXPECT_TRUE(ParityDifferences(answer, {{"body",
                                            {{"width", 0.8},
                                             {"height", 0.4},
                                             {"depth", 1.1},
                                             {"lens_offset_x", 0.0},
                                             {"lens_offset_y", 0.0}}},
                                           {"lens",
                                            {{"type", 0},
                                             {"diameter", 0.1},
                                             {"l1", 0.05},
                                             {"l2", 0.2},
                                             {"l3", 0.15},
                                             {"rotation_deg", 0.0}}}})
                    .empty())
        << answer.dump();
    // The clamp applies: sizes, type, the diameter inside the front face, a folded rotation.
    const json clamped = Call("SanitizeProceduralCasing", {{"body", {{"width", 0.3}, {"height", 0.0}}},
                                                           {"lens", {{"type", 7}, {"rotation_deg", 370}}}});
    // The height 0.0 is raised to the smallest size, 0.01 m. The default diameter of 0.1 m does
    // not fit a face that low and comes out as 0.01 as well, although the input gives no diameter.
    // Type 7 goes down to 2, and 370 degrees to 370 - 360 = 10.
    EXPECT_TRUE(ParityDifferences(clamped["body"]["height"], 0.01).empty()) << clamped.dump();
    EXPECT_EQ(clamped["lens"]["type"], 2);
    EXPECT_TRUE(ParityDifferences(clamped["lens"]["diameter"], 0.01).empty()) << clamped.dump();
    EXPECT_TRUE(ParityDifferences(clamped["lens"]["rotation_deg"], 10.0).empty()) << clamped.dump();
}

TEST_F(LotL6Test, CasingFrameInTheLibraryOrientation) {
    struct Row {
        json body;
        json lens;
    };
    // One row for each lens type. The second moves the lens off centre and rolls it, and the third
    // turns it past half a circle, so offsets, roll and direction all take part in the comparison.
    const Row rows[] = {
        {json::object(), json::object()},
        {{{"lens_offset_x", 0.1}, {"lens_offset_y", -0.05}}, {{"type", 1}, {"rotation_deg", 30}}},
        {{{"width", 0.6}}, {{"type", 2}, {"l2", 0.3}, {"rotation_deg", 200}}},
    };
    for (const Row& row : rows) {
        const json answer = Call("ResolveProceduralCasingFrame", {{"body", row.body}, {"lens", row.lens}});
        const CasingParams c = ReadCasingParametersJson(row.body, row.lens);
        // The expected frame is computed by the shared library from the same parameters, not
        // written down as numbers. Its results go into the JSON unscaled, because the library
        // already uses the metres and the orientation of the answers.
        const common_ketra::CasingLensFrame library =
            common_ketra::ResolveCasingLensFrame(CasingBodySpec(c), CasingLensSpec(c));
        const json expected = {{"cx", library.cx},
                               {"cy", library.cy},
                               {"roll_rad", library.roll_rad},
                               {"l1_eff", library.l1_eff},
                               {"lens_exit", Vec(library.lens_exit)},
                               {"proj_dir", Vec(library.proj_dir)},
                               {"lens_origin", Vec(library.lens_origin)},
                               {"lens_axis_x", Vec(library.lens_axis_x)},
                               {"lens_axis_y", Vec(library.lens_axis_y)},
                               {"lens_axis_z", Vec(library.lens_axis_z)}};
        EXPECT_TRUE(ParityDifferences(answer, expected).empty()) << answer.dump() << "\n" << expected.dump();
    }
    // The default straight lens: its light leaves 5 cm in front of the body along +Z, while the host frame
    // record holds it with Z negated.
    const json answer = Call("ResolveProceduralCasingFrame", kEmptyCasing);
    // 0.05 m is the default l1 of 5 cm.
    EXPECT_TRUE(ParityDifferences(answer["lens_exit"], {0.0, 0.0, 0.05}).empty());
    EXPECT_TRUE(ParityDifferences(answer["proj_dir"], {0.0, 0.0, 1.0}).empty());
    const CasingFrame host = ResolveProceduralCasingFrame(CasingParams{});
    // The host's record is in centimetres and looks along -Z. Dividing -5.0 by 100 and changing
    // the sign gives the 0.05 of the answer, so the conversion belongs between the two and must be
    // applied once.
    EXPECT_DOUBLE_EQ(host.lens_exit.z, -5.0);
    EXPECT_EQ(host.projection_direction.z, -1.0);
}

TEST_F(LotL6Test, CustomProjectorClampsItsCasing) {
    // An in-range casing comes back as it was given.
    const json body = {
        {"width", 0.6}, {"height", 0.3}, {"depth", 0.9}, {"lens_offset_x", 0.05}, {"lens_offset_y", -0.02}};
    const json lens = {{"type", 1}, {"diameter", 0.08}, {"l1", 0.04},
                       {"l2", 0.1}, {"l3", 0.12},       {"rotation_deg", 30}};
    // These values are all within range, and the answer has to repeat them, so the trip from
    // metres to the generator's centimetres and back loses nothing that the comparison can see.
    const json kept = Call("ClampCustomCasingParameters", {{"body", body}, {"lens", lens}});
    EXPECT_TRUE(ParityDifferences(kept, {{"body", body}, {"lens", lens}}).empty()) << kept.dump();
    // A lens wider than the body's front face is narrowed to it and the offset pulled in.
    const json clamped = Call("ClampCustomCasingParameters",
                              {{"body", {{"lens_offset_x", 0.5}}}, {"lens", {{"diameter", 2.0}}}});
    // The default front face is 0.8 by 0.4 m, so its shorter side limits the 2.0 m diameter to
    // 0.4. The lens radius is then 0.2, which leaves 0.4 - 0.2 = 0.2 m of sideways room from the
    // centre, and the offset 0.5 is cut to that. The offset limit therefore depends on the
    // diameter after its own clamp.
    EXPECT_TRUE(ParityDifferences(clamped["lens"]["diameter"], 0.4).empty()) << clamped.dump();
    EXPECT_TRUE(ParityDifferences(clamped["body"]["lens_offset_x"], 0.2).empty()) << clamped.dump();
    ExpectUserDocumentsKept("clamp");
}

TEST_F(LotL6Test, ProceduralAssembly) {
    // The probe has one part for the body and one for the lens, because the assembly answers with
    // two separate meshes.
    const json answer = Call("BuildProceduralAssembly",
                             {{"body", json::object()},
                              {"lens", json::object()},
                              {"_probe", {{"body", {{"vertices", {0}}}}, {"lens", {{"faces", {0}}}}}}});
    // The mesh shift is exactly the negated lens exit of the frame.
    ASSERT_TRUE(answer.contains("frame")) << answer.dump();
    for (int i = 0; i < 3; ++i) {
        // Compared exactly, without a tolerance: changing the sign of a floating value does not
        // round, so any difference would mean that the shift was computed in some other way than
        // from the exit.
        EXPECT_EQ(answer["mesh_shift"][i].get<double>(), -answer["frame"]["lens_exit"][i].get<double>()) << i;
    }
    EXPECT_TRUE(ParityDifferences(answer["proj_dir"], {0.0, 0.0, 1.0}).empty());

    // The body lies behind its front face at the origin: 80 x 40 cm, 110 cm deep.
    ASSERT_TRUE(answer.contains("body")) << answer.dump();
    // Half of 0.8 and half of 0.4 lie on either side of the axis. The light leaves along +Z, so
    // the depth of 1.1 runs to the negative side.
    EXPECT_TRUE(ParityDifferences(answer["body"]["bounds"], {{-0.4, -0.2, -1.1}, {0.4, 0.2, 0.0}}).empty())
        << answer["body"]["bounds"].dump();
    EXPECT_EQ(answer["body"]["vertices"].size(), 1u);

    // The lens reaches from the front face to its exit.
    ASSERT_TRUE(answer.contains("lens")) << answer.dump();
    const json& lens = answer["lens"];
    // The exit point and direction must be the frame's own values, bit for bit, since the mesh
    // shift above is taken from the same exit.
    EXPECT_EQ(lens["exit_point"], answer["frame"]["lens_exit"]);
    EXPECT_EQ(lens["exit_dir"], answer["proj_dir"]);
    EXPECT_GE(lens["glass_first_face"].get<int>(), 0);
    EXPECT_EQ(lens["geometry"]["faces"].size(), 1u);
    const json& bounds = lens["geometry"]["bounds"];
    // The straight default lens fills z from 0, the front face, to 0.05, its l1. It meets the body
    // without a gap or an overlap.
    EXPECT_TRUE(ParityDifferences(bounds[0][2], 0.0).empty()) << bounds.dump();
    EXPECT_TRUE(ParityDifferences(bounds[1][2], 0.05).empty()) << bounds.dump();
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(bounds[0][axis].get<double>(), -bounds[1][axis].get<double>(), 1e-9) << bounds.dump();
        EXPECT_GE(bounds[1][axis].get<double>(), 0.05) << bounds.dump();  // at least the lens radius
    }
    ExpectUserDocumentsKept("assembly");
}

TEST_F(LotL6Test, TheGeneratorSideAnswersTheCatalogueModelNames) {
    // Null for both models is a valid input, unlike a missing key, and gives the default body
    // size.
    const json placement = Call("ResolveDbModelPlacement", {{"body", nullptr}, {"lens", nullptr}});
    EXPECT_TRUE(ParityDifferences(placement["body_size"], {0.8, 0.4, 1.1}).empty()) << placement.dump();
    // No "body_preset" is given here, only a fallback size, and the answer is that no body is to
    // be built.
    const json casing = Call("ResolveProceduralDbCasing", {{"fallback_body_size", {0.8, 0.4, 1.1}}});
    EXPECT_EQ(casing["build_body"], false);
}

TEST_F(LotL6Test, Refusals) {
    // Names come first: they must match exactly, so a shortened name, a lower-case first letter,
    // an empty name and an added "s" are all unknown. Then follow missing keys, values of the
    // wrong kind, short corner lists and a probe index past the mesh. The messages in square
    // brackets that begin with json.exception are the JSON library's own texts passed on
    // unchanged, so a change of its wording would show up here.
    const RefusedCall rows[] = {
        {"BuildTubeFrame", json::object(), "unknown function: BuildTubeFrame"},
        {"buildProjectionGate", {{"params", json::object()}}, "unknown function: buildProjectionGate"},
        {"", json::object(), "unknown function: "},
        {"ResolveDbModelPlacements", json::object(), "unknown function: ResolveDbModelPlacements"},
        {"BuildProjectionGate", json::object(), "[json.exception.out_of_range.403] key 'params' not found"},
        {"BuildProceduralLensMesh", json::object(), "[json.exception.out_of_range.403] key 'lens' not found"},
        {"BuildProceduralLensMesh",
         {{"lens", json::object()}},
         "[json.exception.out_of_range.403] key 'type' not found"},
        {"BuildProceduralLensMesh",
         {{"segments", "24"}, {"lens", {{"type", 0}}}},
         "[json.exception.type_error.302] type must be number, but is string"},
        {"SanitizeProceduralCasing",
         {{"body", json::object()}, {"lens", nullptr}},
         "[json.exception.type_error.306] cannot use value() with null"},
        {"SanitizeProceduralCasing",
         {{"lens", json::object()}},
         "[json.exception.out_of_range.403] key 'body' not found"},
        {"BuildProjectionGate",
         {{"params", {{"show_slide", 1}}}},
         "[json.exception.type_error.302] type must be boolean, but is number"},
        {"BuildProjectionGate",
         {{"params", {{"collar", true}, {"cone_corners", {{0, 0, 1}, {1, 2}}}}}},
         "[x, y, z] expected, got [1,2]"},
        {"BuildProjectionGate",
         {{"params", {{"collar", true}, {"cone_corners", {{0, 0, 1}}}}}},
         "[json.exception.out_of_range.401] array index 1 is out of range"},
        {"BuildProjectionGate",
         {{"params", json::object()}, {"_probe", {{"geometry", {{"faces", {999}}}}}}},
         "probe face out of range"},
        {"ResolveDbModelPlacement",
         {{"body", nullptr}},
         "[json.exception.out_of_range.403] key 'lens' not found"},
    };
    for (const RefusedCall& row : rows) {
        EXPECT_EQ(ErrorOf(row.function, row.input), row.error) << row.function << " " << row.input.dump();
        // Checked after each refusal, because errors arise at different stages. An unknown name
        // fails before anything is built, but a probe face can be found out of range only once the
        // gate has its mesh, and then the scratch objects have to go as well.
        ExpectUserDocumentsKept(row.function);
    }
}

TEST_F(LotL6Test, FailedAllocationsLeaveNothingBehind) {
    // Each error names the object whose allocation fails first. Empty input is enough for the
    // frame: although it would build no mesh without sizes, the frame object is allocated before
    // that matters.
    const RefusedCall rows[] = {
        {"BuildTubeFrameMesh", json::object(), "no Frame"},
        {"BuildProjectionGate", {{"params", json::object()}}, "no OpenBox"},
        {"BuildProceduralLensMesh", {{"lens", {{"type", 0}}}}, "no Lens Generator"},
        {"ClampCustomCasingParameters", kEmptyCasing, "no projector generator"},
        {"BuildProceduralAssembly", kEmptyCasing, "no projector generator"},
        {"ResolveDbModelPlacement", {{"body", nullptr}, {"lens", nullptr}}, "no null object"},
    };
    for (const RefusedCall& row : rows) {
        FailNextObjectAllocations(1);
        EXPECT_EQ(ErrorOf(row.function, row.input), row.error) << row.function;
        // Clears the failure in case the call ended without using it up, so it cannot hit the
        // document check that follows.
        FailNextObjectAllocations(0);
        ExpectUserDocumentsKept(row.function);
        FailNextDocumentAllocations(1);
        // The message is kept in a variable so that the counter is cleared before anything is
        // checked.
        const std::string document_error = ErrorOf(row.function, row.input);
        FailNextDocumentAllocations(0);
        // For this function the message of a failed document allocation is left open; that the
        // user's documents are kept is still checked below.
        if (row.function != "ResolveDbModelPlacement") {
            EXPECT_EQ(document_error, "no scratch document");
        }
        ExpectUserDocumentsKept(row.function);
    }
    // The gate's input is read before any object is made.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("BuildProjectionGate", json::object()),
              "[json.exception.out_of_range.403] key 'params' not found");
    // The failure armed above is still pending, and this allocation uses it up. Had the refused
    // call made an object first, the failure would have been spent there and this pointer would
    // not be null.
    BaseObject* next = BaseObject::Alloc(kNullObjectType);
    EXPECT_EQ(next, nullptr);
    // The expectation above does not stop the test, so an object that was allocated after all is
    // released here.
    BaseObject::Free(next);
}

TEST_F(LotL6Test, ScratchDocumentsStayOutOfTheHostsList) {
    // Also when the host has no document open at all.
    ResetDocuments();
    // ExpectUserDocumentsKept does not apply from here on, as it expects one document; the count
    // of zero takes its place.
    ASSERT_EQ(GetDocumentCount(), 0);
    for (const char* function : {"ClampCustomCasingParameters", "BuildProceduralAssembly"}) {
        Call(function, kEmptyCasing);
        EXPECT_EQ(GetDocumentCount(), 0) << function;
    }
    Call("BuildProjectionGate", {{"params", json::object()}});
    EXPECT_EQ(GetDocumentCount(), 0);
}

// Mutated cases files of the lot through the runner: every run ends in a report or an error, and the
// user's documents stay as they were.
TEST_F(LotL6Test, MutatedCasesEndInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    // Keys and function names from the lot's inputs. Each token carries its JSON quotes, so it
    // forms a complete string wherever it is put into a text.
    const std::vector<std::string> tokens = text_mutations::JsonTokens({"\"_probe\"",
                                                                        "\"geometry\"",
                                                                        "\"vertices\"",
                                                                        "\"faces\"",
                                                                        "\"uvs\"",
                                                                        "\"lens\"",
                                                                        "\"body\"",
                                                                        "\"type\"",
                                                                        "\"params\"",
                                                                        "\"collar\"",
                                                                        "\"cone_corners\"",
                                                                        "\"segments\"",
                                                                        "\"procedural\"",
                                                                        "\"kind\"",
                                                                        "\"box_origin\"",
                                                                        "\"position\"",
                                                                        "\"fallback_body_size\"",
                                                                        "\"BuildProjectionGate\"",
                                                                        "\"BuildProceduralLensMesh\"",
                                                                        "\"ResolveDbModelPlacement\"",
                                                                        "\"BuildProceduralAssembly\""});
    // Well-formed case files to start from. Between them they reach the gate with its collar and
    // probes, a bent lens with few segments, the two functions for catalogue models and the
    // assembly, so the mutations start close to each of these paths.
    const std::vector<std::string> seeds = {
        R"({"cases": [{"function": "BuildProjectionGate", "input": {"params": {"collar": true, "cone_corners":
            [[-0.6, 0.4, 2], [0.6, 0.4, 2], [0.6, -0.4, 2], [-0.6, -0.4, 2]]}, "_probe": {"geometry":
            {"vertices": [0, 3], "faces": [1], "uvs": [2]}}}}, {"function": "BuildProceduralLensMesh", "input":
            {"segments": 12, "bend_segments": 2, "lens": {"type": 1, "l2": 0.3}}}]})",
        R"({"cases": [{"function": "ResolveDbModelPlacement", "input": {"body": {"vertices": [[0, 0, 0],
            [1, 0, 0], [1, 1, 1]], "faces": [[0, 1, 2]]}, "lens": {"procedural": true, "kind": "lens", "lens":
            {"type": 2, "diameter": 0.1, "l1": 0.05, "l2": 0.2, "l3": 0.15}}}}, {"function":
            "ResolveProceduralDbCasing", "input": {"body_preset": {"width": 0.8, "height": 0.4, "depth": 1.1,
            "lens_offset_x": 0, "lens_offset_y": 0}, "has_lens_mesh": true, "lens_mesh_bounds": [[0, 0, 0],
            [1, 1, 1]], "fallback_body_size": [0.8, 0.4, 1.1]}}]})",
        R"({"cases": [{"function": "BuildProceduralAssembly", "input": {"body": {"width": 0.5}, "lens":
            {"type": 2}, "_probe": {"body": {"vertices": [1]}, "lens": {"faces": [0]}}}}]})",
    };
    // A fixed seed, and a generator whose sequence the C++ standard defines, so the random numbers
    // are the same in each run.
    std::mt19937 rng(1906);
    for (int i = 0; i < 90; ++i) {
        // The three seed texts take turns, 30 runs each. The generator carries on from one run to
        // the next, so a single text cannot be made again from its index alone; that is why the
        // text itself is the failure message.
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng);
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, "L6", ParityLots(), folder.path()), "") << text;
        ExpectUserDocumentsKept(text);
    }
}

}  // namespace
}  // namespace cinema
