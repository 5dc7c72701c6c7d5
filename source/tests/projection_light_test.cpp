// The projection gate of a build: the gate box sized to the beam, the slide material found, adopted, cloned
// or made, the fitted standard light, and the gobo pictures of the gobo renderer on the driven clock.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/file_io.h"
#include "host/held_picture.h"
#include "host/in_exclude.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/render.h"
#include "host/shader.h"
#include "host/tags.h"
#include "host/thread.h"
#include "image/test_card_raster.h"
#include "math/projection_cone.h"
#include "preferences_scope.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/generator_objects.h"
#include "projector/assembly/gobo_cache.h"
#include "projector/assembly/projection_light.h"
#include "projector/record/projector_functions.h"
#include "registration.h"
#include "shader/testpattern_shader.h"
#include "texture_ram_disk.h"

namespace cinema {
namespace {

using testing::PreferencesScope;

constexpr double kPi = 3.14159265358979323846;

class ProjectionGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        ResetGoboCaches();
        prefs_ =
            std::make_unique<PreferencesScope>(std::initializer_list<std::pair<Int32, Float>>{{1050, 0.0}});
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterTestPatternShader());
        ASSERT_TRUE(RegisterOpenBoxObject());
        document_ = BaseDocument::Alloc();
        ASSERT_NE(document_, nullptr);
        projector_ = BaseObject::Alloc(kProjectorObjectId);
        projector_->SetName(String("P1"));
        document_->InsertObject(projector_, nullptr);
    }
    void TearDown() override {
        ResetGoboCaches();
        maxon::ResetJobsAndTimers();
        if (host_owns_document_) {
            ResetDocuments();
        } else {
            BaseDocument::Free(document_);
        }
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
        TextureRamDisk::Release();
        prefs_.reset();
    }

    // A slide material with a "Test Pattern" shader in 8003, linked to the projector both ways.
    BaseShader* GiveSlide(BaseObject* projector, BaseDocument* document = nullptr) {
        if (!document) document = document_;
        BaseMaterial* material = BaseMaterial::Alloc();
        BaseShader* shader = BaseShader::Alloc(kTestPatternShaderId);
        material->InsertShader(shader);
        material->GetDataInstance()->SetLink(kSlideMaterialShaderLink, shader);
        material->SetName(SlideMaterialName(projector));
        document->InsertMaterial(material);
        material->GetDataInstance()->SetLink(kSlideMaterialOwnerLink, projector);
        projector->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, material);
        return shader;
    }

    // A gate parent holding a light and a gate box, as the gate step leaves it.
    BaseObject* MakeGateParent() {
        BaseObject* parent = BaseObject::Alloc(kNullObjectType);
        GateBuild build;
        build.lightWanted = build.gateWanted = true;
        build.projector = projector_;
        AddGateAndLight(build, parent, 0.0, 0.0);
        return parent;
    }

    static BaseObject* Child(BaseObject* parent, const char* name) {
        for (BaseObject* c = parent->GetDown(); c; c = c->GetNext()) {
            if (c->GetName().Utf8() == name) return c;
        }
        return nullptr;
    }

    // Makes the fixture's document the host's active one (the host then owns it).
    void Activate() {
        SetActiveDocument(document_);
        host_owns_document_ = true;
    }

    BaseDocument* document_ = nullptr;
    BaseObject* projector_ = nullptr;
    bool host_owns_document_ = false;

private:
    Filename previous_path_;
    std::unique_ptr<PreferencesScope> prefs_;
};

TEST_F(ProjectionGateTest, GateBoxFollowsTheThrowRatio) {
    struct Case {
        double throwRatio, width, depth;
    };
    const double aspect = 0.5625;
    for (const Case& c : {Case{0.25, 20.0, 5.0}, Case{2.0, 10.0, 20.0}, Case{1.0, 10.0, 10.0}}) {
        SCOPED_TRACE(c.throwRatio);
        BaseObject* gate = BaseObject::Alloc(kOpenBoxObjectId);
        FitOpenBoxToBeam(gate, projector_, nullptr, c.throwRatio, aspect, 0.1, -0.2, true);
        const BaseContainer& data = *gate->GetDataInstance();
        EXPECT_DOUBLE_EQ(data.GetFloat(2000), c.width);
        EXPECT_DOUBLE_EQ(data.GetFloat(2001), c.width * aspect);
        EXPECT_DOUBLE_EQ(data.GetFloat(2002), c.depth);
        EXPECT_DOUBLE_EQ(data.GetFloat(2003), 0.1 * c.width);
        EXPECT_DOUBLE_EQ(data.GetFloat(2004), -0.2 * c.width);
        EXPECT_EQ(data.GetInt32(2005), 1);
        const BaseTag* display = gate->GetTag(kDisplayTagType);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetDataInstance()->GetInt32(1008), 1);
        EXPECT_EQ(display->GetDataInstance()->GetInt32(1001), 1);
        EXPECT_EQ(gate->GetTag(kTextureTagType), nullptr);  // no document, no slide
        BaseObject::Free(gate);
    }
}

TEST_F(ProjectionGateTest, CameraMappingLeavesNeitherLightNorGate) {
    struct Case {
        Float pref1050;
        bool flag9021;
        bool made;
    };
    for (const Case& c : {Case{1.0, false, false}, Case{1.0, true, true}, Case{0.0, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.pref1050 << " " << c.flag9021);
        PreferencesScope prefs({{1050, c.pref1050}});
        projector_->GetDataInstance()->SetBool(kProjectorCameraMappingOff, c.flag9021);
        BaseObject* parent = MakeGateParent();
        EXPECT_EQ(parent->GetDown() != nullptr, c.made);
        BaseObject::Free(parent);
    }
}

TEST_F(ProjectionGateTest, GateStepNamesItsPartsAndListsTheBody) {
    BaseObject* body = BaseObject::Alloc(kNullObjectType);
    BaseObject* lens = BaseObject::Alloc(kNullObjectType);
    BaseObject* copy = BaseObject::Alloc(kNullObjectType);
    const std::vector<BaseObject*> copies{copy, nullptr};
    for (const bool custom : {false, true}) {
        BaseObject* parent = BaseObject::Alloc(kNullObjectType);
        BaseObject::Alloc(kNullObjectType)->InsertUnder(parent);
        GateBuild build;
        build.lightWanted = build.gateWanted = true;
        build.projector = projector_;
        build.body = body;
        build.lens = lens;
        build.lightList = &copies;
        build.custom = custom;
        build.extraX = 0.05;
        build.throwRatio = 2.0;
        AddGateAndLight(build, parent, 0.1, 0.0);
        // Both go in front: the gate box, then the light, then what was there.
        BaseObject* gate = parent->GetDown();
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->GetName().Utf8(), custom ? "Custom_OpenBox" : "Projection");
        EXPECT_DOUBLE_EQ(gate->GetDataInstance()->GetFloat(2003), (custom ? 0.1 : 0.15) * 10.0);
        BaseObject* light = gate->GetNext();
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetName().Utf8(), "ProjectionLight");
        EXPECT_EQ(light->GetType(), kLightObjectType);
        EXPECT_EQ(light->GetDataInstance()->GetInt32(LIGHT_TYPE), 2);
        EXPECT_EQ(light->GetDataInstance()->GetInt32(LIGHT_SHADOWTYPE), 2);
        EXPECT_EQ(light->GetEditorMode(), MODE_ON);
        EXPECT_EQ(light->GetRenderMode(), MODE_ON);
        EXPECT_EQ(light->GetRelPos(), Vector(0.0, 0.0, -0.00001));
        const InExcludeData* list =
            GetInExcludeData(*light->GetDataInstance()->GetDataPointer(LIGHT_EXCLUSION_LIST));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetObjectCount(), 3);
        Int32 flags = 0;
        EXPECT_TRUE(list->Contains(copy, &flags));
        EXPECT_EQ(flags, 15);
        EXPECT_EQ(light->GetDataInstance()->GetInt32(LIGHT_EXCLUSION_MODE), 1);
        BaseObject::Free(parent);
    }
    for (BaseObject* o : {body, lens, copy}) BaseObject::Free(o);
}

TEST_F(ProjectionGateTest, SlideMaterialIsFoundAdoptedClonedOrMade) {
    // A new one, with the card in the transparency slot.
    BaseMaterial* made = SlideMaterial(projector_, document_);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName().Utf8(), "Diapositive_P1");
    EXPECT_NE(FindProjectorTestPatternShader(projector_, document_), nullptr);
    EXPECT_TRUE(made->GetChannelState(kChannelTransparency));
    EXPECT_FALSE(made->GetChannelState(kChannelLuminance));
    EXPECT_EQ(made->GetDataInstance()->GetInt32(kMaterialPreviewSize), 12);
    EXPECT_EQ(SlideMaterial(projector_, document_), made);
    EXPECT_EQ(document_->GetMaterials().size(), 1u);

    // A copied projector keeps the link to the first one's slide and gets a clone of its own.
    BaseObject* copy = projector_->GetClone();
    copy->SetName(String("P2"));
    document_->InsertObject(copy, nullptr);
    BaseMaterial* own = SlideMaterial(copy, document_);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, made);
    EXPECT_EQ(own->GetDataInstance()->GetLink(kSlideMaterialOwnerLink, document_), copy);
    EXPECT_EQ(copy->GetDataInstance()->GetLink(kProjectorSlideMaterialLink, document_), own);
    EXPECT_EQ(made->GetDataInstance()->GetLink(kSlideMaterialOwnerLink, document_), projector_);
    EXPECT_EQ(document_->GetMaterials().size(), 2u);

    // An unowned template is adopted by a projector without a slide.
    BaseMaterial* rs = BaseMaterial::Alloc();
    rs->SetName(String("Diapositive_Matrice_RS"));
    document_->InsertMaterial(rs);
    BaseObject* third = BaseObject::Alloc(kProjectorObjectId);
    third->SetName(String("P3"));
    document_->InsertObject(third, nullptr);
    EXPECT_EQ(SlideMaterial(third, document_), rs);
    EXPECT_EQ(rs->GetDataInstance()->GetLink(kSlideMaterialOwnerLink, document_), third);
    EXPECT_EQ(document_->SearchMaterial(String("Diapositive_P3")), nullptr);
}

TEST_F(ProjectionGateTest, SlideMaterialOffTheMainThreadChangesNothing) {
    BaseObject* copy = projector_->GetClone();
    document_->InsertObject(copy, nullptr);
    BaseMaterial* made = SlideMaterial(projector_, document_);
    copy->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, made);
    BaseObject* fresh = BaseObject::Alloc(kProjectorObjectId);
    document_->InsertObject(fresh, nullptr);
    BaseMaterial* mine = nullptr;
    BaseMaterial* copied = made;
    BaseMaterial* none = made;
    std::thread worker([&] {
        mine = SlideMaterial(projector_, document_);
        copied = SlideMaterial(copy, document_);
        none = SlideMaterial(fresh, document_);
    });
    worker.join();
    EXPECT_EQ(mine, made);
    EXPECT_EQ(copied, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(document_->GetMaterials().size(), 1u);
}

TEST_F(ProjectionGateTest, StandardLightIsFittedToTheShiftedImage) {
    for (const double shift : {0.0, 0.3}) {
        SCOPED_TRACE(shift);
        BaseObject* parent = MakeGateParent();
        BuildProjectionLight(parent, Vector(0, 0, -1), 1.5, 0.5625, shift, 0.0, 5.0, nullptr, 0.8);
        BaseObject* light = Child(parent, "ProjectionLight");
        ASSERT_NE(light, nullptr);
        const common_ketra::TiltedCone cone =
            common_ketra::FitTiltedProjectionCone(1.5, 0.5625, shift, 0.0, 1.02, 11.43);
        const BaseContainer& data = *light->GetDataInstance();
        EXPECT_DOUBLE_EQ(data.GetFloat(90010), 2.0 * std::atan(cone.max_u));
        EXPECT_DOUBLE_EQ(data.GetFloat(90011), 2.0 * std::atan(cone.max_u));
        EXPECT_DOUBLE_EQ(data.GetFloat(90022), cone.max_v / cone.max_u);
        EXPECT_DOUBLE_EQ(data.GetFloat(90001), 0.8);
        const Matrix m = light->GetMl();
        EXPECT_EQ(m.off, Vector(0.0, 0.0, -0.00001));
        // The spot shines down -Z and leaves the axis only for a shifted image.
        EXPECT_LT(m.v3.z, 0.0);
        EXPECT_NEAR(Dot(m.v1, m.v2), 0.0, 1e-12);
        EXPECT_NEAR(Dot(m.v1, m.v3), 0.0, 1e-12);
        EXPECT_NEAR(Dot(m.v3, m.v3), 1.0, 1e-12);
        EXPECT_EQ(std::abs(m.v3.x) > 1e-6, shift != 0.0);
        // The collar of the gate box.
        BaseObject* gate = Child(parent, "Projection");
        ASSERT_NE(gate, nullptr);
        EXPECT_DOUBLE_EQ(gate->GetDataInstance()->GetFloat(2014),
                         common_ketra::ProjectionGateScale(1.5, 0.5625, shift, 0.0, 5.0) /
                             common_ketra::OpenBoxCacheScale(1.5, 5.0));
        EXPECT_NE(gate->GetDataInstance()->GetVector(2012), Vector());
        BaseObject::Free(parent);
    }
}

// The gobo renderer's pictures: a projector with a card slide, built as the viewport would on the driven
// clock.
class GoboPictureTest : public ProjectionGateTest {
protected:
    void SetUp() override {
        ProjectionGateTest::SetUp();
        ResetDocuments();
        shader_ = GiveSlide(projector_);
    }

    // One viewport (or render) build: answers the gobo light's picture path ("" when none was made).
    std::string Build(double shiftX, Int32 mode = 1, Int32 cardWidth = 1920) {
        return BuildFor(projector_, document_, shiftX, mode, cardWidth);
    }
    std::string BuildFor(BaseObject* projector, BaseDocument* document, double shiftX, Int32 mode,
                         Int32 cardWidth, Int32 slot = 0) {
        BaseObject* parent = MakeGateParent();
        RendererRecord record;
        record.projector = projector;
        record.document = document;
        record.cardWidth = cardWidth;
        record.renderMode = mode;
        record.slot = slot;
        BuildProjectionLight(parent, Vector(0, 0, -1), 1.2, 0.5625, shiftX, 0.0, 5.0, &record, 1.0);
        std::string path;
        if (BaseObject* gobo = Child(parent, "ProjectionLight Redshift")) {
            path = gobo->GetDataInstance()->GetContainer(GOBOLIGHT_PICTURE).GetFilename(1000).Utf8();
            last_cone_ = gobo->GetDataInstance()->GetFloat(GOBOLIGHT_CONEANGLE);
            EXPECT_EQ(gobo->GetEditorMode(), MODE_OFF);
            EXPECT_EQ(Child(parent, "ProjectionLight")->GetRenderMode(), MODE_OFF);
            EXPECT_EQ(Child(parent, "Projection")->GetRenderMode(), MODE_OFF);
        }
        BaseObject::Free(parent);
        return path;
    }
    GoboCacheEntry View() const { return FindViewGobo(document_->GetNodeSerial(), projector_->GetGUID(), 0); }
    static Int32 Counter() { return InspectGoboCaches().fileCounter; }

    BaseShader* shader_ = nullptr;
    double last_cone_ = 0.0;
};

TEST_F(GoboPictureTest, OnlyTheGoboRendererWithACardWritesPictures) {
    BaseObject* parent = MakeGateParent();
    BuildProjectionLight(parent, Vector(0, 0, -1), 1.2, 0.5625, 0.0, 0.0, 5.0, nullptr, 1.0);
    EXPECT_EQ(Child(parent, "ProjectionLight Redshift"), nullptr);
    EXPECT_EQ(Child(parent, "ProjectionLight")->GetRenderMode(), MODE_ON);
    BaseObject::Free(parent);
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(Build(0.0, 0), "");  // a record of mode 0 counts as absent
    // A flat slide: no card shader, no gobo light.
    projector_->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, nullptr);
    EXPECT_EQ(Build(0.0), "");
    EXPECT_EQ(Counter(), 0);
}

TEST_F(GoboPictureTest, ViewportPreviewsThenRefinesAfterThePause) {
    Activate();
    const std::string first = Build(0.0);
    ASSERT_FALSE(first.empty());
    const Int32 full = View().requestedEdge;
    EXPECT_EQ(View().edge, full);  // the first picture is written at full size
    EXPECT_NE(View().fileName.find("gobo_" + std::to_string(projector_->GetGUID()) + "_0_view_1.tif"),
              std::string::npos);
    EXPECT_EQ(Build(0.0), first);  // unchanged: reused
    EXPECT_EQ(Counter(), 1);

    maxon::AdvanceClock(1000);
    const std::string preview = Build(0.2);
    EXPECT_NE(preview, first);
    EXPECT_EQ(View().edge, full / 4 >= 257 ? full / 4 : 256);
    EXPECT_FALSE(
        TextureRamDisk::Exists(String("gobo_" + std::to_string(projector_->GetGUID()) + "_0_view_1.tif")));
    EXPECT_TRUE(InspectGoboCaches().refineTimerArmed);
    EXPECT_EQ(InspectGoboCaches().refineQueue.size(), 1u);
    const std::string quarterName = View().fileName;

    maxon::AdvanceClock(499);
    EXPECT_EQ(Build(0.2), preview);  // within 499 ms the preview is reused
    EXPECT_EQ(maxon::RunDueTimers(), 0u);

    maxon::AdvanceClock(1);  // 500 ms after the preview
    const UInt32 dirtyBefore = projector_->GetDirty(DirtyFlags::Data);
    const Int64 stopsBefore = StopAllThreadsCount();
    EXPECT_EQ(maxon::RunDueTimers(), 1u);
    maxon::RunMainThreadJobs();
    EXPECT_GT(projector_->GetDirty(DirtyFlags::Data), dirtyBefore);
    EXPECT_EQ(StopAllThreadsCount(), stopsBefore + 1);
    EXPECT_FALSE(InspectGoboCaches().refineTimerArmed);
    EXPECT_TRUE(InspectGoboCaches().refineQueue.empty());

    const std::string refined = Build(0.2);
    EXPECT_NE(refined, preview);
    EXPECT_EQ(View().edge, full);
    EXPECT_FALSE(TextureRamDisk::Exists(String(quarterName)));
    EXPECT_EQ(Build(0.2), refined);
}

TEST_F(GoboPictureTest, EarlyTimerRearmsForTheRestPlusFifteen) {
    Activate();
    Build(0.0);
    const Int64 start = maxon::ClockMilliseconds() + 1000;
    maxon::AdvanceClock(1000);
    Build(0.1);  // the first preview arms the timer for 500 ms
    ASSERT_EQ(maxon::NextTimerDue(), start + 500);
    for (const Int64 at : {100, 300, 450}) {
        maxon::AdvanceClock(start + at - maxon::ClockMilliseconds());
        Build(0.1 + static_cast<double>(at) / 1000.0);
    }
    EXPECT_EQ(maxon::NextTimerDue(), start + 500);  // still the one timer
    maxon::AdvanceClock(start + 500 - maxon::ClockMilliseconds());
    const UInt32 dirtyBefore = projector_->GetDirty(DirtyFlags::Data);
    EXPECT_EQ(maxon::RunDueTimers(), 1u);
    maxon::RunMainThreadJobs();
    EXPECT_EQ(projector_->GetDirty(DirtyFlags::Data), dirtyBefore);  // only 50 ms since the last preview
    EXPECT_EQ(maxon::NextTimerDue(), start + 450 + 515);
    maxon::AdvanceClock(start + 965 - maxon::ClockMilliseconds());
    EXPECT_EQ(maxon::RunDueTimers(), 1u);
    maxon::RunMainThreadJobs();
    EXPECT_GT(projector_->GetDirty(DirtyFlags::Data), dirtyBefore);
}

TEST_F(GoboPictureTest, SmallEdgesAreNeverPreviewed) {
    Build(0.0, 1, 16);
    ASSERT_EQ(View().requestedEdge, 256);
    maxon::AdvanceClock(1000);
    Build(0.2, 1, 16);
    EXPECT_EQ(View().edge, 256);
    EXPECT_FALSE(InspectGoboCaches().refineTimerArmed);
    EXPECT_TRUE(InspectGoboCaches().refineQueue.empty());
}

TEST_F(GoboPictureTest, DeferredRebuildWithoutAnActiveProjectorDropsTheQueue) {
    Build(0.0);
    maxon::AdvanceClock(1000);
    Build(0.3);
    EXPECT_EQ(InspectGoboCaches().refineQueue.size(), 1u);
    maxon::AdvanceClock(600);
    const UInt32 dirtyBefore = projector_->GetDirty(DirtyFlags::Data);
    maxon::RunDueTimers();
    maxon::RunMainThreadJobs();
    EXPECT_TRUE(InspectGoboCaches().refineQueue.empty());
    EXPECT_EQ(projector_->GetDirty(DirtyFlags::Data), dirtyBefore);  // its document is not the active one
}

TEST_F(GoboPictureTest, FreedDocumentTakesItsPicturesAlong) {
    BaseDocument* other = BaseDocument::Alloc();
    const UInt64 otherId = other->GetNodeSerial();
    BaseObject* elsewhere = BaseObject::Alloc(kProjectorObjectId);
    other->InsertObject(elsewhere, nullptr);
    GiveSlide(elsewhere, other);
    const UInt64 elsewhereId = elsewhere->GetGUID();
    ASSERT_FALSE(BuildFor(elsewhere, other, 0.0, 1, 1920).empty());
    const GoboCacheEntry entry = FindViewGobo(otherId, elsewhereId, 0);
    ASSERT_FALSE(entry.fileName.empty());
    EXPECT_TRUE(TextureRamDisk::Exists(String(entry.fileName)));
    Build(0.0);
    EXPECT_EQ(InspectGoboCaches().viewEntries, 2u);
    BaseDocument::Free(other);
    EXPECT_EQ(InspectGoboCaches().viewEntries, 1u);
    EXPECT_FALSE(TextureRamDisk::Exists(String(entry.fileName)));
    EXPECT_TRUE(FindViewGobo(otherId, elsewhereId, 0).fileName.empty());
}

TEST_F(GoboPictureTest, RenderPicturesAreKeptForTheLast128) {
    const std::string first = Build(0.0, 2, 16);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(InspectGoboCaches().frontRenderFile, "gobo_render_1.png");
    EXPECT_EQ(Build(0.0, 2, 16), first);
    EXPECT_EQ(Counter(), 1);
    for (int i = 1; i < 128; ++i) Build(0.001 * i, 2, 16);
    EXPECT_EQ(InspectGoboCaches().renderEntries, 128u);
    EXPECT_TRUE(TextureRamDisk::Exists(String("gobo_render_1.png")));
    Build(0.5, 2, 16);  // the 129th picture
    EXPECT_EQ(InspectGoboCaches().renderEntries, 128u);
    EXPECT_FALSE(TextureRamDisk::Exists(String("gobo_render_1.png")));
    EXPECT_EQ(InspectGoboCaches().frontRenderFile, "gobo_render_2.png");
}

TEST_F(GoboPictureTest, FarShiftsAreCappedAtEightyFiveDegrees) {
    Build(40.0, 2, 16);
    EXPECT_DOUBLE_EQ(last_cone_, 2.0 * std::atan(11.43));
    EXPECT_DOUBLE_EQ(common_ketra::UntiltedGoboWindow(1.2, 0.5625, 40.0, 0.0).cone_tangent, 11.43);
}

TEST_F(GoboPictureTest, LeftoversOfAFormerRunAreDeletedOnce) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("halyx_gobo_test_" + std::to_string(getpid()) + "_" + std::to_string(projector_->GetGUID()));
    std::filesystem::create_directories(root / kGoboLeftoverFolder / "gobo_folder");
    for (const char* name : {"gobo_old.png", "keep.png"})
        std::ofstream(root / kGoboLeftoverFolder / name) << "x";
    const Filename previous = GeGetHostPath(kHostPathStartupWrite);
    SetStartupWritePath(Filename::FromPath(root));
    Build(0.0);
    EXPECT_FALSE(std::filesystem::exists(root / kGoboLeftoverFolder / "gobo_old.png"));
    EXPECT_TRUE(std::filesystem::exists(root / kGoboLeftoverFolder / "keep.png"));
    EXPECT_TRUE(std::filesystem::is_directory(root / kGoboLeftoverFolder / "gobo_folder"));
    std::ofstream(root / kGoboLeftoverFolder / "gobo_new.png") << "x";
    maxon::AdvanceClock(1000);
    Build(0.2);  // not again in this process
    EXPECT_TRUE(std::filesystem::exists(root / kGoboLeftoverFolder / "gobo_new.png"));
    SetStartupWritePath(previous);
    std::filesystem::remove_all(root);
}

// A light's picture is held on the RAM disk and rendered when it is first read, as the card window that the
// shader's own rendering gives, byte for byte; the lights that show the same window of the same card (the
// units of a stack, the render and viewport pictures) share one picture's pixels, and another window gets
// its own.
TEST_F(GoboPictureTest, PicturesAreRenderedOnFirstReadAndSharedByTheirWindow) {
    const std::string unit1 = BuildFor(projector_, document_, 0.1, 1, 512, 1);
    const std::string unit2 = BuildFor(projector_, document_, 0.1, 1, 512, 2);
    const std::string render = Build(0.1, 2, 512);
    const std::string other = BuildFor(projector_, document_, 0.3, 1, 512, 3);
    ASSERT_NE(unit1, unit2);
    const auto p1 = FindHeldPicture(Filename(unit1)), p2 = FindHeldPicture(Filename(unit2));
    const auto pr = FindHeldPicture(Filename(render)), po = FindHeldPicture(Filename(other));
    ASSERT_TRUE(p1 && p2 && pr && po);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1->GetFormat(), kImageFormatTiff);
    EXPECT_EQ(pr->GetFormat(), kImageFormatPng);
    EXPECT_FALSE(p1->IsMade());
    EXPECT_FALSE(po->IsMade());
    EXPECT_EQ(Counter(), 4);

    BaseBitmap read;
    ASSERT_EQ(read.Init(Filename(unit2)), ImageResult::Ok);
    EXPECT_TRUE(p1->IsMade());
    EXPECT_FALSE(po->IsMade());
    EXPECT_EQ(pr->Pixels(), p1->Pixels());  // the render picture is made from the same pixels
    EXPECT_NE(po->Pixels(), p1->Pixels());

    const common_ketra::GoboSquare square = common_ketra::UntiltedGoboWindow(1.2, 0.5625, 0.1, 0.0);
    const common_ketra::CardRect window =
        common_ketra::GoboWindow(common_ketra::GoboRecord{square.side, square.u0, square.v0}, 0.5625);
    const Int32 edge = common_ketra::GoboEdge(square.side, 512, false);
    BaseBitmap direct;
    ASSERT_EQ(direct.Init(edge, edge, 24), ImageResult::Ok);
    ASSERT_TRUE(RenderTestCard(shader_, &direct, window.u0, window.v0, window.u1, window.v1));
    EXPECT_EQ(read.GetBw(), edge);
    EXPECT_EQ(read.RgbBytes(), direct.RgbBytes());
    // The file's bytes are the picture encoded.
    const auto bytes = maxon::IoReadFile(maxon::Url::FromFilename(Filename(render)));
    ASSERT_TRUE(bytes);
    BaseBitmap decoded;
    ASSERT_EQ(decoded.InitFromBytes(bytes.GetValue()), ImageResult::Ok);
    EXPECT_EQ(decoded.RgbBytes(), direct.RgbBytes());
}

TEST_F(GoboPictureTest, RenderGoboPictureForAPersonToSee) {
    const std::string path = Build(0.25, 2, 512);
    ASSERT_FALSE(path.empty());
    BaseBitmap picture;
    ASSERT_EQ(picture.Init(Filename(path)), ImageResult::Ok);
    EXPECT_GT(picture.GetBw(), 256);
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "projection_light";
    std::filesystem::create_directories(out);
    EXPECT_EQ(picture.Save(Filename::FromPath(out / "render_gobo_shifted.png"), 1023671), ImageResult::Ok);
}

TEST(SlideLensAnchor, MovesTheAnchorAlongTheBeamAxis) {
    const Matrix identity;
    Vector anchor(10, 20, 30);
    Vector axis;
    double along = 0.0;
    double across = -1.0;
    // The pivot moves 10 cm back along the beam and 3 cm to the side.
    ASSERT_TRUE(SlideLensAnchorInHostFrames(identity, identity, Vector(0, 0, -1), Vector(0, -20, 55),
                                            Vector(0, 0, -1), Vector(3, -20, 65), anchor, axis, along,
                                            across));
    EXPECT_NEAR(axis.GetLength(), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(along), 10.0, 1e-9);
    EXPECT_NEAR(across, 3.0, 1e-9);
    EXPECT_NEAR((anchor - (Vector(10, 20, 30) + axis * along)).GetLength(), 0.0, 1e-9);
    // No usable axis: nothing is written.
    Vector kept(1, 2, 3);
    Vector keptAxis(4, 5, 6);
    double keptAlong = 7.0;
    double keptAcross = 8.0;
    EXPECT_FALSE(SlideLensAnchorInHostFrames(identity, identity, Vector(), Vector(), Vector(),
                                             Vector(1, 1, 1), kept, keptAxis, keptAlong, keptAcross));
    EXPECT_EQ(kept, Vector(1, 2, 3));
    EXPECT_EQ(keptAxis, Vector(4, 5, 6));
    EXPECT_EQ(keptAlong, 7.0);
    EXPECT_EQ(keptAcross, 8.0);
}

}  // namespace
}  // namespace cinema
