/*
 * Tests custom data and custom GUIs through a small record, its type class and a dialog that hosts
 * it. The fixture registers the record's type in the one shared plugin registry, and values held
 * in GeData then reach that class to be made, copied, compared and streamed. The GUI tests
 * register a second plugin, which makes the dialog, passes values through it and records the
 * messages it sends. The registry, the live record count, the destroyed count and the armed
 * allocation failures outlast a single test, so the tests clear them or compare with a count taken
 * beforehand.
 */
#include "host/custom_gui.h"

#include <gtest/gtest.h>

#include <new>

#include "host/container.h"
#include "host/hyper_file.h"
#include "host/memory.h"
#include "host/plugins.h"
#include "host/user_area.h"

namespace cinema {
namespace {

constexpr Int32 kPairType = 990001;
constexpr Int32 kPairGui = 990002;

struct PairRecord : CustomDataType {
    Int32 count = 3;
    Float ratio = 1.5;
};

// Goes up with a successful AllocData and down with a FreeData of a non-null record. It is never
// reset, so a test compares it with the value it read at its start.
int g_live_records = 0;

class PairType : public CustomDataTypeClass {
public:
    Int32 GetId() const override { return kPairType; }
    CustomDataType* AllocData() override {
        void* block = AllocateHostMemory(sizeof(PairRecord));
        // A refused block returns before the count goes up, so the balance with FreeData holds.
        if (!block) return nullptr;
        ++g_live_records;
        return new (block) PairRecord();
    }
    void FreeData(CustomDataType* data) override {
        if (data) --g_live_records;
        FreeHostMemory(data);
    }
    bool CopyData(const CustomDataType* source, CustomDataType* destination) const override {
        if (!source || !destination) return false;
        *static_cast<PairRecord*>(destination) = *static_cast<const PairRecord*>(source);
        return true;
    }
    // The count decides first and the ratio only breaks a tie: (4, 1.5) against (3, 1.5) gives 1,
    // (3, 0.5) against (3, 1.5) gives -1. Neither pointer is tested, so both must be PairRecords.
    Int32 Compare(const CustomDataType* left, const CustomDataType* right) const override {
        const auto* a = static_cast<const PairRecord*>(left);
        const auto* b = static_cast<const PairRecord*>(right);
        if (a->count != b->count) return a->count < b->count ? -1 : 1;
        return a->ratio == b->ratio ? 0 : (a->ratio < b->ratio ? -1 : 1);
    }
    // The order, count and then ratio, is the stream's format; ReadData has to take the values in
    // the same order.
    bool WriteData(const CustomDataType* data, HyperFile* file) const override {
        const auto* r = static_cast<const PairRecord*>(data);
        return file->WriteInt32(r->count) && file->WriteFloat64(r->ratio);
    }
    bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) override {
        auto* r = static_cast<PairRecord*>(data);
        if (!file->ReadInt32(&r->count)) return false;  // half-read on purpose: the host must not keep it
        // Below level 1 the ratio is not read and keeps the value the record already has.
        return level < 1 || file->ReadFloat64(&r->ratio);
    }
    const char* GetResourceSym() const override { return "PAIR"; }
};

class PairArea : public GeUserArea {
public:
    bool Init() override {
        ++inits;
        return true;
    }
    int inits = 0;
};

class PairGui : public iCustomGui {
public:
    using iCustomGui::iCustomGui;
    ~PairGui() override { ++destroyed; }
    bool CreateLayout() override {
        // Four different widths, so that two sides mixed up would show in the test.
        GroupBorderSpace(1, 2, 3, 4);
        AddUserArea(1000, BFH_SCALEFIT | BFV_SCALEFIT);
        // The gadget has to exist before an area is attached to it by its identifier; the result
        // of attaching decides whether the layout succeeds.
        return AttachUserArea(area, 1000, USERAREAFLAGS_COREMESSAGE);
    }
    bool SetData(const TriState<GeData>& value) override {
        last_state = value.GetState();
        // Two messages go out: the area's arrives at this dialog, the dialog's own goes on to its
        // parent. The test expects one in each record.
        area.SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
        return SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    }
    TriState<GeData> GetData() override {
        TriState<GeData> t;
        // A fixed 5, whatever SetData was given, so that a host answering from its own copy would
        // be noticed.
        t.Add(GeData(Int32(5)));
        return t;
    }
    PairArea area;
    // TriState gives -1, 0 or 1 in these tests, so -2 shows that SetData has not been called.
    Int32 last_state = -2;
    static inline int destroyed = 0;
};

class PairGuiData : public CustomGuiData {
public:
    Int32 GetId() const override { return kPairGui; }
    CDialog* Alloc(const BaseContainer& settings) override { return new PairGui(settings, this); }
    void Free(CDialog* dialog, void* user_data) override {
        // The object is deleted through user_data, which must have been made from an iCustomGui
        // pointer, as the cast back from void cannot adjust it. The dialog pointer is only tested
        // for null.
        if (dialog && user_data) delete static_cast<iCustomGui*>(user_data);
    }
    const char* GetResourceSym() const override { return "PAIRGUI"; }
    Int32 GetResourceDataType(const Int32*& table) const override {
        // Static, because the caller reads the table after this method has returned. The result is
        // its number of entries.
        static constexpr Int32 kTypes[] = {kPairType};
        table = kTypes;
        return 1;
    }
};

class CustomDataTest : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterCustomDataTypePlugin("Pair", 520, new PairType, 1));
    }
    void TearDown() override {
        PluginRegistry::Instance().Clear();
        // Disarms a failure that a test armed but did not use up, which would otherwise hit the
        // next test.
        FailNextMemoryAllocations(0);
    }
};

TEST_F(CustomDataTest, MadeCopiedAndComparedThroughItsClass) {
    const int live = g_live_records;
    {
        GeData fresh = MakeRegisteredCustomData(kPairType);
        const auto* record = static_cast<const PairRecord*>(fresh.GetCustomDataType(kPairType));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->count, 3);
        // Asking with another type's identifier gives null, not the record under a wrong type.
        EXPECT_EQ(fresh.GetCustomDataType(kPairType + 1), nullptr);

        PairRecord other;
        other.count = 4;
        GeData four(kPairType, other);
        EXPECT_FALSE(fresh == four);
        GeData copy = four;  // shares the record until written
        EXPECT_TRUE(copy == four);
        // Writable access gives copy a record of its own, so four still reads 4 after the change.
        auto* writable = static_cast<PairRecord*>(copy.GetCustomDataWritable()->data.get());
        writable->count = 3;
        EXPECT_TRUE(copy == fresh);
        EXPECT_FALSE(copy == four);
        EXPECT_EQ(static_cast<const PairRecord*>(four.GetCustomDataType(kPairType))->count, 4);

        BaseContainer bc;
        bc.SetData(2015, four);
        BaseContainer same = bc;
        EXPECT_TRUE(bc == same);
        // The three are the records of fresh, of four and of copy once written. The containers
        // share four's record, and other lies on the stack without passing through AllocData.
        EXPECT_EQ(g_live_records, live + 3);
    }
    EXPECT_EQ(g_live_records, live);
    // An unregistered type, or an allocator that refuses, makes no value.
    EXPECT_TRUE(MakeRegisteredCustomData(kPairType + 1).IsNone());
    EXPECT_TRUE(GeData(kPairType + 1, PairRecord()).IsNone());
    // One failure is armed: the next call uses it up and makes nothing, the one after succeeds.
    FailNextMemoryAllocations(1);
    EXPECT_TRUE(MakeRegisteredCustomData(kPairType).IsNone());
    EXPECT_FALSE(MakeRegisteredCustomData(kPairType).IsNone());
}

TEST_F(CustomDataTest, StreamsKeepTheDefaultWhenAReadFails) {
    PairRecord record;
    record.count = 8;
    record.ratio = 0.25;
    HyperFile written;
    // ReadData takes the ratio only from level 1 on, so the level must travel with the values.
    written.SetLevel(1);
    ASSERT_TRUE(WriteCustomData(GeData(kPairType, record), written));
    EXPECT_FALSE(WriteCustomData(GeData(Int32(1)), written));

    GeData value;
    HyperFile file(written.Values(), written.GetLevel());
    ASSERT_TRUE(ReadCustomData(kPairType, file, value));
    EXPECT_TRUE(value == GeData(kPairType, record));

    // The count reads, the ratio does not: the value is the type's default, not half of the record.
    HyperFile failing(written.Values(), 1);
    // Call 1 reads the count and call 2 the ratio. The value held (8, 0.25) before, and the failed
    // read leaves (3, 1.5).
    failing.FailAtCall(2);
    EXPECT_FALSE(ReadCustomData(kPairType, failing, value));
    EXPECT_TRUE(value == MakeRegisteredCustomData(kPairType));

    HyperFile any(written.Values(), 1);
    EXPECT_FALSE(ReadCustomData(kPairType + 1, any, value));
    // Without a registered type there is no default to fall back on, so the old value gives way to
    // none.
    EXPECT_TRUE(value.IsNone());
}

TEST_F(CustomDataTest, RegistryRecordsTypesGuisAndLibraries) {
    // Static, since the registry keeps this address and not a copy, and is cleared only in
    // TearDown, after the test's locals are gone.
    static CustomGuiLibrary library;
    FillDefaultCustomGuiLibrary(library);
    ASSERT_TRUE(InstallLibrary(kPairGui, &library, 1000, sizeof(library)));
    ASSERT_TRUE(RegisterCustomGuiPlugin("Pair", 0, new PairGuiData));
    const auto type = PluginRegistry::Instance().Find(PluginKind::CustomDataType, kPairType);
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->flags, 520);
    EXPECT_EQ(type->version, 1);
    EXPECT_EQ(FindCustomDataTypeClass(kPairType), type->data_type);
    const auto lib = PluginRegistry::Instance().Find(PluginKind::Library, kPairGui);
    ASSERT_TRUE(lib.has_value());
    EXPECT_EQ(lib->version, 1000);
    EXPECT_EQ(lib->record_size, static_cast<Int32>(sizeof(CustomGuiLibrary)));
    EXPECT_EQ(lib->library, &library);
    const auto gui = PluginRegistry::Instance().Find(PluginKind::CustomGui, kPairGui);
    ASSERT_TRUE(gui.has_value());
    EXPECT_EQ(gui->name.Utf8(), "Pair");
    EXPECT_EQ(gui->flags, 0);

    // A null class object or record is refused, and counts as a call.
    const int calls = PluginRegistry::Instance().RegistrationCalls();
    EXPECT_FALSE(RegisterCustomDataTypePlugin("None", 520, nullptr, 0));
    EXPECT_FALSE(RegisterCustomGuiPlugin("None", 0, nullptr));
    EXPECT_FALSE(InstallLibrary(kPairGui + 7, nullptr, 1000, 8));
    // A record size of zero is refused as well, which makes four refused calls.
    EXPECT_FALSE(InstallLibrary(kPairGui + 7, &library, 1000, 0));
    EXPECT_EQ(PluginRegistry::Instance().RegistrationCalls(), calls + 4);
}

TEST_F(CustomDataTest, HostedGuiRecordsItsLayoutAndMessages) {
    ASSERT_TRUE(RegisterCustomGuiPlugin("Pair", 0, new PairGuiData));
    const int destroyed = PairGui::destroyed;
    {
        HostedCustomGui hosted;
        EXPECT_FALSE(hosted.Open(kPairGui + 1));
        BaseContainer settings;
        settings.SetInt32(1, 77);
        ASSERT_TRUE(hosted.Open(kPairGui, settings));
        // The cast holds because the class registered under kPairGui allocates a PairGui.
        auto* gui = static_cast<PairGui*>(hosted.Gui());
        EXPECT_EQ(gui->GetSettings().GetInt32(1), 77);
        EXPECT_EQ(gui->GetPlugin()->GetId(), kPairGui);
        EXPECT_EQ(gui->BorderSpace(), (std::array<Int32, 4>{1, 2, 3, 4}));
        const DialogGadget* gadget = gui->FindGadget(1000);
        ASSERT_NE(gadget, nullptr);
        // The number behind BFH_SCALEFIT | BFV_SCALEFIT, as CreateLayout passed it; the 4 below is
        // USERAREAFLAGS_COREMESSAGE.
        EXPECT_EQ(gadget->flags, 63);
        EXPECT_EQ(gadget->user_area, &gui->area);
        EXPECT_EQ(gadget->user_area_flags, 4);
        EXPECT_EQ(gui->area.inits, 1);
        EXPECT_EQ(gui->area.GetDialog(), gui);

        // Two different values, so the state that reaches SetData is 1.
        TriState<GeData> several;
        several.Add(GeData(Int32(1)));
        several.Add(GeData(Int32(2)));
        EXPECT_TRUE(hosted.SetData(several));
        EXPECT_EQ(gui->last_state, 1);
        ASSERT_EQ(gui->ParentMessages().size(), 1u);
        EXPECT_EQ(gui->ParentMessages()[0].GetId(), BFM_LAYOUT_CHANGED);
        ASSERT_EQ(gui->ReceivedMessages().size(), 1u);
        EXPECT_EQ(gui->ReceivedMessages()[0].GetId(), BFM_LAYOUT_CHANGED);
        EXPECT_EQ(hosted.GetData().GetValue().GetInt32(), 5);
    }
    // Leaving the block ends the host, which must destroy its GUI exactly once.
    EXPECT_EQ(PairGui::destroyed, destroyed + 1);
}

TEST(TriState, StatesOfTheAddedValues) {
    TriState<GeData> t;
    EXPECT_EQ(t.GetState(), -1);
    t.SetSeveral(true);
    // With nothing added the state stays -1, whatever SetSeveral says.
    EXPECT_EQ(t.GetState(), -1);
    t.Add(GeData(Int32(4)));
    EXPECT_EQ(t.GetState(), 0);
    t.Add(GeData(Int32(4)));
    EXPECT_EQ(t.GetState(), 0);
    t.Add(GeData(Int32(5)));
    EXPECT_EQ(t.GetState(), 1);
    // The value stays the first one added, even after a different one has come in.
    EXPECT_EQ(t.GetValue().GetInt32(), 4);
    // Taking the mark away brings the state from 1 back to 0, although 4 and 5 were both added.
    t.SetSeveral(false);
    EXPECT_EQ(t.GetState(), 0);
    // Message numbers are compared as plain values, so that a change to a constant fails here.
    EXPECT_EQ(BFM_LAYOUT_CHANGED, 0x664C4159);
    EXPECT_EQ(BFM_ACTION, 1648444244);
    EXPECT_EQ(BFM_ACTION_ID, 1835362660);
    EXPECT_EQ(BFM_ACTION_VALUE, 1835365985);
    EXPECT_EQ(BFM_ACTION_INDRAG, 1835361394);
}

}  // namespace
}  // namespace cinema
