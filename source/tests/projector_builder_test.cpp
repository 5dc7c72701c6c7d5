// The "Projector Builder": its defaults, its live casing, its description and the preset saves.
#include "projector/assembly/projector_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <thread>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/description.h"
#include "host/dialogs.h"
#include "host/events.h"
#include "host/file_io.h"
#include "host/polygon_object.h"
#include "materials_fixture.h"
#include "model/procedural_preset.h"
#include "projector/assembly/casing_material.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/materials.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

// Drives a Projector Builder object through the host API: builds its casing, reads its description
// and saves its presets to disk. The fixture puts one new builder in the document and points its
// save folder at a scratch folder. Tests change the builder's container, then trigger work by a
// message, by BuildCache or by SaveBuilderPreset. They judge the result by the generated objects,
// the status strings, the recorded dialogs and the files, which Preset reads back. Dialog answers
// and forced failures are set through free functions outside the fixture, so each must be armed
// before the call it is meant for.
class ProjectorBuilderTest : public testing::MaterialsTest {
protected:
    // The base set-up runs first because the builder is inserted into document_. Registration has
    // to succeed before Alloc can make the builder by its id, and a failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        MaterialsTest::SetUp();
        ASSERT_TRUE(RegisterProjectorBuilderObject());
        ClearShownDialogs();
        builder_ = BaseObject::Alloc(kProjectorBuilderObjectId);
        ASSERT_NE(builder_, nullptr);
        document_->InsertObject(builder_, nullptr);
        Data().SetFilename(kBuilderSaveFolder, Filename::FromPath(folder_.path()));
    }
    // Dialogs, scripted answers and failure counters live outside the fixture, so anything left
    // over would reach the next test. The polygon allocation counter is not among them: a test
    // that arms it resets it itself.
    void TearDown() override {
        ClearShownDialogs();
        ScriptDialogAnswers({});
        FailNextFileOpens(0);
        FailNextBitmapAllocations(0);
        MaterialsTest::TearDown();
    }
    BaseContainer& Data() { return *builder_->GetDataInstance(); }
    // True picks the lens status, false the projector status, the same meaning the flag has in
    // SaveBuilderPreset.
    std::string Status(bool lens) {
        return Data().GetString(lens ? kBuilderLensStatus : kBuilderProjectorStatus).Utf8();
    }
    // Gives the text of the newest dialog since the last ClearShownDialogs, or an empty string
    // when none was shown. Tests compare with "" to prove that a save asked and reported nothing.
    std::string LastDialog() const {
        const auto shown = ShownDialogs();
        return shown.empty() ? std::string() : shown.back().text;
    }
    std::string Path(const char* name) const { return (folder_.path() / name).string(); }
    // Opened in binary so that the text is compared as it was written. A file that cannot be
    // opened gives an empty string, not an error.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A parse failure is recorded with the file name but does not stop the test, so the checks
    // that follow may then run on a default preset.
    common_ketra::ProceduralPreset Preset(const char* name) const {
        common_ketra::ProceduralPreset preset;
        EXPECT_TRUE(common_ketra::ParseProceduralPreset(Read(Path(name)), preset)) << name;
        return preset;
    }

    common_ketra::testing::ScratchFolder folder_;
    BaseObject* builder_ = nullptr;
};

TEST_F(ProjectorBuilderTest, ANewBuilderShowsTheDefaultCasingWithTheLensTipAtItsOrigin) {
    const BaseContainer& bc = Data();
    EXPECT_EQ(bc.GetString(kBuilderProjectorName).Utf8(), "Custom Projector");
    EXPECT_EQ(bc.GetString(kBuilderLensName).Utf8(), "Custom Lens");
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderBodyWidth), 80.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderBodyHeight), 40.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderBodyDepth), 110.0);
    EXPECT_EQ(bc.GetInt32(kBuilderLensType), 0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderLensDiameter), 16.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderLensL1), 15.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderLensL2), 20.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderLensL3), 15.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kBuilderLensRotation), 0.0);

    // The casing material is made on the main thread by the description validation.
    builder_->Message(kMsgDescriptionValidate);
    ASSERT_EQ(document_->GetMaterials().size(), 1u);
    BaseObject* root = builder_->BuildCache(document_);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName().Utf8(), "Custom Projector");
    EXPECT_EQ(root->GetDataInstance()->GetInt32(kNullDisplay), kNullDisplayNone);
    auto* body = dynamic_cast<PolygonObject*>(root->GetDown());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetName().Utf8(), "Body");
    // The bounds start inverted, so the first point replaces both corners. A mesh without points
    // would leave a negative size and fail the checks below.
    Vector low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9);
    for (const Vector& p : body->Points()) {
        // The body's own matrix is applied because its points are local; this puts them in the
        // space of the root, where the origin is the lens tip.
        const Vector g = body->GetMl() * p;
        low = Vector(std::min(low.x, g.x), std::min(low.y, g.y), std::min(low.z, g.z));
        high = Vector(std::max(high.x, g.x), std::max(high.y, g.y), std::max(high.z, g.z));
    }
    EXPECT_NEAR(high.x - low.x, 80.0, 1e-9);
    EXPECT_NEAR(high.y - low.y, 40.0, 1e-9);
    EXPECT_NEAR(high.z - low.z, 110.0, 1e-9);
    // The body's front face is 15 cm behind the origin, where the straight lens ends.
    EXPECT_NEAR(low.z, 15.0, 1e-9);
    auto* tag = dynamic_cast<TextureTag*>(body->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetMaterial(document_)->GetName().Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 16.0 at 0.0,0.0 unbranded");
    String name;
    ASSERT_TRUE(BuilderCasingMaterialName(builder_, &name));
    EXPECT_EQ(name, tag->GetMaterial(document_)->GetName());
    // The root is a plain generated object, not a builder, so the lookup must refuse it.
    EXPECT_FALSE(BuilderCasingMaterialName(root, &name));

    BaseObject* lens = body->GetNext();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->GetType(), kLensGeneratorObjectId);
    EXPECT_EQ(lens->GetName().Utf8(), "Custom Lens");
    EXPECT_EQ(lens->GetDataInstance()->GetFloat(kLensGenDiameter), 16.0);
    EXPECT_EQ(lens->GetDataInstance()->GetFloat(kLensGenL1), 15.0);
    // The lens sits on the front face; its tube ends at the origin.
    EXPECT_EQ(lens->GetRelPos(), Vector(0, 0, 15));
    const auto* tube = dynamic_cast<PolygonObject*>(lens->BuildCache(document_));
    ASSERT_NE(tube, nullptr);
    Float tip = 1e9;
    // The lens points towards negative z, so the tip is the smallest z: the lens stands at 15 and
    // its L1 is 15, which gives 15 - 15 = 0.
    for (const Vector& p : tube->Points()) tip = std::min(tip, (lens->GetMl() * p).z);
    EXPECT_NEAR(tip, 0.0, 1e-9);
    // Body and lens are the only children of the root.
    EXPECT_EQ(lens->GetNext(), nullptr);
}

// Materials may only be inserted from the main thread. A build on a worker therefore finds none
// here, since no validation has run yet, and shows the casing by display colour instead.
TEST_F(ProjectorBuilderTest, OnAWorkerThreadTheBuildOnlyLooksMaterialsUp) {
    BaseObject* root = nullptr;
    // Starts as a non-null dummy that is never dereferenced, so the null check below proves that
    // the lookup itself returned null.
    BaseMaterial* material = reinterpret_cast<BaseMaterial*>(1);
    std::thread worker([&] {
        root = builder_->BuildCache(document_);
        material = ProjectorMaterialForPbr(document_, 2, false, Vector(1, 1, 1));
    });
    // The join must come before the checks, because the worker writes root and material through
    // references.
    worker.join();
    EXPECT_TRUE(document_->GetMaterials().empty());
    EXPECT_EQ(material, nullptr);
    ASSERT_NE(root, nullptr);
    const BaseObject* body = root->GetDown();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetFirstTag()->GetType(), kUvwTagType);  // no texture tag
    EXPECT_EQ(body->GetDataInstance()->GetInt32(kObjectDisplayColourMode), kDisplayColourOn);
    EXPECT_EQ(body->GetDataInstance()->GetVector(kObjectDisplayColour), Vector(1, 1, 1));
    // Off the main thread the validation makes nothing either.
    std::thread validate([&] { builder_->Message(kMsgDescriptionValidate); });
    validate.join();
    EXPECT_TRUE(document_->GetMaterials().empty());
    // The menu preparation names the document to make it in.
    BaseDocument* other = BaseDocument::Alloc();
    builder_->Message(kMsgMenuPrepare, other);
    // The material goes into the document passed with the message, although the builder itself
    // sits in document_.
    EXPECT_EQ(other->GetMaterials().size(), 1u);
    EXPECT_TRUE(document_->GetMaterials().empty());
    BaseDocument::Free(other);
}

TEST_F(ProjectorBuilderTest, ACubeStandsInForABodyMeshThatCannotBeMade) {
    // Only the next polygon object allocation fails, and in this build that is the body mesh. The
    // counter goes back to 0 right after the build so that no later allocation is hit.
    FailNextPolygonObjectAllocations(1);
    BaseObject* root = builder_->BuildCache(document_);
    FailNextPolygonObjectAllocations(0);
    ASSERT_NE(root, nullptr);
    BaseObject* body = root->GetDown();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), kCubeObjectType);
    EXPECT_EQ(body->GetName().Utf8(), "Body");
    // The cube takes the full casing size, so the outline stays right without the mesh.
    EXPECT_EQ(body->GetDataInstance()->GetVector(kCubeSize), Vector(80, 40, 110));
    EXPECT_EQ(body->GetFirstTag(), nullptr);
    EXPECT_FALSE(body->GetDataInstance()->Contains(kObjectDisplayColourMode));
}

TEST_F(ProjectorBuilderTest, TheLensTypeHidesWhatItDoesNotUse) {
    // Type 0 uses none of the three parameters, type 1 uses L2 and the rotation, and type 2 uses
    // all of them.
    struct Case {
        Int32 type;
        bool l2_hidden, l3_hidden, rotation_hidden;
    } cases[] = {{0, true, true, true}, {1, false, true, false}, {2, false, false, false}};
    for (const Case& c : cases) {
        Data().SetInt32(kBuilderLensType, c.type);
        // A new description for each type, so hidden flags from the previous pass cannot carry
        // over.
        Description description;
        ASSERT_TRUE(builder_->GetDescription(description));
        EXPECT_EQ(description.FindParameter(kBuilderLensL2)->hidden, c.l2_hidden) << c.type;
        EXPECT_EQ(description.FindParameter(kBuilderLensL3)->hidden, c.l3_hidden) << c.type;
        EXPECT_EQ(description.FindParameter(kBuilderLensRotation)->hidden, c.rotation_hidden) << c.type;
        EXPECT_FALSE(description.FindParameter(kBuilderSaveFolder)->hidden);
    }
}

TEST_F(ProjectorBuilderTest, AProjectorSaveWritesItsPresetAndTexture) {
    // The slash and the colon cannot stay in the file name and become underscores, while the
    // preset keeps the name as typed.
    Data().SetString(kBuilderProjectorName, String("A/B:C"));
    Data().SetFloat(kBuilderLensOffsetX, 60.0);
    // Taken before the press, so the check below counts the events of this save alone: exactly
    // one.
    const Int64 events = EventAddCount();
    DescriptionCommand press{DescID(kBuilderSaveProjector)};
    builder_->Message(kMsgDescriptionCommand, &press);
    EXPECT_EQ(LastDialog(), "");
    const std::string status = "Saved " + Path("A_B_C.json") + " and A_B_C.png";
    EXPECT_EQ(Status(false), status);
    EXPECT_EQ(StatusText().Utf8(), status);
    EXPECT_EQ(EventAddCount(), events + 1);
    const common_ketra::ProceduralPreset preset = Preset("A_B_C.json");
    EXPECT_EQ(preset.kind, 0);
    EXPECT_EQ(preset.name, "A/B:C");
    EXPECT_DOUBLE_EQ(preset.body.width, 0.8);
    EXPECT_DOUBLE_EQ(preset.body.depth, 1.1);
    // The lens must stay within the front face: (80 - 16) / 2 = 32 cm is the furthest offset, so
    // 60 is cut to 32 and written in metres as 0.32.
    EXPECT_DOUBLE_EQ(preset.body.offsetX, 0.32);  // clamped to the front face
    BaseBitmap picture;
    // Loading the file back shows that it is a readable image and not just a file that exists.
    ASSERT_EQ(picture.Init(Filename(Path("A_B_C.png"))), ImageResult::Ok);
    EXPECT_EQ(std::max(picture.GetBw(), picture.GetBh()), 2048);
    // For a person to look at.
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "projector_builder";
    std::filesystem::create_directories(out);
    // Overwriting is needed because the output folder outlives a run, and copy_file would
    // otherwise throw on the second one.
    std::filesystem::copy_file(Path("A_B_C.png"), out / "A_B_C.png",
                               std::filesystem::copy_options::overwrite_existing);

    // A name that differs only in a trailing dot or blank reaches the same files; the same name replaces
    // them.
    Data().SetString(kBuilderProjectorName, String("A/B:C. "));
    ScriptDialogAnswers({DialogAnswer::No});
    builder_->Message(kMsgDescriptionCommand, &press);
    EXPECT_NE(LastDialog().find("Replace it with \"A/B:C. \"?"), std::string::npos) << LastDialog();
    EXPECT_EQ(Preset("A_B_C.json").name, "A/B:C");  // kept: the user said no
    // A refused replacement leaves the status of the earlier save in place.
    EXPECT_EQ(Status(false), status);
    // Without this the question from the refused save would still be the last dialog, and the
    // empty check after the next save would fail.
    ClearShownDialogs();
    Data().SetString(kBuilderProjectorName, String("A/B:C"));
    Data().SetFloat(kBuilderBodyWidth, 90.0);
    builder_->Message(kMsgDescriptionCommand, &press);
    EXPECT_EQ(LastDialog(), "");
    // The same name overwrites without asking; the new width of 90 cm shows that the file really
    // was rewritten.
    EXPECT_DOUBLE_EQ(Preset("A_B_C.json").body.width, 0.9);
    // Asked, the user may replace the other preset.
    Data().SetString(kBuilderProjectorName, String("A/B:C. "));
    ScriptDialogAnswers({DialogAnswer::Yes});
    builder_->Message(kMsgDescriptionCommand, &press);
    EXPECT_EQ(Preset("A_B_C.json").name, "A/B:C. ");
}

TEST_F(ProjectorBuilderTest, ALensSaveWritesOnlyTheLens) {
    Data().SetString(kBuilderLensName, String("Zoom 1"));
    SaveBuilderPreset(builder_, true);
    EXPECT_EQ(Status(true), "Saved " + Path("Zoom 1.json"));
    EXPECT_EQ(Status(false), "");
    const std::string text = Read(Path("Zoom 1.json"));
    // The raw text is searched because a parsed preset has a body member either way and could not
    // show that the key is absent.
    EXPECT_EQ(text.find("\"body\""), std::string::npos) << text;
    const common_ketra::ProceduralPreset preset = Preset("Zoom 1.json");
    EXPECT_EQ(preset.kind, 1);
    EXPECT_EQ(preset.lens.type, 0);
    EXPECT_DOUBLE_EQ(preset.lens.diameter, 0.16);
    EXPECT_DOUBLE_EQ(preset.lens.l1, 0.15);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Zoom 1.png"));
}

// Each case breaks one step of the save and expects the exact dialog text. Neither status may
// change, not even in case E, where the preset file is written and only the texture fails.
TEST_F(ProjectorBuilderTest, FailuresNameWhatToDoAndLeaveTheStatus) {
    const std::string rights =
        "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.";
    const std::string missing = Path("missing");
    struct Case {
        const char* what;
        bool lens;
        // Runs just before the save, either to spoil a parameter or to arm a failure for the next
        // file open or bitmap allocation.
        std::function<void(BaseContainer&)> set;
        std::string text;
    };
    const Case cases[] = {
        {"A", false, [](BaseContainer& bc) { bc.SetFilename(kBuilderSaveFolder, Filename()); },
         "The projector preset was not saved: no save folder is set.\n\nChoose a folder in \"Save Folder\" "
         "at the "
         "top of the Projector Builder, then press Save again."},
        {"B", true, [&](BaseContainer& bc) { bc.SetFilename(kBuilderSaveFolder, Filename(missing)); },
         "The lens preset was not saved: the save folder does not exist.\n\n" + missing +
             "\n\nCreate it, or choose another folder in \"Save Folder\"."},
        {"C", true, [](BaseContainer& bc) { bc.SetString(kBuilderLensName, String(" . .. ")); },
         "The lens preset was not saved: \"Lens Name\" is empty.\n\nThe file is named after it. Fill it in, "
         "then "
         "press Save again."},
        {"D", false, [](BaseContainer&) { FailNextFileOpens(1); },
         "The projector preset was not saved: the file could not be written.\n\n" +
             Path("Custom Projector.json") + rights},
        {"E", false, [](BaseContainer&) { FailNextBitmapAllocations(1); },
         "The projector preset was saved, but its texture could not be written.\n\n" +
             Path("Custom Projector.png") + rights},
    };
    for (const Case& c : cases) {
        // Each case gets its own builder, so a parameter spoiled by one case does not reach the
        // next.
        BaseObject* op = BaseObject::Alloc(kProjectorBuilderObjectId);
        document_->InsertObject(op, nullptr);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetFilename(kBuilderSaveFolder, Filename::FromPath(folder_.path()));
        // Both statuses are filled beforehand, so a save that cleared or replaced either one would
        // be noticed.
        bc.SetString(kBuilderProjectorStatus, String("earlier"));
        bc.SetString(kBuilderLensStatus, String("earlier"));
        c.set(bc);
        ClearShownDialogs();
        SaveBuilderPreset(op, c.lens);
        EXPECT_EQ(LastDialog(), c.text) << c.what;
        EXPECT_EQ(bc.GetString(kBuilderProjectorStatus).Utf8(), "earlier") << c.what;
        EXPECT_EQ(bc.GetString(kBuilderLensStatus).Utf8(), "earlier") << c.what;
        // Disarms a failure the case did not use up, which would otherwise hit the next case or
        // the preset read after the loop.
        FailNextFileOpens(0);
        FailNextBitmapAllocations(0);
    }
    // After E the preset itself stands; the folder is never created.
    EXPECT_EQ(Preset("Custom Projector.json").name, "Custom Projector");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ProjectorBuilderTest, ACloneKeepsItsParametersAndReadsMissingOnesAsDefaults) {
    Data().SetFloat(kBuilderBodyWidth, 123.0);
    BaseObject* copy = builder_->GetClone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDataInstance()->GetFloat(kBuilderBodyWidth), 123.0);
    // The clone was never inserted into a document, so the test frees it itself.
    BaseObject::Free(copy);
    BaseContainer empty;
    // Values missing from a container do not all read as a new builder's values: the lens diameter
    // is 10 here against 16, and L1 is 5 against 15, while the body width is 80 in both.
    const CasingParams read = ReadBuilderCasing(empty);
    EXPECT_EQ(read.lens_diameter, 10.0);
    EXPECT_EQ(read.lens_l1, 5.0);
    EXPECT_EQ(read.body_width, 80.0);
    empty.SetFloat(kBuilderLensRotation, std::numbers::pi / 2.0);
    // The container holds the rotation in radians and the casing parameters hold degrees, so pi /
    // 2 reads as 90.
    EXPECT_DOUBLE_EQ(ReadBuilderCasing(empty).lens_rotation, 90.0);
}

}  // namespace
}  // namespace cinema
