// The trees a projector builds: the catalogue build with and without a resolved model, the custom-casing
// build, the stack units of a rig (active and inactive) and the parts a switched-off lens leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "host/polygon_object.h"
#include "host/tags.h"
#include "materials_fixture.h"
#include "preferences_scope.h"
#include "projector/assembly/custom_casing_build.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/hierarchy_build.h"
#include "projector/assembly/materials.h"
#include "projector/object/settle.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "registration.h"

namespace cinema {
namespace {

using testing::PreferencesScope;

// Used to turn the expected angle limit of 80 degrees into radians.
constexpr double kPi = 3.14159265358979323846;

// "name type" per object, children indented by two spaces.
void DumpTree(const BaseObject* object, int depth, std::ostringstream& out) {
    // Walks the siblings in a loop and the children by recursion, so the text lists objects in
    // tree order. A null object ends both.
    for (; object; object = object->GetNext()) {
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << object->GetName().Utf8() << ' '
            << object->GetType() << '\n';
        DumpTree(object->GetDown(), depth + 1, out);
    }
}

// Comparing a whole tree as text pins names, types, order and depth at once, and a failure prints
// both trees.
std::string Dump(const BaseObject* root) {
    std::ostringstream out;
    DumpTree(root, 0, out);
    return out.str();
}

// Looks at direct children only and returns the first one with that name. A null parent gives
// null, so a missing branch shows up as a missing child.
BaseObject* Child(const BaseObject* parent, const std::string& name) {
    for (BaseObject* c = parent ? parent->GetDown() : nullptr; c; c = c->GetNext()) {
        if (c->GetName().Utf8() == name) return c;
    }
    return nullptr;
}

// An absolute tolerance per axis, which suits the centimetre sizes used here.
void ExpectNear(const Vector& actual, const Vector& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The builders return a tree that belongs to the caller; it is not in the document, so the test
// has to free it.
struct RootDeleter {
    void operator()(BaseObject* object) const { BaseObject::Free(object); }
};
using Root = std::unique_ptr<BaseObject, RootDeleter>;

class HierarchyBuildTest : public testing::MaterialsTest {
protected:
    void SetUp() override {
        // The base class must run first, because the document used below comes from it.
        MaterialsTest::SetUp();
        prefs_ =
            std::make_unique<PreferencesScope>(std::initializer_list<std::pair<Int32, Float>>{{1050, 0.0}});
        // The open box and the frame are object types of their own, and a tree can only contain
        // them once they are registered.
        ASSERT_TRUE(RegisterOpenBoxObject());
        ASSERT_TRUE(RegisterFrameObject());
        projector_ = BaseObject::Alloc(kNullObjectType);
        // The name matters: the projector's own lens material is called after it, as in
        // "LensOn_P1".
        projector_->SetName(String("P1"));
        // The projector joins the document and is not freed by this class. The builders look up
        // and create materials in that document.
        document_->InsertObject(projector_, nullptr);
    }
    void TearDown() override {
        // Ends the preference override before the base class clears up, in the reverse order of
        // the setup.
        prefs_.reset();
        MaterialsTest::TearDown();
    }
    // Gives the live settings, not a copy, so a value set between two builds takes effect in the
    // second.
    BaseContainer& bc() { return *projector_->GetDataInstance(); }

    // A rig of `units` x `cross` custom machines stacked in a custom frame.
    void MakeRig(Int32 units, Int32 cross) {
        bc().SetBool(kStackEnabled, true);
        bc().SetInt32(kStackUnits, units);
        bc().SetInt32(kStackUnitsCross, cross);
        // The same frame choice as in the custom casing test, so active rigs also get a chassis.
        bc().SetInt32(kFrameChoice, 1);
        bc().SetInt32(kCustomMatrixWidth, 1920);
        bc().SetInt32(kCustomMatrixHeight, 1080);
        for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight}) {
            bc().SetFloat(id, 1.0);
        }
        bc().SetFloat(kProjectorScreenWidth, 200.0);
        bc().SetFloat(kProjectorThrowRatio, 1.5);
    }

    BaseObject* projector_ = nullptr;
    // Held by pointer so that its lifetime follows SetUp and TearDown instead of the fixture's
    // construction.
    std::unique_ptr<PreferencesScope> prefs_;
};

TEST_F(HierarchyBuildTest, NoModelBuildsABoxBodyAndALensGenerator) {
    bc().SetBool(kRowLamp, false);
    // The outputs start with values the build would not produce, so an output left unwritten would
    // be noticed.
    Vector direction(1, 2, 3);
    Vector pivot(9, 9, 9);
    bool pivotValid = false;
    // A null record means that no model was resolved.
    Root root(BuildProjectorBody(projector_, nullptr, &direction, &pivot, &pivotValid));
    ASSERT_NE(root, nullptr);
    // The lamp is off, yet the projection is still built; the lamp only changes what the lens
    // wears.
    EXPECT_EQ(Dump(root.get()),
              "BoxOrigin 5140\n"
              "  Projection 1067570\n"
              "  Lens 1068748\n"
              "  Body 5100\n");
    const BaseContainer& rootData = *root->GetDataInstance();
    EXPECT_EQ(rootData.GetInt32(1000), 14);
    EXPECT_EQ(rootData.GetFloat(1001), 10.0);
    EXPECT_EQ(rootData.GetInt32(1003), 1);
    const BaseObject* lens = Child(root.get(), "Lens");
    const BaseContainer& lensData = *lens->GetDataInstance();
    EXPECT_EQ(lensData.GetInt32(kLensGenType), 0);
    EXPECT_EQ(lensData.GetFloat(kLensGenDiameter), 10.0);
    // The lens lengths are tiny but not zero.
    for (const Int32 id : {kLensGenL1, kLensGenL2, kLensGenL3}) EXPECT_EQ(lensData.GetFloat(id), 0.001);
    const BaseObject* body = Child(root.get(), "Body");
    ExpectNear(body->GetRelPos(), Vector());
    ExpectNear(body->GetRad(), Vector(40, 20, 55));
    // The half sizes 40, 20 and 55 with the centre at z = 55 put the front face at z = 0 and the
    // back at 110. The pivot is the middle of the underside: 20 below the centre, at the same
    // depth. The lens looks along -z, away from the body.
    ExpectNear(body->GetMp(), Vector(0, 0, 55));
    ExpectNear(pivot, Vector(0, -20, 55));
    EXPECT_TRUE(pivotValid);
    ExpectNear(direction, Vector(0, 0, -1));
}

TEST_F(HierarchyBuildTest, ACatalogueMeshWearsItsMaterialsAndZones) {
    // Filled by hand, so the mesh path is tested without a catalogue on disk.
    ResolvedProjector record;
    record.from_database = true;
    record.mesh_shift_valid = true;
    record.mesh_shift = Vector(1, 2, 3);
    record.body_mesh_valid = true;
    record.body_mesh.points = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)};
    // The second polygon repeats its last index, which is how the host writes a triangle.
    record.body_mesh.polygons = {HostPolygon{0, 1, 2, 3}, HostPolygon{0, 1, 2, 2}};
    record.body_mesh.uvs = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    record.body_pbr_material = 1;
    record.body_material_slots = {{0, "Rim", 2, 0, {1}}};
    bc().SetBool(kRowLamp, false);
    bc().SetInt32(kProjectorModel, 1);
    // All three outputs may be null when the caller does not need them.
    Root root(BuildProjectorBody(projector_, &record, nullptr, nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    const BaseObject* body = Child(root.get(), "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), kPolygonObjectType);
    // The mesh shift becomes the position of the body; the points stay as they are.
    ExpectNear(body->GetRelPos(), Vector(1, 2, 3));
    const std::vector<BaseTag*>& tags = body->GetTags();
    // The order counts. The material of the whole body comes first and the zone's last, because in
    // the host a later texture tag covers an earlier one. The zone has two tags: the one named
    // after its index and its texture.
    ASSERT_EQ(tags.size(), 5u);
    auto* whole = dynamic_cast<TextureTag*>(tags[0]);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetMaterial(document_)->GetName().Utf8(), "Body");
    EXPECT_EQ(tags[1]->GetType(), kPhongTagType);
    EXPECT_TRUE(tags[1]->GetDataInstance()->GetBool(kPhongAngleLimit));
    EXPECT_NEAR(tags[1]->GetDataInstance()->GetFloat(kPhongAngle), 80.0 * kPi / 180.0, 1e-12);
    EXPECT_EQ(tags[2]->GetType(), kUvwTagType);
    EXPECT_EQ(tags[3]->GetName().Utf8(), "MaterialZone 0");
    EXPECT_EQ(dynamic_cast<TextureTag*>(tags[4])->GetMaterial(document_)->GetName().Utf8(), "Plain");
}

TEST_F(HierarchyBuildTest, ALensSwitchedOffLeavesNoLensLightOrGate) {
    // The lens is left out when it is not locked on and the cover text is "0".
    bc().SetBool(kProjectorLensLock, false);
    bc().SetString(kProjectorLensCover, String("0"));
    Root root(BuildProjectorBody(projector_, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    // Without a lens there is also no projection, since no light could leave the body.
    EXPECT_EQ(Dump(root.get()),
              "BoxOrigin 5140\n"
              "  Body 5100\n");
    // An empty cover text counts as mounted.
    bc().SetString(kProjectorLensCover, String(""));
    // Only the cover text has changed and the lens lock is still off, so the text alone brings the
    // lens back.
    Root mounted(BuildProjectorBody(projector_, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(Child(mounted.get(), "Lens"), nullptr);
}

TEST_F(HierarchyBuildTest, TheOlderFrameFlagBuildsTheCustomFrame) {
    // The older flag is enough by itself; no frame choice is set in this test.
    bc().SetBool(kLegacyCustomFrame, true);
    Root root(BuildProjectorBody(projector_, nullptr, nullptr, nullptr, nullptr));
    const BaseObject* chassis = Child(root.get(), "Chassis (Custom)");
    ASSERT_NE(chassis, nullptr);
    EXPECT_EQ(chassis->GetType(), kFrameObjectId);
    // The chassis comes last, behind the body.
    EXPECT_EQ(root->GetDownLast(), chassis);
    const BaseContainer& data = *chassis->GetDataInstance();
    // The frame is 1.2 times the box body on each axis: 80, 40 and 110 become 96, 48 and 132. It
    // sits at z = 55, the centre of the body.
    EXPECT_DOUBLE_EQ(data.GetFloat(kFrameWidth), 96.0);
    EXPECT_DOUBLE_EQ(data.GetFloat(kFrameHeight), 48.0);
    EXPECT_DOUBLE_EQ(data.GetFloat(kFrameDepth), 132.0);
    EXPECT_DOUBLE_EQ(data.GetFloat(kFrameTubeDiameter), 3.0);
    ExpectNear(chassis->GetRelPos(), Vector(0, 0, 55));
}

TEST_F(HierarchyBuildTest, AFreshCustomCasing) {
    bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetInt32(kFrameChoice, 1);
    bc().SetBool(kRowLamp, false);
    Vector direction;
    Vector pivot(9, 9, 9);
    // Starts as true, the opposite of the other box test, because a custom casing has to report
    // that it has no pivot.
    bool pivotValid = true;
    Root root(BuildProjectorBody(projector_, nullptr, &direction, &pivot, &pivotValid));
    ASSERT_NE(root, nullptr);
    // The open box has the type of the catalogue build's projection but another name, and here the
    // body comes last, behind chassis and lens.
    EXPECT_EQ(Dump(root.get()),
              "BoxOrigin 5140\n"
              "  Custom_OpenBox 1067570\n"
              "  Chassis (Custom) 1067521\n"
              "  Lens 1068748\n"
              "  Body (Custom) 5100\n");
    EXPECT_FALSE(pivotValid);
    // The pivot is also cleared, so a caller does not keep the old 9, 9, 9.
    ExpectNear(pivot, Vector());
    ExpectNear(direction, Vector(0, 0, -1));
    const BaseObject* lens = Child(root.get(), "Lens");
    const BaseContainer& lensData = *lens->GetDataInstance();
    EXPECT_EQ(lensData.GetInt32(kLensGenType), 0);
    EXPECT_EQ(lensData.GetFloat(kLensGenDiameter), 10.0);
    EXPECT_EQ(lensData.GetFloat(kLensGenL1), 5.0);
    EXPECT_EQ(lensData.GetFloat(kLensGenL2), 20.0);
    EXPECT_EQ(lensData.GetFloat(kLensGenL3), 15.0);
    // The lens exit (the tube's 5 cm in front of the face) lies at the root's origin.
    ExpectNear(lens->GetRelPos(), Vector(0, 0, 5));
    const BaseObject* body = Child(root.get(), "Body (Custom)");
    // The face of the body lies 5 behind the origin, which leaves room for the front part of the
    // lens. The half sizes equal those of the box body.
    ExpectNear(body->GetRelPos(), Vector(0, 0, 5));
    ExpectNear(body->GetRad(), Vector(40, 20, 55));
    // Nothing stored yet: the current casing counts as settled and wears its material.
    auto* tag = dynamic_cast<TextureTag*>(body->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    // Read from the same settings as the build, so the expected material name follows the defaults
    // instead of repeating them.
    const CasingMaterialSpec current = ReadCustomCasing(bc());
    EXPECT_EQ(tag->GetMaterial(document_)->GetName().Utf8(),
              CustomCasingMaterialName(current, current.colour).Utf8());
}

TEST_F(HierarchyBuildTest, TheSettledCasingDecidesTheBodyMaterial) {
    bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetVector(kProjectorCasingColour, Vector(0.2, 0.1, 0.0));
    // A stored casing unlike the current one: the lifted colour, no texture.
    bc().SetBool(kCasingSettled, true);
    // A width of 50 differs from the current casing, so the stored one counts as out of date.
    bc().SetVector(kCasingSettledBody, Vector(50, 40, 110));
    bc().SetVector(kCasingSettledLens, Vector(0, 0, 10));
    Root stale(BuildCustomProjectorBody(projector_, nullptr));
    const BaseObject* body = Child(stale.get(), "Body (Custom)");
    // With no texture tag, the display colour is what shows, so it must be switched on and set.
    EXPECT_EQ(body->GetTag(kTextureTagType), nullptr);
    EXPECT_EQ(body->GetDataInstance()->GetInt32(kObjectDisplayColourMode), kDisplayColourOn);
    ExpectNear(body->GetDataInstance()->GetVector(kObjectDisplayColour), LiftedChassisColour(bc()));
    // Once the stored casing is the current one, its material is worn.
    const CasingMaterialSpec current = ReadCustomCasing(bc());
    // The casing is stored in vectors: the first holds width, height and depth, the second the two
    // lens offsets and the diameter. Size, lens and colour are all brought up to date here before
    // the next build.
    bc().SetVector(kCasingSettledBody, Vector(current.width, current.height, current.depth));
    bc().SetVector(kCasingSettledLens,
                   Vector(current.lens_offset_x, current.lens_offset_y, current.lens_diameter));
    bc().SetVector(kCasingSettledColour, current.colour);
    // A new tree is needed, since the first one was built from the old settings and does not
    // follow them.
    Root settled(BuildCustomProjectorBody(projector_, nullptr));
    auto* tag = dynamic_cast<TextureTag*>(Child(settled.get(), "Body (Custom)")->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetMaterial(document_)->GetName().Utf8(),
              CustomCasingMaterialName(current, current.colour).Utf8());
}

TEST_F(HierarchyBuildTest, TheCustomLensGlassFollowsTheLamp) {
    bc().SetInt32(kProjectorKind, kCustomProjector);
    // Builds a new tree per call, so it sees the lamp and the materials of that moment. The name
    // is returned as a string of its own because the tree is freed when the call ends.
    const auto glassOf = [this]() {
        Root root(BuildCustomProjectorBody(projector_, nullptr));
        const BaseObject* lens = Child(root.get(), "Lens");
        for (BaseTag* tag : lens->GetTags()) {
            auto* texture = dynamic_cast<TextureTag*>(tag);
            // The lens has several texture tags that differ by their restriction; only the one
            // limited to "Glass" matters here.
            if (texture && texture->GetDataInstance()->GetString(kTextureTagRestriction).Utf8() == "Glass") {
                return texture->GetMaterial(document_)->GetName().Utf8();
            }
        }
        // No glass tag gives an empty name, which matches none of the expected ones.
        return std::string();
    };
    // Lit: the catalogue's "LensOn", or the projector's own lens-on material once it exists.
    EXPECT_EQ(glassOf(), "LensOn");
    // Called for its effect of creating the projector's own material in the document; the next
    // build then prefers it.
    LensOnMaterial(projector_, document_, 8);
    EXPECT_EQ(glassOf(), "LensOn_P1");
    bc().SetBool(kRowLamp, false);
    // With the lamp off, the projector's own lit material is passed over although it still exists.
    EXPECT_EQ(glassOf(), "LensOff");
}

TEST_F(HierarchyBuildTest, ReadBodyBoxFallsBackToTheCurrentCasing) {
    bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetFloat(kCustomBodyWidth, 60.0);
    bc().SetBool(kCasingSettled, true);
    // One side of 0 makes the whole stored box unusable, so the width is the current 60 and not
    // the stored 50.
    bc().SetVector(kCasingSettledBody, Vector(50, 0, 110));
    EXPECT_EQ(ReadBodyBox(bc()).width, 60.0);
    bc().SetVector(kCasingSettledBody, Vector(50, 30, 110));
    bc().SetVector(kCasingSettledLens, Vector(1, 2, 8));
    const CasingMaterialSpec stored = ReadBodyBox(bc());
    EXPECT_EQ(stored.width, 50.0);
    // The diameter is the third component of the stored lens vector.
    EXPECT_EQ(stored.lens_diameter, 8.0);
    // Size and lens come from the stored casing, but no colour has been stored in this test, and
    // white is what comes back.
    EXPECT_TRUE(stored.branded);
    ExpectNear(stored.colour, Vector(1, 1, 1));
}

// One rig and the tree expected for it. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct RigCase {
    const char* name;
    bool custom;
    Int32 units;
    Int32 cross;
    bool active;
    const char* tree;
};

// Adds the table of rigs to the fixture, so each row starts with a fresh document and projector.
class StackRigTest : public HierarchyBuildTest, public ::testing::WithParamInterface<RigCase> {};

TEST_P(StackRigTest, BuildsOneNullPerUnit) {
    const RigCase& c = GetParam();
    MakeRig(c.units, c.cross);
    // Set after the rig, which does not touch the kind of projector.
    if (c.custom) bc().SetInt32(kProjectorKind, kCustomProjector);
    bc().SetBool(kRowLamp, false);
    bc().SetBool(kRowActive, c.active);
    // Asks for one shared projection, which then hangs directly below the root instead of inside
    // the units.
    bc().SetBool(kStackGatePerUnit, false);
    Root root(BuildProjectorBody(projector_, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Dump(root.get()), c.tree);
    for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
        // Skips the projection, lens, body and chassis that may also sit below the root. For a rig
        // of one by one no unit is left, and the tree text is the whole check.
        if (unit->GetType() != kNullObjectType) continue;
        const std::string name = unit->GetName().Utf8();
        EXPECT_EQ(unit->GetDataInstance()->GetInt32(1000), 14);
        // The name carries row and column, and the same numbers are stored in the unit. Two rows
        // by one column give 0.0 and 1.0; one row by two columns gives 0.0 and 0.1.
        EXPECT_EQ(name, "Stack Unit " + std::to_string(unit->GetDataInstance()->GetInt32(kStackUnitRow)) +
                            "." + std::to_string(unit->GetDataInstance()->GetInt32(kStackUnitColumn)));
    }
}

// An active rig has body, lens and chassis below its units. An inactive one keeps the units but
// leaves them empty, for a custom casing as well. One by one is not a stack: it gets the normal
// tree when active and a bare root when inactive.
INSTANTIATE_TEST_SUITE_P(
    Rigs, StackRigTest,
    ::testing::Values(RigCase{"TwoByOneActive", false, 2, 1, true,
                              "BoxOrigin 5140\n"
                              "  Projection 1067570\n"
                              "  Stack Unit 0.0 5140\n"
                              "    Stack Body 0.0 5100\n"
                              "    Stack Lens 0.0 1068748\n"
                              "    Stack Chassis 0.0 1067521\n"
                              "  Stack Unit 1.0 5140\n"
                              "    Stack Body 1.0 5100\n"
                              "    Stack Lens 1.0 1068748\n"
                              "    Stack Chassis 1.0 1067521\n"},
                      RigCase{"OneByTwoActive", false, 1, 2, true,
                              "BoxOrigin 5140\n"
                              "  Projection 1067570\n"
                              "  Stack Unit 0.0 5140\n"
                              "    Stack Body 0.0 5100\n"
                              "    Stack Lens 0.0 1068748\n"
                              "    Stack Chassis 0.0 1067521\n"
                              "  Stack Unit 0.1 5140\n"
                              "    Stack Body 0.1 5100\n"
                              "    Stack Lens 0.1 1068748\n"
                              "    Stack Chassis 0.1 1067521\n"},
                      RigCase{"TwoByOneInactive", false, 2, 1, false,
                              "BoxOrigin 5140\n"
                              "  Stack Unit 0.0 5140\n"
                              "  Stack Unit 1.0 5140\n"},
                      RigCase{"CustomTwoByOneInactive", true, 2, 1, false,
                              "BoxOrigin 5140\n"
                              "  Stack Unit 0.0 5140\n"
                              "  Stack Unit 1.0 5140\n"},
                      RigCase{"OneByOneIsNotStacked", false, 1, 1, true,
                              "BoxOrigin 5140\n"
                              "  Projection 1067570\n"
                              "  Lens 1068748\n"
                              "  Body 5100\n"
                              "  Chassis (Custom) 1067521\n"},
                      RigCase{"OneByOneInactive", false, 1, 1, false, "BoxOrigin 5140\n"}),
    [](const ::testing::TestParamInfo<RigCase>& info) { return std::string(info.param.name); });

TEST_F(HierarchyBuildTest, APerUnitGateTakesEachUnitsShift) {
    // The setting for a gate per unit is left alone, so this is what a rig does by default.
    MakeRig(2, 1);
    bc().SetBool(kRowLamp, false);
    Root root(BuildProjectorBody(projector_, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    // The shared projection must be gone, or the rig would show it in addition to those of the
    // units.
    EXPECT_EQ(Child(root.get(), "Projection"), nullptr);
    for (const char* name : {"Stack Unit 0.0", "Stack Unit 1.0"}) {
        const BaseObject* unit = Child(root.get(), name);
        ASSERT_NE(unit, nullptr);
        // The projection is the first child, ahead of the body, lens and chassis of its unit.
        EXPECT_EQ(unit->GetDown()->GetName().Utf8(), "Projection") << name;
    }
}

}  // namespace
}  // namespace cinema
