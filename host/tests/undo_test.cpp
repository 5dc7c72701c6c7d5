/*
 * Checks that undo steps restore objects, settings and render data, and that selection, copying
 * and bounding boxes follow their rules. An undo step has a fixed call order: StartUndo opens it,
 * AddUndo records an element, EndUndo closes it and DoUndo plays it back. A record of a change
 * goes in before the edit it protects, the record of a new object after its insertion. Objects
 * left in a document or handed to a generator are not freed separately, while loose ones are freed
 * by the test that made them.
 */
#include <gtest/gtest.h>

#include "host/document.h"
#include "host/polygon_object.h"

namespace cinema {
namespace {

TEST(Undo, ANewObjectIsUndoneInOneStep) {
    BaseDocument doc;
    BaseObject* keep = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(keep, nullptr);
    ASSERT_TRUE(doc.StartUndo());
    BaseObject* made = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(made, nullptr);
    // The one record covers the position and the selection set below as well: undoing takes the
    // whole object away, so those edits need no records of their own.
    EXPECT_TRUE(doc.AddUndo(UNDOTYPE::NEWOBJ, made));
    made->SetRelPos(Vector(1, 2, 3));
    doc.SetActiveObject(made, 0);
    ASSERT_TRUE(doc.EndUndo());
    EXPECT_EQ(doc.GetUndoStepCount(), 1);
    EXPECT_EQ(doc.GetFirstObject(), made);
    // The identity is read before DoUndo because made must not be dereferenced once the undo has
    // removed the object. The lookup by GUID then shows that it is gone.
    const UInt64 guid = made->GetGUID();
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(FindObjectByGUID(guid), nullptr);
    EXPECT_EQ(doc.GetFirstObject(), keep);
    EXPECT_EQ(keep->GetNext(), nullptr);
    EXPECT_EQ(doc.GetActiveObject(), nullptr);
    EXPECT_FALSE(doc.DoUndo());
}

TEST(Undo, ChangesComeBackInReverseOrderAndEmptyStepsAreDropped) {
    BaseDocument doc;
    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(op, nullptr);
    op->GetDataInstance()->SetInt32(1, 10);
    op->SetName("before");

    // A step closed without a record is not counted, so it cannot become an undo that visibly does
    // nothing.
    ASSERT_TRUE(doc.StartUndo());
    ASSERT_TRUE(doc.EndUndo());
    EXPECT_EQ(doc.GetUndoStepCount(), 0);

    doc.StartUndo();
    // Entry 1 is recorded here at 10 and by the next record at 11, then set to 12. Played back
    // last to first it goes 12, 11, 10; in recording order it would end at 11.
    doc.AddUndo(UNDOTYPE::CHANGE, op);
    op->SetRelPos(Vector(5, 0, 0));
    op->SetName("after");
    op->GetDataInstance()->SetInt32(1, 11);
    doc.AddUndo(UNDOTYPE::CHANGE_SMALL, op);
    op->GetDataInstance()->SetInt32(1, 12);
    doc.AddUndo(UNDOTYPE::BITS, op);
    op->SetBit(BIT_ACTIVE);
    // Entry 5008 does not exist yet when this record is taken, so undoing has to remove the entry,
    // not just set it to some earlier value.
    doc.AddUndo(UNDOTYPE::CHANGE_SMALL, doc.GetActiveRenderData());
    doc.GetActiveRenderData()->GetDataInstance()->SetInt32(5008, 1920);
    doc.EndUndo();

    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(op->GetDataInstance()->GetInt32(1), 10);  // the first record wins, undone last
    EXPECT_EQ(op->GetRelPos(), Vector());
    EXPECT_EQ(op->GetName().Utf8(), "before");
    EXPECT_FALSE(op->GetBit(BIT_ACTIVE));
    EXPECT_FALSE(doc.GetActiveRenderData()->GetDataInstance()->Contains(5008));

    // Records refuse what the document does not hold; a record of an object freed since is skipped.
    BaseObject* loose = BaseObject::Alloc(kNullObjectType);
    doc.StartUndo();
    EXPECT_FALSE(doc.AddUndo(UNDOTYPE::CHANGE, loose));
    EXPECT_FALSE(doc.AddUndo(UNDOTYPE::CHANGE, doc.GetActiveRenderData()));
    BaseObject* gone = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(gone, nullptr);
    EXPECT_TRUE(doc.AddUndo(UNDOTYPE::CHANGE, gone));
    doc.EndUndo();
    // Freed after the step is closed, so the step holds a record whose object no longer exists.
    // DoUndo still succeeds and must not touch it.
    BaseObject::Free(gone);
    EXPECT_TRUE(doc.DoUndo());
    BaseObject::Free(loose);
    EXPECT_FALSE(doc.AddUndo(UNDOTYPE::CHANGE, op));  // no open step
}

TEST(Undo, TheEnableSwitchIsPartOfAnObjectChange) {
    BaseDocument doc;
    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(op, nullptr);
    EXPECT_TRUE(op->GetDeformMode());  // a new object is enabled
    doc.StartUndo();
    doc.AddUndo(UNDOTYPE::CHANGE, op);
    op->SetDeformMode(false);
    doc.EndUndo();
    // Cloned while op is disabled: a clone that merely started with the default of a new object
    // would come out enabled.
    BaseObject* copy = op->GetClone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetDeformMode());
    BaseObject::Free(copy);
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_TRUE(op->GetDeformMode());
}

TEST(Selection, TheActiveObjectIsTheLastSelectedWhileSelected) {
    BaseDocument doc;
    BaseObject* a = BaseObject::Alloc(kNullObjectType);
    BaseObject* b = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(b, nullptr);
    doc.InsertObject(a, nullptr);
    EXPECT_EQ(doc.GetActiveObject(), nullptr);
    doc.SetActiveObject(b, 0);
    // Mode 1 adds to the selection, 2 takes away from it and 0 replaces it. With b and then a
    // selected, a is active; taking a away makes b active again because it is still selected.
    doc.SetActiveObject(a, 1);
    EXPECT_EQ(doc.GetActiveObject(), a);
    doc.SetActiveObject(a, 2);
    EXPECT_EQ(doc.GetActiveObject(), b);
    doc.SetActiveObject(a, 0);  // select only this
    EXPECT_FALSE(b->GetBit(BIT_ACTIVE));
    EXPECT_EQ(doc.GetActiveObject(), a);
}

TEST(PolygonObjects, CopiesKeepGeometryAndVisibilityUnderANewIdentity) {
    PolygonObject* op = PolygonObject::Alloc(3, 1);
    op->GetPointW()[1] = Vector(1, 0, 0);
    op->GetPointW()[2] = Vector(0, 1, 0);
    op->GetPolygonW()[0] = CPolygon(0, 1, 2);
    op->SetEditorMode(MODE_OFF);
    op->SetRenderMode(MODE_ON);
    op->SetRenderMode(7);  // ignored
    BaseObject* copy = op->GetClone();
    // GetClone returns the base type, so the cast proves that the copy is a real PolygonObject
    // with its own geometry and not a plain object.
    auto* poly = dynamic_cast<PolygonObject*>(copy);
    ASSERT_NE(poly, nullptr);
    EXPECT_NE(poly->GetGUID(), op->GetGUID());
    EXPECT_EQ(poly->GetPointCount(), 3);
    EXPECT_EQ(poly->GetPointR()[2], Vector(0, 1, 0));
    EXPECT_TRUE(poly->GetPolygonR()[0].IsTriangle());
    EXPECT_EQ(poly->GetEditorMode(), MODE_OFF);
    EXPECT_EQ(poly->GetRenderMode(), MODE_ON);
    EXPECT_EQ(FindObjectByGUID(op->GetGUID()), op);
    // Allocating through the base class by type id must also build the derived class, as code
    // holding just an id depends on it.
    BaseObject* plain = BaseObject::Alloc(kPolygonObjectType);
    EXPECT_NE(dynamic_cast<PolygonObject*>(plain), nullptr);
    BaseObject::Free(plain);
    BaseObject::Free(copy);
    BaseObject* o = op;
    const UInt64 guid = o->GetGUID();
    BaseObject::Free(o);
    EXPECT_EQ(FindObjectByGUID(guid), nullptr);
}

TEST(BoundingBoxes, OfPointsAndOfAGeneratorsCacheOrDeformCache) {
    PolygonObject* op = PolygonObject::Alloc(2, 0);
    op->GetPointW()[0] = Vector(-10, 0, 4);
    op->GetPointW()[1] = Vector(30, 20, 6);
    // The centre is the middle of the extremes and the radius half their distance: x runs from -10
    // to 30, giving 10 and 20; z from 4 to 6, giving 5 and 1.
    EXPECT_EQ(op->GetMp(), Vector(10, 10, 5));
    EXPECT_EQ(op->GetRad(), Vector(20, 10, 1));
    BaseObject* generator = BaseObject::Alloc(kNullObjectType);
    generator->SetRelPos(Vector(1000, 0, 0));  // its own matrix does not enter its box
    op->SetRelPos(Vector(0, 100, 0));          // the cache's does
    generator->SetCache(op);
    // The cache's offset of 100 lifts the centre in y from 10 to 110. x stays 10 although the
    // generator itself stands at 1000.
    EXPECT_EQ(generator->GetMp(), Vector(10, 110, 5));
    EXPECT_EQ(generator->GetRad(), Vector(20, 10, 1));
    EXPECT_EQ(op->GetMg().off, Vector(1000, 100, 0));  // an object of a cache lies in its generator's frame
    EXPECT_EQ(op->GetCacheParent(), generator);
    // Deformers' copy stands for the cache, in the generator's frame too.
    PolygonObject* bent = PolygonObject::Alloc(1, 0);
    bent->GetPointW()[0] = Vector(0, 0, 50);
    generator->SetDeformCache(bent);
    EXPECT_EQ(generator->GetShownCache(), bent);
    // A single point gives a box centred on that point. The answer no longer depends on op,
    // although op is still the generator's cache.
    EXPECT_EQ(generator->GetMp(), Vector(0, 0, 50));
    EXPECT_EQ(bent->GetMg().off, Vector(1000, 0, 0));
    // Passing null takes the deformed copy away, and the ordinary cache is shown again without
    // being set anew.
    generator->SetDeformCache(nullptr);
    EXPECT_EQ(generator->GetShownCache(), op);
    BaseObject* empty = BaseObject::Alloc(kNullObjectType);
    // Without points or a cache the box has zero size.
    EXPECT_EQ(empty->GetRad(), Vector());
    BaseObject::Free(empty);
    BaseObject::Free(generator);
}

}  // namespace
}  // namespace cinema
