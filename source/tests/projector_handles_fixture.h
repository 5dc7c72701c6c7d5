// Projector objects in a document with one view, its editor camera 1000 cm in front of the origin looking
// along +Z, for the handle tests; the input state and the main thread set for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/handles.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/polygon_object.h"
#include "optics_test_fixture.h"
#include "projector/record/projector_params.h"

namespace cinema::testing {

class ProjectorHandlesTest : public OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
        ResetInputState();
        NewDocument();
    }
    // A fresh document (the previous one freed) whose view's camera stands 1000 cm in front of the origin.
    void NewDocument() {
        BaseDocument::Free(doc_);
        doc_ = BaseDocument::Alloc();
        ASSERT_NE(doc_, nullptr);
        view_ = doc_->GetActiveBaseDraw();
        Matrix camera;
        camera.off = Vector(0.0, 0.0, -1000.0);
        view_->GetEditorCamera()->SetMg(camera);
    }
    void TearDown() override {
        BaseDocument::Free(doc_);
        ResetInputState();
        OpticsObjectTest::TearDown();
    }

    // A custom projector at the origin in the document: 200 cm wide at throw ratio 1.5 (screen width
    // mode), throw range 0.1..10, full shift travel.
    BaseObject* Add() {
        BaseObject* op = NewProjector();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCustomProjector);
        bc.SetInt32(kProjectorCalcMode, 1);
        bc.SetFloat(kProjectorScreenWidth, 200.0);
        bc.SetFloat(kProjectorWidthRequest, 200.0);
        bc.SetFloat(kProjectorThrowRatio, 1.5);
        bc.SetFloat(kCustomTrMin, 0.1);
        bc.SetFloat(kCustomTrMax, 10.0);
        for (Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight})
            bc.SetFloat(id, 1.0);
        doc_->InsertObject(op, nullptr);
        return op;
    }
    // A generated cache holding a 100 cm "Body" box at `centre` (object coordinates) and a "ProjectorCamera"
    // at the origin looking along +Z.
    static BaseObject* GiveCache(BaseObject* op, const Vector& centre) {
        BaseObject* root = BaseObject::Alloc(kNullObjectType);
        PolygonObject* body = BuildCubeCache(Vector(100.0, 100.0, 100.0));
        body->SetName(String("Body"));
        Matrix m;
        m.off = centre;
        body->SetMl(m);
        body->InsertUnder(root);
        BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
        camera->SetName(String("ProjectorCamera"));
        camera->InsertUnderLast(root);
        op->SetCache(root);
        return camera;
    }
    Vector Screen(BaseObject* op, Int32 id) {
        HandleInfo info;
        Generator(op).GetHandle(op, id, info);
        return view_->WS(op->GetMg() * info.position);
    }

    BaseDocument* doc_ = nullptr;
    BaseDraw* view_ = nullptr;
};

}  // namespace cinema::testing
