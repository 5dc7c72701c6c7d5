/*
 * Tests how the attribute manager shows custom parameters of the selected objects and writes them
 * back. A small custom data type, its GUI with a user area, and an object with its own setter are
 * registered as plugins, and the fixture fills a document with objects that carry the parameter.
 * The GUI and the area count what reaches them, so a test can follow a value from the objects to
 * the GUI, and from an action message back through the setters.
 */
#include "host/attribute_manager.h"

#include <gtest/gtest.h>

#include <new>

#include "host/events.h"
#include "host/hyper_file.h"
#include "host/input_events.h"
#include "host/memory.h"
#include "host/plugins.h"

namespace cinema {
namespace {

constexpr Int32 kNoteType = 990101;
constexpr Int32 kNoteGui = 990102;
constexpr Int32 kNoteObject = 990103;
constexpr Int32 kNoteParameter = 2015;

struct NoteRecord : CustomDataType {
    Int32 count = 0;
};

class NoteType : public CustomDataTypeClass {
public:
    Int32 GetId() const override { return kNoteType; }
    // Takes the block from the host's allocator and constructs the record in place; FreeData must
    // return it to the same allocator, so neither may change to new or delete alone. A failed
    // allocation gives null.
    CustomDataType* AllocData() override {
        void* block = AllocateHostMemory(sizeof(NoteRecord));
        return block ? new (block) NoteRecord() : nullptr;
    }
    void FreeData(CustomDataType* data) override { FreeHostMemory(data); }
    bool CopyData(const CustomDataType* source, CustomDataType* destination) const override {
        *static_cast<NoteRecord*>(destination) = *static_cast<const NoteRecord*>(source);
        return true;
    }
    Int32 Compare(const CustomDataType* left, const CustomDataType* right) const override {
        const Int32 a = static_cast<const NoteRecord*>(left)->count;
        const Int32 b = static_cast<const NoteRecord*>(right)->count;
        // Compares instead of subtracting, so counts far apart cannot overflow.
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    // Reading and writing report success without touching the file, so a count does not survive
    // being stored.
    bool WriteData(const CustomDataType*, HyperFile*) const override { return true; }
    bool ReadData(CustomDataType*, HyperFile*, Int32) override { return true; }
    const char* GetResourceSym() const override { return "NOTE"; }
};

GeData Note(Int32 count) {
    NoteRecord r;
    r.count = count;
    return GeData(kNoteType, r);
}

Int32 CountOf(const GeData& value) {
    const auto* r = static_cast<const NoteRecord*>(value.GetCustomDataType(kNoteType));
    // The -1 marks a value that holds no note, which keeps it apart from a note that counts 0.
    return r ? r->count : -1;
}

class NoteArea : public GeUserArea {
public:
    bool GetMinSize(Int32& w, Int32& h) override {
        w = 200;
        // Taller than the GUI's default height of 20, so the tests can tell that the larger of the
        // two is used.
        h = 30;
        return true;
    }
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
        SetPen(Vector(0.0, 0.0, 1.0));
        FillRectangle(x1, y1, x2, y2);
    }
    bool InputEvent(const BaseContainer& msg) override {
        pressed_at = {msg.GetInt32(BFM_INPUT_X), msg.GetInt32(BFM_INPUT_Y)};
        // Converts both numbers in place from window to area coordinates. With the panel's top at
        // 34, a press at (10, 40) is kept as {10, 6}.
        Global2Local(&pressed_at[0], &pressed_at[1]);
        return true;
    }
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override {
        // Other messages must still reach the base class; this override answers the cursor request
        // alone.
        if (msg.GetId() != BFM_GETCURSORINFO) return GeUserArea::Message(msg, result);
        result = BaseContainer(BFM_GETCURSORINFO);
        result.SetInt32(RESULT_CURSOR, MOUSE_ARROW_H);
        return 1;
    }
    bool CoreMessage(Int32 id, const BaseContainer&) override {
        if (id == EVMSG_CHANGE) ++changes;
        return true;
    }
    std::array<Int32, 2> pressed_at{-1, -1};
    int changes = 0;
};

// A GUI whose height a test sets; it sends the value it holds, counted up, when asked.
class NoteGui : public iCustomGui {
public:
    using iCustomGui::iCustomGui;
    ~NoteGui() override { ++freed; }
    bool CreateLayout() override {
        AddUserArea(1000, BFH_SCALEFIT | BFV_SCALEFIT);
        // The flag asks for core messages to be passed on to the area; the tests check that its
        // change counter rises along with the GUI's.
        return AttachUserArea(area, 1000, USERAREAFLAGS_COREMESSAGE);
    }
    Int32 CustomGuiWidth() override { return 100; }
    Int32 CustomGuiHeight() override { return height; }
    bool SetData(const TriState<GeData>& value) override {
        ++set_data;
        state = value.GetState();
        count = CountOf(value.GetValue());
        return true;
    }
    bool CoreMessage(Int32 id, const BaseContainer&) override {
        if (id == EVMSG_CHANGE) ++changes;
        return true;
    }
    // The height is stored before the message goes out, because the manager lays out its panels
    // again while the message is being sent.
    void Grow(Int32 h) {
        height = h;
        SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    }
    void Send(Int32 value, Int32 in_drag) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, GetId());
        msg.SetData(BFM_ACTION_VALUE, Note(value));
        // A negative value leaves the drag entry out of the message altogether, and the manager
        // then records -1 for it.
        if (in_drag >= 0) msg.SetInt32(BFM_ACTION_INDRAG, in_drag);
        SendParentMessage(msg);
    }
    NoteArea area;
    Int32 height = 20;
    // Starts at a value that the tests do not expect from the manager, so a missing SetData call
    // shows up.
    Int32 state = -2;
    Int32 count = -1;
    int set_data = 0;
    int changes = 0;
    // Static, so that it can still be read after the GUI that raised it has been deleted.
    static inline int freed = 0;
};

class NoteGuiData : public CustomGuiData {
public:
    Int32 GetId() const override { return kNoteGui; }
    CDialog* Alloc(const BaseContainer& settings) override { return new NoteGui(settings, this); }
    void Free(CDialog* dialog, void* user_data) override {
        // The object to delete comes in through user_data; the dialog is tested for null and not
        // used otherwise. Deleting through iCustomGui still runs ~NoteGui, whose override shows
        // that the base destructor is virtual.
        if (dialog && user_data) delete static_cast<iCustomGui*>(user_data);
    }
    const char* GetResourceSym() const override { return "NOTEGUI"; }
    Int32 GetResourceDataType(const Int32*& table) const override {
        // Static because the caller goes on reading the table after this call returns; the result
        // is its number of entries.
        static constexpr Int32 kTypes[] = {kNoteType};
        table = kTypes;
        return 1;
    }
};

// An object whose setter doubles what it is given, so that a test sees it ran.
class DoublingObject : public ObjectData {
public:
    static NodeData* Alloc() { return new DoublingObject; }
    bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
                       DescFlagsSet& flags) override {
        if (id[0].id != kNoteParameter) return true;
        static_cast<BaseList2D*>(node)->GetDataInstance()->SetData(kNoteParameter, Note(2 * CountOf(value)));
        // Reports that the setter has stored the value itself. The test relies on the doubled
        // value staying in place: sending 6 must leave 12.
        flags |= DescFlagsSet::ParameterWritten;
        return true;
    }
};

class AttributeManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the whole process, so plugins left by another test are cleared
        // first.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterCustomDataTypePlugin("Note", 520, new NoteType, 0));
        ASSERT_TRUE(RegisterCustomGuiPlugin("Note", 0, new NoteGuiData));
        ASSERT_TRUE(RegisterObjectPlugin(kNoteObject, "Doubling", 0, DoublingObject::Alloc, "", nullptr, 0));
        document_ = BaseDocument::Alloc();
        GeUserArea::SetKeyboardFocus(nullptr);
    }
    void TearDown() override {
        // The document goes first, while the plugins behind its objects and note values are still
        // registered.
        BaseDocument::Free(document_);
        GeUserArea::SetKeyboardFocus(nullptr);
        PluginRegistry::Instance().Clear();
    }
    BaseObject* Add(Int32 type, Int32 count, bool selected = true) {
        BaseObject* object = BaseObject::Alloc(type);
        // A plain integer beside the note. It must not get a panel: the tests expect one panel for
        // an object that holds both.
        object->GetDataInstance()->SetData(1002, GeData(Int32(7)));
        object->GetDataInstance()->SetData(kNoteParameter, Note(count));
        // Appends at the end of the top level; in an empty document there is no predecessor to
        // name.
        document_->InsertObject(object, nullptr, document_->GetFirstObject() ? LastTop() : nullptr);
        // Mode 1 adds to the selection, so several calls build up a multiple selection.
        if (selected) document_->SetActiveObject(object, 1);
        return object;
    }
    BaseObject* LastTop() const {
        BaseObject* o = document_->GetFirstObject();
        while (o && o->GetNext()) o = o->GetNext();
        return o;
    }
    static NoteGui* GuiOf(const AttributeManager& am, std::size_t i) {
        // The cast holds because NoteGuiData is the one GUI plugin the fixture registers.
        return static_cast<NoteGui*>(am.Gui(i));
    }

    BaseDocument* document_ = nullptr;
};

// The third object is not selected, so its 9 must not disturb the common value 3.
TEST_F(AttributeManagerTest, ShowsSharedCustomParametersWithTheirStateOverTheSelection) {
    BaseObject* a = Add(5100, 3);
    Add(5100, 3);
    Add(5100, 9, false);
    AttributeManager am(300);
    ASSERT_EQ(am.Open(document_), 1u);
    NoteGui* gui = GuiOf(am, 0);
    EXPECT_EQ(gui->GetId(), kNoteParameter);
    EXPECT_EQ(gui->state, 0);
    EXPECT_EQ(gui->count, 3);
    // Sized from the GUI's size, the area's minimum and the manager's width.
    EXPECT_EQ(am.Area(0)->GetWidth(), 300);
    // The GUI asks for 20 and the area for at least 30; the larger wins.
    EXPECT_EQ(am.Area(0)->GetHeight(), 30);
    EXPECT_EQ(am.Height(), 30);

    // Different values: state 1; an object without the parameter hides it.
    a->GetDataInstance()->SetData(kNoteParameter, Note(4));
    EventAdd();
    am.ProcessEvents();
    EXPECT_EQ(GuiOf(am, 0)->state, 1);
    // This object has no note, so the parameter is no longer shared by the whole selection and its
    // panel goes away.
    BaseObject* bare = BaseObject::Alloc(5100);
    document_->InsertObject(bare, nullptr);
    document_->SetActiveObject(bare, 1);
    EventAdd();
    am.ProcessEvents();
    EXPECT_EQ(am.PanelCount(), 0u);
    // With no panels there is nothing to draw. The temporary bitmap lives until the end of the
    // full expression, so the reference stays valid during the call.
    EXPECT_FALSE(am.Draw(*std::make_unique<BaseBitmap>()));
}

TEST_F(AttributeManagerTest, ActionMessagesWriteEverySelectedObjectThroughItsSetter) {
    BaseObject* plain = Add(5100, 1);
    BaseObject* doubling = Add(kNoteObject, 1);
    BaseObject* other = Add(5100, 1, false);
    AttributeManager am;
    ASSERT_EQ(am.Open(document_), 1u);
    NoteGui* gui = GuiOf(am, 0);
    const Int64 events = EventAddCount();
    gui->Send(5, 1);
    gui->Send(6, -1);
    ASSERT_EQ(am.Actions().size(), 2u);
    EXPECT_EQ(am.Actions()[0].id, kNoteParameter);
    EXPECT_EQ(am.Actions()[0].in_drag, 1);
    EXPECT_EQ(am.Actions()[1].in_drag, -1);
    EXPECT_EQ(CountOf(am.Actions()[1].value), 6);
    EXPECT_EQ(CountOf(plain->GetData().GetData(kNoteParameter)), 6);
    // The setter receives 6 and stores 2 * 6 = 12, while the plain object keeps 6 and the
    // unselected one its 1.
    EXPECT_EQ(CountOf(doubling->GetData().GetData(kNoteParameter)), 12);
    EXPECT_EQ(CountOf(other->GetData().GetData(kNoteParameter)), 1);
    EXPECT_EQ(EventAddCount(), events + 2);

    // The next turn hands the GUI the new values and tells every GUI and area about the change.
    const int set_data = gui->set_data;
    am.ProcessEvents();
    // Two actions came before this turn, yet the GUI gets the data once. Its state is 1 because
    // the objects now hold 6 and 12.
    EXPECT_EQ(gui->set_data, set_data + 1);
    EXPECT_EQ(gui->state, 1);
    EXPECT_EQ(gui->changes, 1);
    EXPECT_EQ(gui->area.changes, 1);
    // Without an event nothing is sent; an event that changes no value sends the change message only.
    am.ProcessEvents();
    EXPECT_EQ(gui->changes, 1);
    EventAdd();
    am.ProcessEvents();
    EXPECT_EQ(gui->set_data, set_data + 1);
    EXPECT_EQ(gui->changes, 2);
}

TEST_F(AttributeManagerTest, RelaysOutOnLayoutMessagesAndFreesAtClose) {
    Add(5100, 1);
    AttributeManager am(120);
    ASSERT_EQ(am.Open(document_), 1u);
    const Int32 layouts = am.LayoutCount();
    GuiOf(am, 0)->Grow(90);
    EXPECT_EQ(am.LayoutCount(), layouts + 1);
    EXPECT_EQ(am.Area(0)->GetHeight(), 90);
    EXPECT_EQ(am.Area(0)->GetWidth(), 200);  // the area's minimum width wins
    EXPECT_EQ(am.Width(), 200);

    BaseBitmap drawn;
    ASSERT_TRUE(am.Draw(drawn));
    EXPECT_EQ(drawn.GetBw(), 200);
    EXPECT_EQ(drawn.GetBh(), 90);
    Int32 r, g, b;
    // The bottom right pixel of a 200 by 90 drawing: blue there shows that the area was filled up
    // to its edge at the new size.
    drawn.GetPixel(199, 89, r, g, b);
    EXPECT_EQ(b, 255);

    const int freed = NoteGui::freed;
    am.Close();
    // The GUI pointer is dead after Close, so the check goes through the static counter.
    EXPECT_EQ(NoteGui::freed, freed + 1);
    EXPECT_EQ(am.PanelCount(), 0u);
}

TEST_F(AttributeManagerTest, RoutesPressesKeysAndCursorRequestsToTheAreas) {
    Add(5100, 1);
    BaseObject* second = Add(5100, 1);
    second->GetDataInstance()->SetData(3000, Note(2));
    Add(5100, 1)->GetDataInstance()->SetData(3000, Note(2));
    // Mode 2 takes the first object out of the selection. It lacks parameter 3000, so with it
    // selected there would be one panel instead of two.
    document_->SetActiveObject(document_->GetFirstObject(), 2);
    AttributeManager am;
    ASSERT_EQ(am.Open(document_), 2u);
    EXPECT_EQ(am.PanelTop(1), 34);  // 30 pixels and a gap of 4
    ASSERT_TRUE(am.Press(10, 40));
    EXPECT_EQ(static_cast<NoteArea*>(am.Area(1))->pressed_at, (std::array<Int32, 2>{10, 6}));
    EXPECT_FALSE(am.Press(10, 31));  // the gap
    EXPECT_EQ(am.Cursor(5, 5), MOUSE_ARROW_H);
    EXPECT_EQ(am.Cursor(5, 31), MOUSE_POINT_HAND);

    // No area has the focus yet, as SetUp clears it, so the key finds no taker.
    EXPECT_FALSE(am.Key('a'));
    ASSERT_TRUE(am.Gui(1)->Activate(1000));
    EXPECT_TRUE(am.Area(1)->HasFocus());
    EXPECT_TRUE(am.Key('a'));
    // The GUI has no gadget 999, so there is nothing to give the focus to.
    EXPECT_FALSE(am.Gui(0)->Activate(999));
}

}  // namespace
}  // namespace cinema
