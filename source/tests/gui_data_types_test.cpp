/*
 * Checks the plain records behind three custom data types: their defaults, copying, comparison and
 * stored form. The type classes allocate, free and copy records, while free functions compare them
 * and move them through a HyperFile as a sequence of typed values. The level given to a read
 * decides how many values are expected. The last test registers the types and goes through the
 * host's calls instead, where a GeData holds the record and finds its class by id, so registration
 * has to come first.
 */
#include "resources/gui_data_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "host/memory.h"
#include "registration.h"

namespace cinema {
namespace {

// A record made by the class, freed by it at the end of the scope.
template <typename Record>
std::unique_ptr<Record, std::function<void(Record*)>> Alloc(CustomDataTypeClass& type) {
    // The deleter refers to the type object, so the type must outlive the pointer; the tests
    // declare it first. A failed allocation gives an empty pointer, for which the deleter is not
    // run.
    return {static_cast<Record*>(type.AllocData()), [&type](Record* r) { type.FreeData(r); }};
}

TEST(GuiDataTypes, AllocatedRecordsHoldTheDefaults) {
    InfoSheetDataType info_type;
    CalcBlockDataType calc_type;
    TrScaleDataType scale_type;
    const auto info = Alloc<InfoSheetData>(info_type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->projector_id, 0);
    EXPECT_EQ(info->lens_id, 0);
    EXPECT_EQ(info->frame_choice, 0);
    const auto calc = Alloc<CalcBlockData>(calc_type);
    ASSERT_NE(calc, nullptr);
    // The input mode starts at 1, not 0, so zeroed memory would not be a valid default record.
    EXPECT_EQ(calc->input_mode, 1);
    for (double v : calc->values) EXPECT_EQ(v, 0.0);
    const auto scale = Alloc<TrScaleData>(scale_type);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->throw_ratio, 1.0);
    EXPECT_EQ(scale->axis_min, 0.5);
    EXPECT_EQ(scale->axis_max, 2.0);
    EXPECT_EQ(scale->editable, 0);
    EXPECT_EQ(scale->band_count, 0);
    // The defaults are written to the whole array, although the band count is 0.
    for (const TrScaleBand& b : scale->bands) {
        EXPECT_EQ(b.low, 0.0);
        EXPECT_EQ(b.high, 0.0);
        EXPECT_EQ(b.red, 1.0);
        EXPECT_EQ(b.green, 1.0);
        EXPECT_EQ(b.blue, 1.0);
        EXPECT_EQ(b.flag, 0);
    }
    EXPECT_EQ(scale->label[0], '\0');

    // Makes just the next allocation fail. It comes after the other allocations so that it hits
    // this call; null is then the answer, and freeing null must be accepted.
    FailNextMemoryAllocations(1);
    EXPECT_EQ(calc_type.AllocData(), nullptr);
    calc_type.FreeData(nullptr);
}

TEST(GuiDataTypes, NullArgumentsAreRefused) {
    CalcBlockDataType type;
    CalcBlockData record;
    HyperFile file;
    EXPECT_FALSE(type.CopyData(nullptr, &record));
    EXPECT_FALSE(type.CopyData(&record, nullptr));
    // A comparison has no way to report an error, so a null on either side counts as equal.
    EXPECT_EQ(type.Compare(nullptr, &record), 0);
    EXPECT_EQ(type.Compare(&record, nullptr), 0);
    EXPECT_FALSE(type.WriteData(nullptr, &file));
    EXPECT_FALSE(type.WriteData(&record, nullptr));
    EXPECT_FALSE(type.ReadData(nullptr, &file, 0));
    EXPECT_FALSE(type.ReadData(&record, nullptr, 0));
    // The id and the symbols are written out as literals, so changing one of them shows here.
    EXPECT_EQ(type.GetId(), 1069936);
    EXPECT_STREQ(type.GetResourceSym(), "QZCALCBLOCK");
    EXPECT_STREQ(InfoSheetDataType().GetResourceSym(), "QZINFOSHEET");
    EXPECT_STREQ(TrScaleDataType().GetResourceSym(), "QZTRSCALE");
}

TEST(GuiDataTypes, CopyIsByteForByte) {
    TrScaleDataType type;
    TrScaleData source;
    // The source differs from the defaults, so a copy that did nothing would be noticed.
    source.throw_ratio = 1.7;
    source.band_count = 2;
    source.bands[1].flag = 1;
    SetTrScaleLabel(source, "Zoom 1.2-2.4");
    TrScaleData copy;
    ASSERT_TRUE(type.CopyData(&source, &copy));
    // This also covers padding between the members, which a member-by-member copy could leave
    // different and Compare does not show.
    EXPECT_EQ(std::memcmp(&source, &copy, sizeof(TrScaleData)), 0);
    EXPECT_EQ(type.Compare(&source, &copy), 0);
}

// Writes the record, checks the number of stored values and reads them back at `level` into a fresh record.
template <typename Record>
Record RoundTrip(const Record& record, bool (*write)(const Record&, HyperFile&),
                 bool (*read)(Record&, HyperFile&, Int32), Int32 level, std::size_t stored_values) {
    // Expectations rather than assertions, because an assertion in GoogleTest needs a function
    // that returns nothing.
    HyperFile written;
    EXPECT_TRUE(write(record, written));
    EXPECT_EQ(written.Values().size(), stored_values);
    HyperFile file(written.Values(), level);
    Record back;
    EXPECT_TRUE(read(back, file, level));
    // The read must use up exactly what was written; leftover values would shift whatever follows
    // in a file.
    EXPECT_EQ(file.ReadPosition(), stored_values);
    return back;
}

TEST(GuiDataTypes, StoredFormatRoundTrips) {
    InfoSheetData info;
    info.projector_id = 12;
    info.lens_id = 34;
    info.frame_choice = -1;
    // Level 1 stores three values, the frame choice being the one that level 0 lacks.
    EXPECT_EQ(CompareInfoSheetData(RoundTrip(info, WriteInfoSheetData, ReadInfoSheetData, 1, 3), info), 0);
    // A value of level 0 holds two values; its frame choice stays 0.
    HyperFile level0({HyperValue(Int32(12)), HyperValue(Int32(34))}, 0);
    InfoSheetData old;
    ASSERT_TRUE(ReadInfoSheetData(old, level0, 0));
    EXPECT_EQ(old.projector_id, 12);
    EXPECT_EQ(old.lens_id, 34);
    EXPECT_EQ(old.frame_choice, 0);

    CalcBlockData calc;
    calc.input_mode = 3;
    // All values are filled with 10, 20, 30 and so on, so that the ones not stored can be told
    // from the ones that are.
    for (int i = 0; i < kCalcBlockValueCount; ++i) calc.values[i] = 10.0 * (i + 1);
    // Five stored values are the input mode and the first four numbers; the others come back as 0.
    const CalcBlockData calc_read = RoundTrip(calc, WriteCalcBlockData, ReadCalcBlockData, 0, 5);
    EXPECT_EQ(calc_read.input_mode, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(calc_read.values[i], calc.values[i]);
    for (int i = 4; i < kCalcBlockValueCount; ++i) EXPECT_EQ(calc_read.values[i], 0.0);

    TrScaleData scale;
    scale.throw_ratio = 1.85;
    scale.axis_min = 1.0;
    scale.band_count = 3;
    scale.editable = 1;
    SetTrScaleLabel(scale, "Lens");
    // Only the throw ratio is stored. Axis, bands, label and the editable flag fall back to the
    // defaults, which the comparison with a default record holding just 1.85 confirms.
    const TrScaleData scale_read = RoundTrip(scale, WriteTrScaleData, ReadTrScaleData, 0, 1);
    EXPECT_EQ(scale_read.throw_ratio, 1.85);
    EXPECT_EQ(CompareTrScaleData(scale_read, TrScaleData()), 1);
    TrScaleData expected;
    expected.throw_ratio = 1.85;
    EXPECT_EQ(CompareTrScaleData(scale_read, expected), 0);
}

TEST(GuiDataTypes, NegativeLevelsReadNothingAndFailuresStopReading) {
    HyperFile empty;
    InfoSheetData info;
    CalcBlockData calc;
    TrScaleData scale;
    // A negative level is a success that does nothing: the file is not touched, sets no error, and
    // the record keeps its defaults.
    EXPECT_TRUE(ReadInfoSheetData(info, empty, -1));
    EXPECT_TRUE(ReadCalcBlockData(calc, empty, -1));
    EXPECT_TRUE(ReadTrScaleData(scale, empty, -3));
    EXPECT_EQ(empty.ReadPosition(), 0u);
    EXPECT_FALSE(empty.HasError());
    EXPECT_EQ(CompareCalcBlockData(calc, CalcBlockData()), 0);

    CalcBlockData written;
    written.input_mode = 4;
    written.values[2] = 5.0;
    HyperFile source;
    ASSERT_TRUE(WriteCalcBlockData(written, source));
    // Five stored values mean five calls that can fail. With n = 3 a write has put down two values
    // and a read has two good ones in hand, which must not reach the record.
    for (int n = 1; n <= 5; ++n) {
        // A read that fails at any value changes nothing: no half-read record.
        HyperFile file(source.Values());
        file.FailAtCall(n);
        CalcBlockData read;
        EXPECT_FALSE(ReadCalcBlockData(read, file, 0)) << n;
        EXPECT_EQ(CompareCalcBlockData(read, CalcBlockData()), 0) << n;
        // A write stops at its failing call.
        HyperFile out;
        out.FailAtCall(n);
        EXPECT_FALSE(WriteCalcBlockData(written, out)) << n;
        EXPECT_EQ(out.Values().size(), static_cast<std::size_t>(n - 1)) << n;
    }
    // The first value is a Float where an Int32 is expected.
    HyperFile wrong({HyperValue(Float(1.0)), HyperValue(Int32(2))});
    EXPECT_FALSE(ReadInfoSheetData(info, wrong, 0));
    // Level 1 wants three values but the file has two. The projector id stays 0 and not 7, so
    // nothing is taken over before the last read succeeds.
    HyperFile short_file({HyperValue(Int32(7)), HyperValue(Int32(8))});
    EXPECT_FALSE(ReadInfoSheetData(info, short_file, 1));
    EXPECT_EQ(info.projector_id, 0);
}

TEST(GuiDataTypes, Compare) {
    InfoSheetData a, b;
    b.lens_id = 2;
    EXPECT_EQ(CompareInfoSheetData(a, b), -1);
    EXPECT_EQ(CompareInfoSheetData(b, a), 1);
    // The ids compare as signed numbers, so -5 comes before 0.
    a.projector_id = -5;
    EXPECT_EQ(CompareInfoSheetData(a, b), -1);

    CalcBlockData c1, c2;
    // The last number is not stored, yet it counts in a comparison.
    c2.values[8] = 1.0;
    EXPECT_EQ(CompareCalcBlockData(c1, c2), -1);
    EXPECT_EQ(CompareCalcBlockData(c2, c1), 1);
    c2 = c1;
    c1.input_mode = 4;
    EXPECT_EQ(CompareCalcBlockData(c2, c1), -1);
    CalcBlockData n1, n2;
    n1.values[3] = n2.values[3] = NAN;
    EXPECT_EQ(CompareCalcBlockData(n1, n2), 1);  // a NaN is never equal

    TrScaleData s1, s2;
    s1.band_count = s2.band_count = 2;
    s2.bands[5].red = 0.25;  // beyond the count
    EXPECT_EQ(CompareTrScaleData(s1, s2), 0);
    // A difference in the flag gives 1 even though the left side is smaller; it says "different",
    // not "greater".
    s2.bands[1].flag = 1;
    EXPECT_EQ(CompareTrScaleData(s1, s2), 1);
    s2 = s1;
    SetTrScaleLabel(s2, "other");
    EXPECT_EQ(CompareTrScaleData(s1, s2), 1);
    // Labels give 1 in both directions as well, so the result cannot be used to sort records. Only
    // the test for 0 is reliable.
    EXPECT_EQ(CompareTrScaleData(s2, s1), 1);
    s2 = s1;
    s2.throw_ratio = 1.5;
    // The throw ratio does have an order: 1.0 against 1.5 gives -1.
    EXPECT_EQ(CompareTrScaleData(s1, s2), -1);
    // Bytes after a shared NUL do not count.
    s2 = s1;
    s2.label[10] = 'x';
    EXPECT_EQ(CompareTrScaleData(s1, s2), 0);
    // A band count outside 0..24 compares at most the 24 bands.
    s1.band_count = s2.band_count = 1000;
    EXPECT_EQ(CompareTrScaleData(s1, s2), 0);
}

TEST(GuiDataTypes, LabelStaysTerminatedWithinItsBytes) {
    TrScaleData scale;
    const std::string long_text(100, 'x');
    SetTrScaleLabel(scale, long_text.c_str());
    // 63 bytes of text plus the closing NUL.
    EXPECT_EQ(std::strlen(scale.label), 63u);
    // 62 bytes, then a two-byte character: it does not fit whole and is left out.
    const std::string accented = std::string(62, 'a') + "\xC3\xA9" + "b";
    // The "b" does not move into the byte left free: the text is cut at that point, not filtered.
    SetTrScaleLabel(scale, accented.c_str());
    EXPECT_EQ(std::string(scale.label), std::string(62, 'a'));
    // Null clears the label that was set before.
    SetTrScaleLabel(scale, nullptr);
    EXPECT_EQ(scale.label[0], '\0');
}

// The registered types store and load through the host's custom-data calls at their disk levels.
class RegisteredGadgetTypes : public testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the whole process, so entries left by another test are removed
        // before registering.
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterGadgets());
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

TEST_F(RegisteredGadgetTypes, HostStreamsKeepTheDefaultOnFailure) {
    InfoSheetData info;
    info.projector_id = 7;
    info.lens_id = 8;
    info.frame_choice = 501;
    // Needs the registered type, since the value is made and compared through the class found by
    // this id.
    const GeData value(kInfoSheetDataTypeId, info);
    ASSERT_FALSE(value.IsNone());
    HyperFile file;
    // The level comes from the registered version, as the writer's level has to match the
    // reader's. Read at level 0, the frame choice 501 would be lost.
    file.SetLevel(PluginRegistry::Instance().Find(PluginKind::CustomDataType, kInfoSheetDataTypeId)->version);
    ASSERT_TRUE(WriteCustomData(value, file));

    GeData read;
    HyperFile in(file.Values(), file.GetLevel());
    ASSERT_TRUE(ReadCustomData(kInfoSheetDataTypeId, in, read));
    EXPECT_TRUE(read == value);

    HyperFile failing(file.Values(), file.GetLevel());
    failing.FailAtCall(3);
    // The variable still holds the 7, 8 and 501 of the good read, so the checks below show that a
    // failure replaces them with the default.
    EXPECT_FALSE(ReadCustomData(kInfoSheetDataTypeId, failing, read));
    EXPECT_TRUE(read == MakeRegisteredCustomData(kInfoSheetDataTypeId));
    EXPECT_EQ(GetCustomRecord<InfoSheetData>(read, kInfoSheetDataTypeId)->projector_id, 0);

    // Values compare through the class: equal at Compare 0.
    CalcBlockData calc;
    calc.values[8] = 3.0;
    EXPECT_FALSE(GeData(kCalcBlockDataTypeId, calc) == MakeRegisteredCustomData(kCalcBlockDataTypeId));
    calc.values[8] = 0.0;
    EXPECT_TRUE(GeData(kCalcBlockDataTypeId, calc) == MakeRegisteredCustomData(kCalcBlockDataTypeId));
}

}  // namespace
}  // namespace cinema
