// A document's copy: everything a render of the copy needs, standing on its own, with its links and view
// cameras pointing into the copy; the original unchanged. Also the renderer's evaluation before a copy's
// render, the break test polled after each row, the thread slots and the wall clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/parallel.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host/tags.h"
#include "host/thread.h"

namespace cinema {
namespace {

struct DocumentFree {
    void operator()(BaseDocument* d) const { BaseDocument::Free(d); }
};
using OwnedDocument = std::unique_ptr<BaseDocument, DocumentFree>;

// A cube under a null with a texture tag linking the document's material, a camera that the active view
// looks through, and a container, render settings and video post of its own.
OwnedDocument MakeScene() {
    OwnedDocument doc(BaseDocument::Alloc());
    BaseMaterial* material = BaseMaterial::Alloc();
    material->SetName(String("Screen paint"));
    doc->InsertMaterial(material);
    BaseObject* group = BaseObject::Alloc(5140);
    group->SetName(String("Stage"));
    doc->InsertObject(group, nullptr);
    PolygonObject* cube = BuildCubeCache(Vector(100.0, 100.0, 100.0));
    cube->SetName(String("Box"));
    doc->InsertObject(cube, group);
    BaseTag* tag = BaseTag::Alloc(kTextureTagType);
    tag->GetDataInstance()->SetLink(kTextureTagMaterial, material);
    cube->InsertTagLast(tag);
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->SetName(String("Balcony"));
    camera->SetMg(Matrix(Vector(0.0, 0.0, -600.0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    doc->InsertObject(camera, nullptr, group);
    doc->GetActiveBaseDraw()->SetSceneCamera(camera);
    doc->GetDataInstance()->SetInt32(4242, 7);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_XRES, 64);
    doc->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_YRES, 48);
    doc->GetActiveRenderData()->InsertVideoPostLast(BaseVideoPost::Alloc(300001));
    doc->SetDocumentName(Filename("venue.json"));
    doc->ClearChanged();
    return doc;
}

TEST(DocumentCloneTest, TheCopyHoldsTheSceneWithItsLinksAndViewCameraInTheCopy) {
    OwnedDocument doc = MakeScene();
    OwnedDocument copy(doc->GetClone(1024));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(IsOpenDocument(copy.get()));
    EXPECT_FALSE(copy->GetChanged());
    EXPECT_EQ(copy->GetDocumentName().GetString(), "venue.json");
    EXPECT_EQ(copy->GetDataInstance()->GetInt32(4242), 7);
    EXPECT_EQ(copy->GetActiveRenderData()->GetDataInstance()->GetInt32(RDATA_XRES), 64);
    ASSERT_EQ(copy->GetActiveRenderData()->GetVideoPosts().size(), 1u);
    EXPECT_EQ(copy->GetActiveRenderData()->GetFirstVideoPost()->GetType(), 300001);

    BaseObject* group = copy->GetFirstObject();
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, doc->GetFirstObject());
    EXPECT_EQ(group->GetName().Utf8(), "Stage");
    BaseObject* box = group->GetDown();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetName().Utf8(), "Box");
    ASSERT_NE(box->GetFirstTag(), nullptr);
    ASSERT_EQ(copy->GetMaterials().size(), 1u);
    EXPECT_EQ(box->GetFirstTag()->GetDataInstance()->GetLink(kTextureTagMaterial, copy.get()),
              copy->GetMaterials()[0]);
    EXPECT_EQ(box->GetMarker(), doc->GetFirstObject()->GetDown()->GetMarker());

    BaseObject* camera = group->GetNext();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(copy->GetActiveBaseDraw()->GetSceneCamera(copy.get()), camera);
    EXPECT_NEAR(camera->GetMg().off.z, -600.0, 1e-9);

    // Changing the copy leaves the original alone.
    camera->SetMg(Matrix());
    BaseObject::Free(box);
    EXPECT_NE(doc->GetFirstObject()->GetDown(), nullptr);
    EXPECT_NEAR(doc->GetActiveBaseDraw()->GetSceneCamera(doc.get())->GetMg().off.z, -600.0, 1e-9);
    EXPECT_FALSE(doc->GetChanged());
}

TEST(DocumentCloneTest, ARefusedAllocationGivesNoCopy) {
    OwnedDocument doc = MakeScene();
    FailNextDocumentAllocations(1);
    EXPECT_EQ(doc->GetClone(), nullptr);
    OwnedDocument copy(doc->GetClone());
    EXPECT_NE(copy, nullptr);
}

// A thread whose break test trips once the renderer has polled it `after` times.
class CountingThread : public BaseThread {
public:
    explicit CountingThread(int after) : after_(after) {}
    bool TestBreak() override { return ++calls_ > after_; }
    int calls_ = 0;

private:
    int after_;
};

TEST(DocumentCloneTest, RenderPollsAfterEachRowAndEvaluatesWithFlagsThree) {
    maxon::SetMainThread();
    OwnedDocument doc = MakeScene();
    BaseContainer settings = *doc->GetActiveRenderData()->GetDataInstance();
    settings.SetInt32(RDATA_XRES, 8);
    settings.SetInt32(RDATA_YRES, 4);
    maxon::SetParallelLoopsSerial(true);
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    CountingThread never(1000);
    ASSERT_EQ(RenderDocument(doc.get(), settings, bitmap, 0, &never), RENDERRESULT::OK);
    // Before and after each of the four rows.
    EXPECT_EQ(never.calls_, 8);
    CountingThread second(1);
    EXPECT_EQ(RenderDocument(doc.get(), settings, bitmap, kRenderFlagsEvaluate, &second),
              RENDERRESULT::USERBREAK);
    maxon::SetParallelLoopsSerial(false);
    BaseBitmap::Free(bitmap);
}

TEST(DocumentCloneTest, ThreadSlotsWallClockAndStatusSpinner) {
    StatusSetText(String("Rendering frame 1 of 3"));
    const Int64 spins = StatusSpinCount();
    StatusSetSpin();
    EXPECT_TRUE(StatusSpinning());
    EXPECT_EQ(StatusSpinCount(), spins + 1);
    StatusClear();
    EXPECT_FALSE(StatusSpinning());
    EXPECT_EQ(StatusText().Utf8(), "");

    BaseThread thread;
    thread.Main();
    EXPECT_STREQ(thread.GetThreadName(), "Thread");
    const double before = GeGetMilliSeconds();
    maxon::JumpWallClock(120000.0);
    maxon::JumpWallClock(-5.0);  // the clock never goes back
    const double after = GeGetMilliSeconds();
    EXPECT_GE(after - before, 120000.0);
    EXPECT_LT(after - before, 180000.0);
}

}  // namespace
}  // namespace cinema
