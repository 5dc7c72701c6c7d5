/*
 * Checks the chain of video posts held by a document's render settings: linking and unlinking, the
 * disabled bit, dirty counting, and a round trip through the scene text. The fixture registers one
 * plugin type around each test, so nodes allocated with that type carry a TintData and start with
 * 1.0 under id 2002. One test works on live nodes; the other writes the document to text, reads it
 * back and compares what arrives.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/document.h"
#include "host/gradient.h"
#include "host/plugins.h"
#include "host/render_data.h"
#include "host/scene_file.h"

namespace cinema {
namespace {

constexpr Int32 kTintType = 424320;

class TintData : public VideoPostData {
public:
    bool Init(GeListNode* node, bool is_clone) override {
        // A clone skips this write, so Init does not put the default 1.0 over a value the clone is
        // meant to keep.
        if (!is_clone) static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(2002, 1.0);
        return true;
    }
};

class VideoPostList : public testing::Test {
protected:
    void SetUp() override {
        // The registry is one shared instance, so it is emptied before registering and again in
        // TearDown; a type left by another test cannot mix with this one.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterVideoPostPlugin(
            kTintType, "Tint", 0, [] { return static_cast<NodeData*>(new TintData); }, "", 0, 500));
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

TEST_F(VideoPostList, NodesKeepTheirOrderBitsDataAndDirtyCount) {
    BaseDocument doc;
    RenderData* rd = doc.GetActiveRenderData();
    BaseVideoPost* a = BaseVideoPost::Alloc(kTintType);
    BaseVideoPost* b = BaseVideoPost::Alloc(kTintType);
    // Type 77 is not registered by the fixture, yet Alloc still answers a node; it merely has no
    // plugin data, which the null check below relies on.
    BaseVideoPost* plain = BaseVideoPost::Alloc(77);
    ASSERT_TRUE(a && b && plain);
    EXPECT_NE(a->GetNodeData<TintData>(), nullptr);  // the registered plugin's data, initialised
    EXPECT_EQ(a->GetDataInstance()->GetFloat(2002), 1.0);
    EXPECT_EQ(plain->GetNodeData(), nullptr);
    rd->InsertVideoPost(a);
    rd->InsertVideoPost(b);         // first
    rd->InsertVideoPost(plain, b);  // after b
    EXPECT_EQ(rd->GetFirstVideoPost(), b);
    EXPECT_EQ(b->GetNext(), plain);
    EXPECT_EQ(plain->GetNext(), a);
    EXPECT_EQ(a->GetNext(), nullptr);
    EXPECT_EQ(a->GetPred(), plain);
    EXPECT_EQ(b->GetPred(), nullptr);
    // Removing only unlinks: the neighbours close up and the node stays alive, so it has to be
    // freed by hand afterwards.
    plain->Remove();
    EXPECT_EQ(b->GetNext(), a);
    EXPECT_EQ(plain->GetNext(), nullptr);
    BaseVideoPost::Free(plain);

    EXPECT_TRUE(a->IsEnabled());
    a->SetBit(BIT_VPDISABLED);
    EXPECT_FALSE(a->IsEnabled());
    a->SetEnabled(true);
    EXPECT_FALSE(a->GetBit(BIT_VPDISABLED));

    const UInt32 dirty = b->GetDirty(DirtyFlags::Data);
    ASSERT_TRUE(b->SetParameter(DescID(2002), GeData(0.5)));
    EXPECT_EQ(b->GetDirty(DirtyFlags::Data), dirty + 1);
}

TEST_F(VideoPostList, TheListIsSavedWithTheScene) {
    BaseDocument doc;
    RenderData* rd = doc.GetActiveRenderData();
    BaseVideoPost* first = BaseVideoPost::Alloc(kTintType);
    first->SetBit(BIT_VPDISABLED);
    first->GetDataInstance()->SetFloat(2002, 0.25);
    Gradient ramp;
    GradientKnot knot;
    knot.col = Vector(74, 29, 11) * (1.0 / 255.0);
    knot.interpolation = kGradientInterpolationSmooth;
    ramp.InsertKnot(knot);
    // The same knot object is changed and inserted again, so the smooth interpolation set above
    // carries over to the second knot.
    knot.pos = 1.0;
    knot.index = 1;
    knot.col = Vector(1.0, 0.9, 0.8);
    ramp.InsertKnot(knot);
    first->GetDataInstance()->SetData(2001, MakeGradientData(ramp));
    rd->InsertVideoPostLast(first);
    // This node keeps its defaults; after loading it must be enabled with 1.0, which shows that
    // the first node's bit and 0.25 did not spread to it.
    rd->InsertVideoPostLast(BaseVideoPost::Alloc(kTintType));
    std::string text;
    ASSERT_TRUE(WriteSceneText(doc, text));
    String error;
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_TRUE(loaded) << error.Utf8();
    const BaseVideoPost* p = loaded->GetActiveRenderData()->GetFirstVideoPost();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetBit(BIT_VPDISABLED));
    EXPECT_EQ(p->GetDataInstance()->GetFloat(2002), 0.25);
    const Gradient* loaded_ramp = GetGradient(p->GetDataInstance()->GetData(2001));
    ASSERT_NE(loaded_ramp, nullptr);
    EXPECT_EQ(*loaded_ramp, ramp);
    EXPECT_NE(p->GetNodeData<TintData>(), nullptr);
    ASSERT_NE(p->GetNext(), nullptr);
    EXPECT_TRUE(p->GetNext()->IsEnabled());
    EXPECT_EQ(p->GetNext()->GetDataInstance()->GetFloat(2002), 1.0);
}

}  // namespace
}  // namespace cinema
