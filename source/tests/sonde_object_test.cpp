/*
 * Allocates Sonde objects, adds them to the fixture's document and calls Init, Message,
 * GetVirtualObjects and Draw directly on their node data. The switches are set in the object's
 * container before a call, and results are read from that container, the returned object, the
 * view's draw log or the measure left by Draw. Tests about what the Sonde draws or measures place
 * a projector on the same axis first. Where the Sonde's own geometry matters to the measure,
 * BuildCache must run before the object pass.
 */
#include "projector/illumination/sonde_object.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/base_draw.h"
#include "illumination_fixture.h"
#include "projector/assembly/gate_box.h"

namespace cinema {
namespace {

class SondeObjectTest : public testing::IlluminationTest {
protected:
    BaseObject* AddSonde(const Vector& position) {
        BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
        EXPECT_NE(sonde, nullptr);
        sonde->SetRelPos(position);
        Append(sonde);
        return sonde;
    }
    // Needs an object allocated as kSondeObjectId, because the node data is dereferenced at once.
    static SondeObject& Data(BaseObject* sonde) { return *sonde->GetNodeData<SondeObject>(); }
    // Draws the Sonde's object pass into a fresh log of the view.
    DRAWRESULT DrawObjectPass(BaseObject* sonde, BaseDraw* view) {
        // Starting a new drawing drops the earlier entries, so a test that draws twice still
        // counts one text and not two.
        view->BeginDrawing();
        BaseDrawHelp help(doc_, view, sonde);
        return Data(sonde).Draw(sonde, DRAWPASS::OBJECT, view, &help);
    }
    static int HudTextCount(const BaseDraw* view) {
        return static_cast<int>(
            std::count_if(view->GetDrawLog().begin(), view->GetDrawLog().end(),
                          [](const DrawCall& c) { return c.kind == DrawCallKind::HUDText; }));
    }
};

TEST_F(SondeObjectTest, DefaultsAndCopies) {
    BaseObject* sonde = AddSonde(Vector());
    const BaseContainer& bc = *sonde->GetDataInstance();
    EXPECT_TRUE(bc.GetBool(kSondeBuildGeometry));
    // The fallback is the opposite of the expected value, so a default that was never stored fails
    // here.
    EXPECT_FALSE(bc.GetBool(kSondeAlwaysShow, true));
    EXPECT_TRUE(bc.GetBool(kSondeOcclusion));
    for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize}) EXPECT_TRUE(bc.GetBool(id));
    // Switched off so that an Init which wrote the defaults into a copy would turn it on again and
    // be caught.
    sonde->GetDataInstance()->SetBool(kSondeOcclusion, false);
    SondeObject fresh;
    EXPECT_TRUE(fresh.Init(sonde, true));  // a copy keeps what it was given
    EXPECT_FALSE(sonde->GetDataInstance()->GetBool(kSondeOcclusion, true));
    EXPECT_FALSE(fresh.Init(nullptr, false));
}

TEST_F(SondeObjectTest, LoadingAnOldSceneShowsEveryValue) {
    BaseObject* sonde = AddSonde(Vector());
    BaseContainer& bc = *sonde->GetDataInstance();
    for (Int32 id : {kSondeShowLux, kSondeShowDistance, kSondeShowPixelSize}) bc.RemoveData(id);
    bc.SetBool(kSondeShowDistance, false);
    // With this type, unlike the merge type below, the message is answered with true but missing
    // values stay missing.
    DocumentInfoData save{1002, doc_};
    EXPECT_TRUE(Data(sonde).Message(sonde, MSG_DOCUMENTINFO, &save));
    // GetBool could not tell a missing value from a stored false, so the pointer is checked.
    EXPECT_EQ(bc.GetDataPointer(kSondeShowLux), nullptr);
    DocumentInfoData load{MSG_DOCUMENTINFO_TYPE_MERGE, doc_};
    EXPECT_TRUE(Data(sonde).Message(sonde, MSG_DOCUMENTINFO, &load));
    EXPECT_TRUE(bc.GetBool(kSondeShowLux));
    EXPECT_TRUE(bc.GetBool(kSondeShowPixelSize));
    EXPECT_FALSE(bc.GetBool(kSondeShowDistance, true));  // present values stay
}

TEST_F(SondeObjectTest, TheProbeMeshAndItsTags) {
    BaseObject* sonde = AddSonde(Vector());
    BaseObject* out = Data(sonde).GetVirtualObjects(sonde, nullptr);
    auto* mesh = dynamic_cast<PolygonObject*>(out);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPointCount(), 257);
    EXPECT_EQ(mesh->GetPolygonCount(), 264);
    const std::vector<BaseTag*>& tags = mesh->GetTags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0]->GetType(), kDisplayTagType);
    EXPECT_EQ(tags[1]->GetType(), kCompositingTagType);
    EXPECT_EQ(tags[2]->GetType(), kPhongTagType);
    EXPECT_TRUE(tags[2]->GetDataInstance()->GetBool(kPhongAngleLimit));
    // The limit is stored in radians: 40 degrees is about 0.698.
    EXPECT_DOUBLE_EQ(tags[2]->GetDataInstance()->GetFloat(kPhongAngle),
                     40.0 * 3.14159265358979323846 / 180.0);
    EXPECT_EQ(tags[0]->GetDataInstance()->GetInt32(1000), 4);
    // Every point within the radius, the mesh's up axis the host's +Y.
    Float top = 0.0;
    for (Int32 i = 0; i < mesh->GetPointCount(); ++i) {
        EXPECT_LE(mesh->GetPointR()[i].GetLength(), kSondeRadius * 1.5);
        top = std::max(top, mesh->GetPointR()[i].y);
    }
    // top starts at 0, so a mesh with no point above the origin fails.
    EXPECT_GT(top, 0.0);
    BaseObject::Free(out);

    sonde->GetDataInstance()->SetBool(kSondeBuildGeometry, false);
    // Without geometry the result is a null object and not nullptr, so it still has to be freed.
    out = Data(sonde).GetVirtualObjects(sonde, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetType(), kNullObjectType);
    BaseObject::Free(out);
    // Makes the mesh allocation fail, which must give nullptr and leaves nothing to free.
    FailNextPolygonObjectAllocations(1);
    sonde->GetDataInstance()->SetBool(kSondeBuildGeometry, true);
    EXPECT_EQ(Data(sonde).GetVirtualObjects(sonde, nullptr), nullptr);
}

TEST_F(SondeObjectTest, ItShowsTheMeasureWhenSelectedOrAskedTo) {
    AddProjector(Vector(0, 0, 300));
    BaseObject* sonde = AddSonde(Vector(0, 0, 50));
    BaseDraw* view = FrontView();
    EXPECT_EQ(DrawObjectPass(sonde, view), DRAWRESULT::SKIP);
    EXPECT_TRUE(view->GetDrawLog().empty());  // unselected: only its geometry

    doc_->SetActiveObject(sonde, SELECTION_NEW);
    DrawObjectPass(sonde, view);
    EXPECT_EQ(HudTextCount(view), 1);
    // The Sonde at z = 0 measures 2222.2 within 0.05 in the next test, so a value above 2222.3
    // shows that moving 50 towards the projector raised it.
    EXPECT_GT(Data(sonde).measure.total, 2222.3);  // nearer the lens than the picture

    // Clears the selection, so the text drawn next can come from kSondeAlwaysShow alone.
    doc_->SetActiveObject(nullptr, SELECTION_NEW);
    sonde->GetDataInstance()->SetBool(kSondeAlwaysShow, true);
    DrawObjectPass(sonde, view);
    EXPECT_EQ(HudTextCount(view), 1);

    // Not in the active view, or another pass: nothing of its own.
    BaseDraw* other = doc_->AddBaseDraw();
    DrawObjectPass(sonde, other);
    EXPECT_TRUE(other->GetDrawLog().empty());
    // DrawObjectPass is tied to the object pass, so this one is set up by hand, including the
    // clearing of the log.
    view->BeginDrawing();
    BaseDrawHelp help(doc_, view, sonde);
    Data(sonde).Draw(sonde, DRAWPASS::HANDLES, view, &help);
    EXPECT_TRUE(view->GetDrawLog().empty());
}

TEST_F(SondeObjectTest, AnEmptyNullStillMeasures) {
    AddProjector(Vector(0, 0, 300));
    BaseObject* sonde = AddSonde(Vector(0, 0, 0));
    sonde->GetDataInstance()->SetBool(kSondeBuildGeometry, false);
    sonde->GetDataInstance()->SetBool(kSondeAlwaysShow, true);
    ASSERT_NE(sonde->BuildCache(doc_), nullptr);
    DrawObjectPass(sonde, FrontView());
    EXPECT_NEAR(Data(sonde).measure.total, 2222.2, 0.05);
}

TEST_F(SondeObjectTest, ASondeNeverShadowsItselfButAnotherDoes) {
    AddProjector(Vector(0, 0, 300));
    BaseObject* sonde = AddSonde(Vector(0, 0, 100));
    sonde->GetDataInstance()->SetBool(kSondeAlwaysShow, true);
    // Gives the Sonde a mesh of its own; without one, the check that it does not shadow itself
    // would prove nothing.
    ASSERT_NE(sonde->BuildCache(doc_), nullptr);
    BaseDraw* view = FrontView();
    DrawObjectPass(sonde, view);
    ASSERT_EQ(Data(sonde).measure.contributions.size(), 1u);

    // At z = 200 it lies on the line from the measured Sonde at 100 to the projector at 300.
    BaseObject* between = AddSonde(Vector(0, 0, 200));
    ASSERT_NE(between->BuildCache(doc_), nullptr);
    DrawObjectPass(sonde, view);
    EXPECT_TRUE(Data(sonde).measure.contributions.empty());
    // Getting the contribution back with occlusion off shows that the shadow test had removed it.
    sonde->GetDataInstance()->SetBool(kSondeOcclusion, false);
    DrawObjectPass(sonde, view);
    EXPECT_EQ(Data(sonde).measure.contributions.size(), 1u);
    // A hidden Sonde's mesh is not entered.
    sonde->GetDataInstance()->SetBool(kSondeOcclusion, true);
    between->SetEditorMode(MODE_OFF);
    DrawObjectPass(sonde, view);
    EXPECT_EQ(Data(sonde).measure.contributions.size(), 1u);
}

}  // namespace
}  // namespace cinema
