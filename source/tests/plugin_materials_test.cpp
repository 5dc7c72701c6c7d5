// The system's materials of a document (made before a build, following the preferences, purged when unused)
// and the projector slides with their test cards.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "deferred_work_scope.h"
#include "host/document.h"
#include "host/material.h"
#include "host/node_data.h"
#include "host/scene_file.h"
#include "host/shader.h"
#include "host/tags.h"
#include "image/test_card_params.h"
#include "optics_test_fixture.h"
#include "preferences_scope.h"
#include "projector/assembly/material_names.h"
#include "projector/assembly/materials.h"
#include "projector/object/drawn_items.h"
#include "projector/object/plugin_materials.h"
#include "projector/object/projector_generator.h"
#include "projector/object/slides.h"
#include "projector/object/view_refresh.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "shader/testpattern_shader.h"

namespace cinema {
namespace {

namespace card = common_ketra::card_id;

// Gives each test an empty document, a scope for deferred work and a cleared refresh flag, with
// helpers that fill the document and count its materials.
class PluginMaterialsTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        work_ = std::make_unique<testing::DeferredWorkScope>();
        ClearViewRefreshFlag();
        document_ = BaseDocument::Alloc();
    }
    void TearDown() override {
        // Asks for the first object anew each round, because the one just removed no longer leads
        // to the next. The objects leave before the document is freed.
        for (BaseObject* op = document_->GetFirstObject(); op; op = document_->GetFirstObject()) op->Remove();
        BaseDocument::Free(document_);
        // Cleared at both ends, so a refresh queued by one test is not seen by the next.
        ClearViewRefreshFlag();
        // The scope was made after the base class was set up, so it ends before the base class is
        // torn down.
        work_.reset();
        OpticsObjectTest::TearDown();
    }
    // Hands the object back, so that making and inserting fit in one expression.
    BaseObject* InDocument(BaseObject* op) {
        document_->InsertObject(op, nullptr);
        return op;
    }
    BaseMaterial* Marked(const char* name, Int32 marker) {
        BaseMaterial* material = BaseMaterial::Alloc();
        material->SetName(String(name));
        // Marker 0 leaves the entry unset, which is how the tests make a material of the user's
        // own.
        if (marker) material->GetDataInstance()->SetInt32(kSystemMaterialMarker, marker);
        document_->InsertMaterial(material);
        return material;
    }
    // Counts instead of finding, so a test can tell a shared material (1) from a duplicate (2) or
    // a purged one (0).
    Int32 Named(const char* name) const {
        Int32 n = 0;
        for (const BaseMaterial* m : document_->GetMaterials()) n += m->GetName() == String(name) ? 1 : 0;
        return n;
    }
    // A cube in the document wearing the material through a texture tag.
    void Wear(BaseMaterial* material) {
        BaseObject* cube = BaseObject::Alloc(5159);
        auto* tag = dynamic_cast<TextureTag*>(cube->MakeTag(kTextureTagType));
        tag->SetMaterial(material);
        document_->InsertObject(cube, nullptr);
        // Kept so that the test can free the cubes; the teardown only takes them out of the
        // document.
        worn_.push_back(cube);
    }

    // The body material's name of a catalogue projector: its label in the record's chassis colour.
    std::string BodyName(BaseObject* op) {
        // Without a record the colour falls back to a default Vector.
        const ResolvedProjector* record = Generator(op).GetCachedModelRecord(&Data(op));
        return ColourMaterialName("Body Grey", record ? record->chassis_colour : Vector()).Utf8();
    }

    BaseDocument* document_ = nullptr;
    std::vector<BaseObject*> worn_;
    std::unique_ptr<testing::DeferredWorkScope> work_;
};

TEST(ColourMaterialNames, WhiteNeedsAllThreeAtLeast0999) {
    struct Case {
        Vector colour;
        const char* name;
    };
    // Each component is scaled to 255 and rounded: 0.5 gives 127.5 and so 80, 0.25 gives 63.75 and
    // so 40, and 0.998 gives 254.49 and so FE. Values above 1 still count as white.
    for (const Case& c :
         {Case{Vector(1.0, 1.0, 1.0), "Body"}, Case{Vector(1.2, 1.0, 1.0), "Body"},
          Case{Vector(0.999, 0.999, 0.999), "Body"}, Case{Vector(0.998, 1.0, 1.0), "Body #FEFFFF"},
          Case{Vector(0.5, 0.25, 1.0), "Body #8040FF"}})
        EXPECT_EQ(ColourMaterialName("Body", c.colour).Utf8(), c.name);
}

// Names made from an object's name stay within the longest text a scene file holds, cut at a whole character.
TEST(DerivedMaterialNames, StayWithinTheSceneFilesTextBound) {
    BaseObject* object = BaseObject::Alloc(kNullObjectType);
    ASSERT_NE(object, nullptr);
    const std::string e_acute = "\xC3\xA9";
    // The prefix takes 7 bytes, leaving the name kMaxSceneTextBytes - 7. In the last row the
    // accented letter has two bytes and only its first would fit, so the result ends one byte
    // under the bound.
    const struct {
        std::string name;
        std::string expected;
    } rows[] = {
        {"Left", "LensOn_Left"},
        {"", "LensOn_"},
        {std::string(kMaxSceneTextBytes - 7, 'P'), "LensOn_" + std::string(kMaxSceneTextBytes - 7, 'P')},
        {std::string(kMaxSceneTextBytes, 'P'), "LensOn_" + std::string(kMaxSceneTextBytes - 7, 'P')},
        // The cut would split the last character: it goes whole.
        {std::string(kMaxSceneTextBytes - 8, 'P') + e_acute,
         "LensOn_" + std::string(kMaxSceneTextBytes - 8, 'P')},
    };
    for (const auto& row : rows) {
        object->SetName(String(row.name));
        const std::string derived = DerivedMaterialName("LensOn_", object).Utf8();
        EXPECT_EQ(derived, row.expected) << row.name.size();
        EXPECT_LE(derived.size(), kMaxSceneTextBytes);
    }
    // No object gives the bare prefix.
    EXPECT_EQ(DerivedMaterialName("Diapositive_", nullptr).Utf8(), "Diapositive_");
    BaseObject::Free(object);
}

TEST_F(PluginMaterialsTest, TwoProjectorsShareTheirMaterialsAndTheCountQueuesOneRedraw) {
    BaseObject* a = InDocument(MakeCatalogue(1, 10));
    BaseObject* b = InDocument(MakeCatalogue(1, 10));
    // The first sync makes the body and lens materials and the slide material, and queues a
    // redraw.
    Generator(a).SyncProjectorMaterials(a, document_);
    EXPECT_TRUE(Generator(a).materials_synced);
    const std::string body = BodyName(a);
    EXPECT_EQ(Named(body.c_str()), 1);
    EXPECT_EQ(Named("LensOff"), 1);
    EXPECT_EQ(Named("LensOn"), 1);
    EXPECT_NE(Data(a).GetLink(kProjectorSlideMaterial, document_), nullptr);
    EXPECT_TRUE(ViewRefreshQueued());
    const std::size_t count = document_->GetMaterials().size();
    Generator(b).SyncProjectorMaterials(b, document_);
    // Only b's own slide material is new.
    EXPECT_EQ(document_->GetMaterials().size(), count + 2);
    EXPECT_EQ(Named(body.c_str()), 1);
    // Both syncs together queued a single job, and running it clears the flag.
    EXPECT_EQ(maxon::RunMainThreadJobs(), 1u);
    EXPECT_FALSE(ViewRefreshQueued());
    // A chassis colour names its own body material.
    Data(b).SetVector(kProjectorCasingColour, Vector(0.5, 0.25, 1.0));
    Generator(b).SyncProjectorMaterials(b, document_);
    // The colour's suffix follows the naming rule above: 0.5, 0.25, 1.0 becomes 8040FF. The plain
    // body material could not be reused for it.
    EXPECT_EQ(Named("Body Grey #8040FF"), 1);
}

TEST_F(PluginMaterialsTest, ACustomProjectorCachesItsCasingAndMakesItsMaterial) {
    BaseObject* op = InDocument(Make());
    Generator(op).SyncProjectorMaterials(op, document_);
    const BaseContainer& bc = Data(op);
    // The sync stores the casing in the object's own data, behind a flag that says it is settled.
    EXPECT_TRUE(bc.GetBool(kCasingSettled));
    EXPECT_EQ(bc.GetVector(kCasingSettledBody), Vector(80.0, 40.0, 110.0));
    Int32 casings = 0;
    for (const BaseMaterial* m : document_->GetMaterials())
        casings += m->GetName().Utf8().rfind("Custom Casing ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(casings, 1);
}

TEST_F(PluginMaterialsTest, PreferencesReachOnlyTheirMarkers) {
    BaseMaterial* body = Marked("body", kBodyMaterialMarker);
    BaseMaterial* part = Marked("part", kPartMaterialMarker);
    BaseMaterial* lens_on = Marked("lens on", kLensOnMaterialMarker);
    BaseMaterial* user = Marked("user", 0);
    // All four start from the same 0.9, so a changed value can only come from the preferences.
    for (BaseMaterial* m : {body, part, lens_on, user}) {
        m->GetDataInstance()->SetFloat(kMaterialLuminanceBrightness, 0.9);
        m->GetDataInstance()->SetFloat(kMaterialLuminanceMix, 0.9);
    }
    // The first entry reaches the body material as its mix, the second the part material as its
    // brightness.
    const testing::PreferencesScope prefs({{1000, 0.6}, {1001, 0.4}});
    ApplyPreferencesToPluginMaterials(document_);
    EXPECT_EQ(body->GetDataInstance()->GetFloat(kMaterialLuminanceMix), 0.6);
    // The body gets more than its mix: its brightness goes to 0 and its mix mode to 1. The part
    // material keeps its mix of 0.9.
    EXPECT_EQ(body->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.0);
    EXPECT_EQ(body->GetDataInstance()->GetInt32(kMaterialLuminanceMixMode), 1);
    EXPECT_EQ(part->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.4);
    EXPECT_EQ(part->GetDataInstance()->GetFloat(kMaterialLuminanceMix), 0.9);
    for (BaseMaterial* m : {lens_on, user}) {
        EXPECT_EQ(m->GetDataInstance()->GetFloat(kMaterialLuminanceBrightness), 0.9);
        // The lens and the user's material must not even be sent an update.
        EXPECT_EQ(m->GetUpdateCount(), 0u);
    }
    // One update for each material, although several values of the body changed.
    EXPECT_EQ(body->GetUpdateCount(), 1u);
    EXPECT_EQ(part->GetUpdateCount(), 1u);
    // Unchanged values send nothing.
    ApplyPreferencesToPluginMaterials(document_);
    EXPECT_EQ(body->GetUpdateCount(), 1u);
    EXPECT_EQ(part->GetUpdateCount(), 1u);
}

TEST_F(PluginMaterialsTest, ThePurgeDeletesWhatNothingUsesWithoutAnUndoStep) {
    BaseObject* projector = InDocument(MakeCatalogue(1, 10));
    // Gives the projector materials that are in use and so have to outlive the purge.
    Generator(projector).SyncProjectorMaterials(projector, document_);
    // Has the marker of a system material, but no projector and no tag uses it.
    Marked("Stale", kPartMaterialMarker);
    BaseMaterial* worn = Marked("Worn by hand", kPartMaterialMarker);
    Wear(worn);
    // Made but never put into the document, so the lens material linked to it belongs to no
    // projector there.
    BaseObject* gone = Make();
    BaseMaterial* orphan = Marked("LensOn_gone", kLensOnMaterialMarker);
    orphan->GetDataInstance()->SetLink(kLensOnProjectorLink, gone);
    // Has no projector link at all; the texture tag alone keeps it.
    BaseMaterial* worn_orphan = Marked("LensOn_worn", kLensOnMaterialMarker);
    Wear(worn_orphan);
    Marked("User's", 0);
    const std::size_t before = document_->GetMaterials().size();

    // The result does not tell whether anything was deleted: it is false here, where two materials
    // go, and true in the next test, where none does.
    EXPECT_FALSE(PurgeUnusedProjectorMaterials(document_));
    EXPECT_EQ(Named("Stale"), 0);
    EXPECT_EQ(Named("LensOn_gone"), 0);
    EXPECT_EQ(Named("Worn by hand"), 1);
    EXPECT_EQ(Named("LensOn_worn"), 1);
    EXPECT_EQ(Named("User's"), 1);
    EXPECT_EQ(Named(BodyName(projector).c_str()), 1);
    EXPECT_EQ(Named("LensOff"), 1);
    // The two are "Stale" and "LensOn_gone"; the user's own unused material is left alone.
    EXPECT_EQ(document_->GetMaterials().size(), before - 2);
    // An evaluation's clean-up is no step of the user's to undo.
    EXPECT_EQ(document_->GetUndoStepCount(), 0);
    EXPECT_FALSE(document_->DoUndo());
    // Taken out before they are freed, so the document is not left with freed objects for the
    // teardown to walk over.
    for (BaseObject* cube : worn_) cube->Remove(), BaseObject::Free(cube);
}

TEST_F(PluginMaterialsTest, WithoutACatalogueNothingIsPurged) {
    Marked("Stale", kPartMaterialMarker);
    // No file lies at this path, so no catalogue can be opened. The same kind of material that
    // goes in the test above must then stay.
    UseCatalogue("/nonexistent/halyx/none.db");
    EXPECT_TRUE(PurgeUnusedProjectorMaterials(document_));
    EXPECT_EQ(Named("Stale"), 1);
    EXPECT_EQ(document_->GetUndoStepCount(), 0);
}

TEST_F(PluginMaterialsTest, ThePurgeAndPreferencesRunOnTheMainThreadOnly) {
    Marked("Stale", kPartMaterialMarker);
    // Starts as true, so the false below has to come from the call.
    bool purged = true;
    std::thread worker([&] { purged = PurgeUnusedProjectorMaterials(document_); });
    // Joined before the result and the document are read, so the two threads do not touch them at
    // once.
    worker.join();
    EXPECT_FALSE(purged);
    EXPECT_EQ(Named("Stale"), 1);
}

// ---- slides ----

TEST_F(PluginMaterialsTest, CameraMappingMovesTheSlideShaderBetweenSlots) {
    BaseObject* op = InDocument(Make());
    // A negative brightness, to be clamped to 0 further down.
    Data(op).SetFloat(kSlideBrightness, -1.0);
    Generator(op).SyncSlide(op, document_);
    BaseMaterial* material = LinkedSlideMaterial(op);
    ASSERT_NE(material, nullptr);
    BaseShader* shader = FirstTestCardShader(material);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(material->GetSlotShader(kMaterialLuminanceShader), shader);

    // Without camera mapping the slide moves from the luminance to the transparency channel. The
    // pointer comparisons prove that the same shader moves, so the settings on it are kept.
    Data(op).SetBool(kProjectorNoCameraMapping, true);
    SyncSlideMaterial(op);
    EXPECT_EQ(material->GetSlotShader(kMaterialLuminanceShader), nullptr);
    EXPECT_EQ(material->GetSlotShader(kMaterialTransparencyShader), shader);
    EXPECT_TRUE(material->GetChannelState(kChannelTransparency));
    EXPECT_FALSE(material->GetChannelState(kChannelLuminance));

    Data(op).SetBool(kProjectorNoCameraMapping, false);
    SyncSlideMaterial(op);
    // A reference to the material's own data, so the later checks see what the next sync writes.
    const BaseContainer& bc = *material->GetDataInstance();
    EXPECT_EQ(material->GetSlotShader(kMaterialLuminanceShader), shader);
    EXPECT_EQ(material->GetSlotShader(kMaterialTransparencyShader), nullptr);
    EXPECT_TRUE(material->GetChannelState(kChannelLuminance));
    EXPECT_FALSE(material->GetChannelState(kChannelTransparency));
    EXPECT_FALSE(material->GetChannelState(kChannelColour));
    EXPECT_EQ(bc.GetInt32(500), 11);
    EXPECT_EQ(bc.GetInt32(2303), 3);
    EXPECT_EQ(bc.GetVector(2300), Vector(1.0, 1.0, 1.0));
    EXPECT_EQ(bc.GetFloat(2302), 1.0);
    // The brightness of -1 is held at 0, while 0.75 below goes through unchanged.
    EXPECT_EQ(bc.GetFloat(2301), 0.0);
    Data(op).SetFloat(kSlideBrightness, 0.75);
    SyncSlideMaterial(op);
    EXPECT_EQ(bc.GetFloat(2301), 0.75);
}

TEST_F(PluginMaterialsTest, APictureOrAFlatColourGetsItsShader) {
    BaseObject* op = InDocument(Make());
    // The first sync makes the material that the later ones reuse; from here on only the shader in
    // its slot changes.
    Generator(op).SyncSlide(op, document_);
    BaseMaterial* material = LinkedSlideMaterial(op);
    ASSERT_NE(material, nullptr);
    Data(op).SetFilename(kProjectorSlideImage, Filename("/tmp/halyx-slide.png"));
    Generator(op).SyncSlide(op, document_);
    const BaseShader* picture = material->GetSlotShader(kMaterialLuminanceShader);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetType(), kBitmapShaderType);
    EXPECT_EQ(picture->GetName().Utf8(), "Slide image");
    EXPECT_EQ(picture->GetDataInstance()->GetFilename(kBitmapShaderFile).Utf8(), "/tmp/halyx-slide.png");

    // Turning the slide off wins over the picture, whose file name is still set at this point.
    Data(op).SetBool(kRowSlide, false);
    Data(op).SetVector(kRowFlatColour, Vector(0.2, 0.4, 0.6));
    SyncSlideMaterial(op);
    BaseShader* flat = material->GetSlotShader(kMaterialLuminanceShader);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetType(), kColourShaderType);
    EXPECT_EQ(flat->GetName().Utf8(), "Slide colour");
    // The right colour at half brightness is in line for the light check, corrected by the full one.
    flat->GetDataInstance()->SetFloat(kColourShaderBrightness, 0.5);
    SyncSlideMaterial(op);
    EXPECT_EQ(flat->GetDataInstance()->GetFloat(kColourShaderBrightness), 0.5);
    // SyncSlideMaterial above left the half brightness alone; this fuller sync puts it back to 1.
    SyncSlideMaterialShader(op, material);
    EXPECT_EQ(flat->GetDataInstance()->GetFloat(kColourShaderBrightness), 1.0);
    // A refused shader leaves the material's shaders as they were.
    Data(op).SetBool(kRowSlide, true);
    Data(op).SetFilename(kProjectorSlideImage, Filename());
    // With the flat shader gone the next sync has to allocate a new one, which is the allocation
    // that gets refused.
    BaseShader::Free(flat);
    // Counted after the freeing, so an equal count below means that the failed sync neither added
    // nor dropped a shader.
    const std::size_t shaders = material->GetShaders().size();
    Data(op).SetBool(kRowSlide, false);
    FailNextShaderAllocations(1);
    SyncSlideMaterialShader(op, material);
    EXPECT_EQ(material->GetShaders().size(), shaders);
}

TEST_F(PluginMaterialsTest, OlderCardsAreBroughtToTheCurrentVersion) {
    struct Case {
        const char* name;
        Float size;
        Float name_x;
        Float expected_height;  // < 0: unchanged
    };
    const Case cases[] = {
        {"a version-1 name size", 0.2, 0.3, 0.224},
        {"the old default size at the old place keeps its height", 0.12, 0.08, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = InDocument(Make());
        // A custom projector needs its matrix size set before the slide is made.
        Data(op).SetInt32(kCustomMatrixWidth, 1920);
        Data(op).SetInt32(kCustomMatrixHeight, 1080);
        Generator(op).SyncSlide(op, document_);
        BaseShader* shader = FirstTestCardShader(LinkedSlideMaterial(op));
        ASSERT_NE(shader, nullptr);
        BaseContainer& card_bc = *shader->GetDataInstance();
        // Puts the freshly made card back to version 1, so that the next sync takes it for an old
        // one.
        card_bc.SetInt32(card::kLegacyValueB, 1);
        card_bc.SetFloat(card::kLegacyValueA, c.size);
        card_bc.SetFloat(card::kNameX, c.name_x);
        card_bc.SetFloat(card::kNameY, 0.04);
        // A height that neither case would work out, so 0.5 afterwards means that it was kept; the
        // first case replaces it by 0.224.
        card_bc.SetFloat(card::kNameHeight, 0.5);
        // Read after the edits by hand, so a higher count comes from the sync alone.
        const UInt32 updates = shader->GetUpdateCount();
        Generator(op).SyncSlide(op, document_);
        EXPECT_EQ(card_bc.GetInt32(card::kLegacyValueB), 2);
        EXPECT_NEAR(card_bc.GetFloat(card::kNameHeight), c.expected_height < 0 ? 0.5 : c.expected_height,
                    1e-12);
        // A name at the old default place also moves to the current default; its data is compared
        // whole, not as a rounded number.
        if (c.name_x == 0.08) {
            EXPECT_EQ(card_bc.GetData(card::kNameX), TestPatternDefaults().GetData(card::kNameX));
        }
        EXPECT_GT(shader->GetUpdateCount(), updates);
        // Each round works on a projector of its own.
        op->Remove();
    }
}

TEST_F(PluginMaterialsTest, TheCardShowsTheProjector) {
    BaseObject* op = InDocument(MakeCatalogue(1, 10));
    op->SetName(String("Left"));
    Data(op).SetBool(kProjectorQuadPixel, true);
    Generator(op).SyncSlide(op, document_);
    BaseMaterial* material = LinkedSlideMaterial(op);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName().Utf8(), "Diapositive_Left");
    BaseShader* shader = FirstTestCardShader(material);
    ASSERT_NE(shader, nullptr);
    // Refers to the shader's own data, so the checks after later syncs read the new values.
    const BaseContainer& card_bc = *shader->GetDataInstance();
    // Quad-pixel drive doubles the card of the 1920 x 1200 model.
    EXPECT_EQ(card_bc.GetInt32(card::kWidth), 3840);
    EXPECT_EQ(card_bc.GetInt32(card::kHeight), 2400);
    EXPECT_EQ(card_bc.GetString(card::kName).Utf8(), "Left");
    EXPECT_EQ(card_bc.GetString(card::kModel).Utf8(), "Zoom");
    EXPECT_FALSE(card_bc.GetString(card::kLabel).Utf8().empty());
    EXPECT_EQ(card_bc.GetInt32(card::kPatternScale), 1);
    // The doubling is undone by the next sync: the width is worked out from the model again, not
    // from the card's last value.
    Data(op).SetBool(kProjectorQuadPixel, false);
    Generator(op).SyncSlide(op, document_);
    EXPECT_EQ(card_bc.GetInt32(card::kWidth), 1920);

    // A rename the card already shows does nothing; another name is synced.
    const UInt32 updates = shader->GetUpdateCount();
    // The card already says "Left", so no update is sent.
    SyncTestCardNameOnRename(op);
    EXPECT_EQ(shader->GetUpdateCount(), updates);
    op->SetName(String("Right"));
    SyncTestCardNameOnRename(op);
    EXPECT_EQ(card_bc.GetString(card::kName).Utf8(), "Right");
    // The rename reaches both the card's text and the slide material's own name, which is made
    // from the object's name.
    EXPECT_EQ(material->GetName().Utf8(), "Diapositive_Right");
    EXPECT_GT(shader->GetUpdateCount(), updates);
}

TEST_F(PluginMaterialsTest, EveryProjectorOfTheDocumentIsSynced) {
    BaseObject* a = InDocument(Make());
    BaseObject* b = InDocument(Make());
    BaseObject* child = Make();
    // Puts one projector below another, so a walk over the top level alone would miss it.
    child->InsertUnder(b);
    SyncAllProjectorSlides(document_);
    for (BaseObject* op : {a, b, child}) EXPECT_NE(LinkedSlideMaterial(op), nullptr);
    // Taken out by hand, because the teardown removes top-level objects only and the child would
    // stay under its parent.
    child->Remove();
}

}  // namespace
}  // namespace cinema
