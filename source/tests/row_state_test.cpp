/*
 * Checks how a projector's row state is read from and written to its data container, which writes
 * count as data changes, how solo on some projectors becomes mute on others, and how the stored
 * group list is merged with the group names projectors carry. The fixture's tests work on a fresh
 * document whose scene hook holds that group list. They change state through the setters or
 * directly in the containers, then compare what the readers answer and how far the change counters
 * moved. The last test does without the fixture, because it needs a document with no hook
 * registered.
 */
#include "projector/record/row_state.h"

#include <gtest/gtest.h>

#include "host/plugins.h"
#include "projector/record/projector_functions.h"

namespace cinema {
namespace {

using common_ketra::ManagerGroup;

// A document with the scene hook registered, so that it has the hook's container.
class RowState : public testing::Test {
protected:
    void SetUp() override {
        // The registry is one shared instance, so it is emptied before and after each fixture test
        // to keep registrations from leaking between them.
        PluginRegistry::Instance().Clear();
        // HookData() dereferences the hook unchecked, so a failed registration has to stop here; a
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(
            RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000, 0));
        doc_ = std::make_unique<BaseDocument>();
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }

    // Appends behind the last sibling, so projectors under one parent stand in the order they were
    // added. The predecessor is null when the parent or the document is still empty.
    BaseObject* AddProjector(BaseObject* parent = nullptr) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        doc_->InsertObject(op, parent, parent ? parent->GetDownLast() : LastTopLevel());
        return op;
    }
    BaseObject* LastTopLevel() const {
        BaseObject* op = doc_->GetFirstObject();
        while (op && op->GetNext()) op = op->GetNext();
        return op;
    }
    // A reference into the hook's own container, so that a test can store a list without going
    // through WriteProjectorGroups.
    BaseContainer& HookData() { return *doc_->FindSceneHook(kProjectorSceneHookId)->GetDataInstance(); }

    std::unique_ptr<BaseDocument> doc_;
};

TEST_F(RowState, DefaultsOfAnEmptyContainer) {
    BaseObject* op = AddProjector();
    const ProjectorRowState s = ReadProjectorRowState(op);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.lamp);
    EXPECT_TRUE(s.slide);
    EXPECT_FALSE(s.lock);
    EXPECT_FALSE(s.solo);
    EXPECT_FALSE(s.muted);
    EXPECT_EQ(s.flat_colour, Vector(0.769, 0.275, 0.184));
    EXPECT_EQ(s.group, "");
    EXPECT_EQ(s.screen_width, 0.0);
    EXPECT_TRUE(IsProjectorLit(op));
    EXPECT_TRUE(IsProjectorActive(op));
    // A null object is neither lit nor active, unlike an object without a container further down,
    // which counts as both.
    EXPECT_FALSE(IsProjectorLit(nullptr));
    EXPECT_FALSE(IsProjectorActive(nullptr));
    EXPECT_EQ(ReadProjectorRowState(nullptr).flat_colour, kDefaultFlatColour);

    // Written straight into the container, so that the reader is checked independently of the
    // setters.
    BaseContainer& bc = *op->GetDataInstance();
    bc.SetBool(kRowMuted, true);
    bc.SetString(kRowGroup, "Bühne");
    bc.SetFloat(kProjectorScreenWidth, 450.0);
    bc.SetFloat(kProjectorValue2013, 0.25);
    bc.SetBool(kProjectorFlag2014, true);
    const ProjectorRowState read = ReadProjectorRowState(op);
    EXPECT_TRUE(read.muted);
    EXPECT_EQ(read.group, "Bühne");
    EXPECT_EQ(read.screen_width, 450.0);
    EXPECT_EQ(read.value_2013, 0.25);
    EXPECT_TRUE(read.flag_2014);
    // Mute alone puts the projector out: lamp and active are still at their default of true, and
    // active is unaffected.
    EXPECT_FALSE(IsProjectorLit(op));
    EXPECT_TRUE(IsProjectorActive(op));
    // Without a container an object counts as lit and active.
    op->RemoveDataInstance();
    EXPECT_TRUE(IsProjectorLit(op));
    EXPECT_TRUE(IsProjectorActive(op));
    // With the container gone the setters have nowhere to write and must return without effect.
    SetProjectorRowFlag(op, kRowActive, false);
    SetProjectorGroupName(op, "x");
    EXPECT_EQ(ReadProjectorRowState(op).group, "");
}

TEST_F(RowState, SettersWriteAndMarkOnlyChanges) {
    BaseObject* op = AddProjector();
    const auto dirty = [&] { return op->GetDirty(DirtyFlags::Data); };
    // Later counts are compared with this one, so only marks made by the setters matter.
    const UInt32 start = dirty();
    // Values already in force (an absent 9100 is true) write nothing.
    SetProjectorRowFlag(op, kRowActive, true);
    SetProjectorRowFlag(op, kRowLock, false);
    // An unchanged value is not even stored; the container stays empty instead of gaining entries
    // that repeat the defaults.
    EXPECT_EQ(op->GetDataInstance()->Size(), 0u);
    EXPECT_EQ(dirty(), start);
    SetProjectorRowFlag(op, kRowLamp, false);
    EXPECT_FALSE(IsProjectorLit(op));
    EXPECT_EQ(dirty(), start + 1);
    // Lock and solo are stored without a rebuild.
    SetProjectorRowFlag(op, kRowLock, true);
    SetProjectorRowFlag(op, kRowSolo, true);
    EXPECT_TRUE(ReadProjectorRowState(op).lock);
    EXPECT_TRUE(ReadProjectorRowState(op).solo);
    EXPECT_EQ(dirty(), start + 1);
    // The colour is absent and reads as the default, so setting that default is no change.
    SetProjectorFlatColour(op, kDefaultFlatColour);
    EXPECT_EQ(dirty(), start + 1);
    SetProjectorFlatColour(op, Vector(0.1, 0.2, 0.3));
    EXPECT_EQ(ReadProjectorRowState(op).flat_colour, Vector(0.1, 0.2, 0.3));
    EXPECT_EQ(dirty(), start + 2);
    SetProjectorGroupName(op, "Stage");
    EXPECT_EQ(ReadProjectorRowState(op).group, "Stage");
    // A group name is stored without a mark, as lock and solo are; the count stays at the two
    // marks from lamp and colour.
    EXPECT_EQ(dirty(), start + 2);
    SetProjectorRealParameter(op, kProjectorScreenWidth, 300.0);
    EXPECT_EQ(ReadProjectorRowState(op).screen_width, 300.0);
    EXPECT_EQ(dirty(), start + 3);
    SetProjectorRowFlag(nullptr, kRowLamp, true);
    SetProjectorFlatColour(nullptr, Vector());
    SetProjectorRealParameter(nullptr, 1, 1.0);
}

TEST_F(RowState, SoloMarksOnlyTheProjectorsWhoseMuteChanges) {
    BaseObject* group = BaseObject::Alloc(5140);
    doc_->InsertObject(group, nullptr);
    BaseObject* a = AddProjector();
    BaseObject* b = AddProjector(group);
    BaseObject* c = AddProjector();
    // The list follows the object tree, children before the next sibling: b comes first because
    // its parent was inserted ahead of a and c.
    ASSERT_EQ(ListDocumentProjectors(doc_.get()), (std::vector<BaseObject*>{b, a, c}));
    EXPECT_TRUE(ListDocumentProjectors(nullptr).empty());
    const auto muted = [&] {
        return std::vector<bool>{ReadProjectorRowState(a).muted, ReadProjectorRowState(b).muted,
                                 ReadProjectorRowState(c).muted};
    };
    const auto marks = [&] {
        return std::vector<UInt32>{a->GetDirty(DirtyFlags::Data), b->GetDirty(DirtyFlags::Data),
                                   c->GetDirty(DirtyFlags::Data)};
    };
    // With no solo and no mute there is nothing to change, which the call reports as false.
    EXPECT_FALSE(ApplySoloToDocument(doc_.get()));

    SetProjectorRowFlag(a, kRowSolo, true);
    EXPECT_TRUE(ApplySoloToDocument(doc_.get()));
    EXPECT_EQ(muted(), (std::vector<bool>{false, true, true}));
    // Solo on a mutes b and c, one mark each. Setting the solo flag itself does not mark, so a
    // stays at 0.
    EXPECT_EQ(marks(), (std::vector<UInt32>{0, 1, 1}));
    EXPECT_FALSE(IsProjectorLit(b));

    SetProjectorRowFlag(b, kRowSolo, true);
    EXPECT_TRUE(ApplySoloToDocument(doc_.get()));
    EXPECT_EQ(muted(), (std::vector<bool>{false, false, true}));
    // Only b changes: its mute is lifted, giving it a second mark. c was muted already and keeps
    // its single one.
    EXPECT_EQ(marks(), (std::vector<UInt32>{0, 2, 1}));

    SetProjectorRowFlag(a, kRowSolo, false);
    SetProjectorRowFlag(b, kRowSolo, false);
    EXPECT_TRUE(ApplySoloToDocument(doc_.get()));
    EXPECT_EQ(muted(), (std::vector<bool>{false, false, false}));
    // With the last solo gone c is released and goes from 1 to 2; a and b were not muted and keep
    // their counts.
    EXPECT_EQ(marks(), (std::vector<UInt32>{0, 2, 2}));
    // A second pass over the same projectors finds each mute as it should be and reports no
    // change.
    EXPECT_FALSE(ApplySolo({a, b, c}));
    EXPECT_FALSE(ApplySoloToDocument(nullptr));
}

TEST_F(RowState, GroupListsReadWriteAndReconcile) {
    EXPECT_TRUE(ReadProjectorGroups(doc_.get()).empty());
    // Stored entries 0, 1 and 3: reading stops at the first missing number.
    BaseContainer list;
    for (const auto& [index, name, collapsed] :
         {std::tuple{0, "Front", true}, std::tuple{1, "Rear", false}, std::tuple{3, "Lost", false}}) {
        BaseContainer entry;
        entry.SetString(kGroupEntryName, name);
        entry.SetBool(kGroupEntryCollapsed, collapsed);
        list.SetContainer(index, entry);
    }
    HookData().SetContainer(kSceneGroupList, list);
    EXPECT_EQ(ReadProjectorGroups(doc_.get()), (std::vector<ManagerGroup>{{"Front", true}, {"Rear", false}}));
    // Groups that projectors name and the list lacks come at the end.
    SetProjectorGroupName(AddProjector(), "Stage");
    // "Rear" is in the list already and must not appear twice; the projector added after it has no
    // group name and contributes nothing.
    SetProjectorGroupName(AddProjector(), "Rear");
    AddProjector();
    EXPECT_EQ(ReadProjectorGroups(doc_.get()),
              (std::vector<ManagerGroup>{{"Front", true}, {"Rear", false}, {"Stage", false}}));

    const Int64 changes = doc_->GetChangeCount();
    // The entry with the empty name is dropped and the rest numbered without a gap, so "A" is
    // stored at 1, not 2. A gap would hide it, since reading stops at the first missing number.
    WriteProjectorGroups(doc_.get(), {{"B", false}, {"", true}, {"A", true}});
    EXPECT_EQ(doc_->GetChangeCount(), changes + 1);
    const BaseContainer* stored = HookData().GetContainerInstance(kSceneGroupList);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Size(), 2u);
    EXPECT_EQ(stored->GetContainer(0).GetString(kGroupEntryName).Utf8(), "B");
    EXPECT_EQ(stored->GetContainer(1).GetString(kGroupEntryName).Utf8(), "A");
    EXPECT_TRUE(stored->GetContainer(1).GetBool(kGroupEntryCollapsed));
    // "Front" is gone because no projector names it. "Stage" and "Rear" return at the end, in the
    // order of their projectors, and "Rear" is not collapsed.
    EXPECT_EQ(ReadProjectorGroups(doc_.get()),
              (std::vector<ManagerGroup>{{"B", false}, {"A", true}, {"Stage", false}, {"Rear", false}}));

    // Empty names are dropped from both lists, "A" keeps its collapsed state, and the repeated "C"
    // is added once.
    EXPECT_EQ(ReconcileProjectorGroups({{"A", true}, {"", false}, {"B", false}}, {"C", "A", "", "C"}),
              (std::vector<ManagerGroup>{{"A", true}, {"B", false}, {"C", false}}));
}

TEST_F(RowState, NewGroupNames) {
    WriteProjectorGroups(doc_.get(), {{"Group", false}});
    // An empty wish falls back to "Group", which the stored list has taken, so the first free
    // number is appended.
    EXPECT_EQ(NewProjectorGroupName(doc_.get(), ""), "Group.1");
    EXPECT_EQ(NewProjectorGroupName(doc_.get(), "Stage"), "Stage");
    // A name that only a projector carries counts as taken too: "Group" is in the list and
    // "Group.1" on the projector, which leaves "Group.2".
    SetProjectorGroupName(AddProjector(), "Group.1");
    EXPECT_EQ(NewProjectorGroupName(doc_.get(), "Group"), "Group.2");
    EXPECT_EQ(NewProjectorGroupName(nullptr, ""), "Group");
}

// The group list lives in the hook's container, so without the hook a write must leave the
// document unchanged and a read must answer an empty list. A null document is treated the same
// way.
TEST(RowStateWithoutHook, NothingIsStoredWithoutTheSceneHook) {
    PluginRegistry::Instance().Clear();
    BaseDocument doc;
    WriteProjectorGroups(&doc, {{"A", false}});
    EXPECT_FALSE(doc.GetChanged());
    EXPECT_TRUE(ReadProjectorGroups(&doc).empty());
    WriteProjectorGroups(nullptr, {{"A", false}});
    EXPECT_TRUE(ReadProjectorGroups(nullptr).empty());
}

}  // namespace
}  // namespace cinema
