// A document for the illumination measures: the projector object and "Sonde" registered, the document made
// active, and helpers for custom projectors and plain quads. A projector shines along its own +Z (as its
// build records the beam), so AddProjector turns it half a turn about Y: at p it shines along -Z; with width
// 200 cm and throw ratio 1.5 its 200 x 112.5 cm picture lies 300 cm ahead.
#pragma once

#include <gtest/gtest.h>

#include "host/document.h"
#include "host/events.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "projector/illumination/sonde_object.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"

namespace cinema::testing {

class IlluminationTest : public ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        ASSERT_TRUE(RegisterSondeObject());
        doc_ = BaseDocument::Alloc();
        ASSERT_NE(doc_, nullptr);
        SetActiveDocument(doc_);  // the host owns it now
        ResetDrawViewsCalls();
    }
    void TearDown() override {
        ResetDocuments();
        ResetDrawViewsCalls();
        ProjectorObjectTest::TearDown();
    }

public:
    // Helpers are public so that the scene builders of case tables can call them.
    // Appends the object at the end of the document's top level, or as the last child of `parent`.
    void Append(BaseObject* op, BaseObject* parent = nullptr) {
        BaseObject* last = parent ? parent->GetDownLast() : doc_->GetFirstObject();
        if (!parent) {
            while (last && last->GetNext()) last = last->GetNext();
        }
        doc_->InsertObject(op, last ? nullptr : parent, last);
    }

    // A custom projector at the position, shining along -Z: `width` cm wide at `width` x `ratio` cm.
    BaseObject* AddProjector(const Vector& position, double lumens = 5000.0, double width = 200.0,
                             double ratio = 1.5, const char* name = "P", BaseObject* parent = nullptr) {
        BaseObject* op = NewProjector();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCustomProjector);
        bc.SetFloat(kProjectorScreenWidth, width);
        bc.SetFloat(kProjectorThrowRatio, ratio);
        bc.SetFloat(kCustomLumens, lumens);
        op->SetName(String(name));
        op->SetMl(Matrix(position, Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
        Append(op, parent);
        return op;
    }

    // A quad in the plane z = `z`, centred at (cx, cy), `w` x `h` cm, facing +Z.
    PolygonObject* AddQuad(double cx, double cy, double z, double w, double h, BaseObject* parent = nullptr) {
        PolygonObject* quad = MakeQuad(cx, cy, z, w, h);
        Append(quad, parent);
        return quad;
    }
    static PolygonObject* MakeQuad(double cx, double cy, double z, double w, double h) {
        PolygonObject* quad = PolygonObject::Alloc(4, 1);
        EXPECT_NE(quad, nullptr);
        Vector* p = quad->GetPointW();
        p[0] = Vector(cx - w / 2, cy - h / 2, z);
        p[1] = Vector(cx + w / 2, cy - h / 2, z);
        p[2] = Vector(cx + w / 2, cy + h / 2, z);
        p[3] = Vector(cx - w / 2, cy + h / 2, z);
        quad->GetPolygonW()[0] = CPolygon{0, 1, 2, 3};
        quad->Message(kMsgUpdate);
        return quad;
    }
    // A "diapo" selection of the polygons on the object.
    static void AddSlideSelection(BaseObject* op, std::initializer_list<Int32> polygons) {
        auto* tag = static_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
        ASSERT_NE(tag, nullptr);
        tag->SetName(String("diapo"));
        for (Int32 p : polygons) tag->GetBaseSelect()->Select(p);
        op->InsertTagLast(tag);
    }

    // The active view, its camera at (0, 0, 800) looking along -Z (screen right is world -X).
    BaseDraw* FrontView() {
        BaseDraw* view = doc_->GetActiveBaseDraw();
        view->GetEditorCamera()->SetMg(
            Matrix(Vector(0.0, 0.0, 800.0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
        return view;
    }

    BaseDocument* doc_ = nullptr;
};

}  // namespace cinema::testing
