/*
 * Checks a typed value stream in memory: values are written in sequence, handed to a second
 * HyperFile along with the level, and read back by matching typed calls. The error state is shared
 * by reads and writes, so the first failed call makes later calls on that file fail too. Failures
 * come from a wrong type, the end of the values, a null target, or an injected refusal at a chosen
 * call.
 */
#include "host/hyper_file.h"

#include <gtest/gtest.h>

namespace cinema {
namespace {

void WriteOneOfEach(HyperFile& file) {
    ASSERT_TRUE(file.WriteInt32(-7));
    ASSERT_TRUE(file.WriteInt64(Int64(1) << 40));
    ASSERT_TRUE(file.WriteFloat64(2.5));
    ASSERT_TRUE(file.WriteBool(true));
    ASSERT_TRUE(file.WriteVector(Vector(1, -2, 3)));
    ASSERT_TRUE(file.WriteString("Zoom – tele"));
}

TEST(HyperFile, ValuesReadBackInOrderWithTheirLevel) {
    HyperFile written;
    written.SetLevel(3);
    WriteOneOfEach(written);
    const std::vector<HyperValue>& values = written.Values();
    ASSERT_EQ(values.size(), 6u);
    // Ties the numbering of the kinds to the write order in WriteOneOfEach: Int32 is kind 0 and
    // String is kind 5. Reordering either one breaks this loop.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(KindOf(values[i])), i);

    HyperFile file(values, written.GetLevel());
    EXPECT_EQ(file.GetLevel(), 3);
    Int32 i32 = 0;
    Int64 i64 = 0;
    Float f = 0;
    bool b = false;
    Vector v;
    String s;
    EXPECT_TRUE(file.ReadInt32(&i32));
    EXPECT_TRUE(file.ReadInt64(&i64));
    EXPECT_TRUE(file.ReadFloat64(&f));
    EXPECT_TRUE(file.ReadBool(&b));
    EXPECT_TRUE(file.ReadVector(&v));
    EXPECT_TRUE(file.ReadString(&s));
    EXPECT_EQ(i32, -7);
    EXPECT_EQ(i64, Int64(1) << 40);
    EXPECT_EQ(f, 2.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(v, Vector(1, -2, 3));
    EXPECT_EQ(s.Utf8(), "Zoom – tele");
    EXPECT_EQ(file.ReadPosition(), 6u);
    EXPECT_FALSE(file.HasError());
}

TEST(HyperFile, WrongTypeEndAndNullLeaveALastingError) {
    struct Case {
        const char* what;
        std::vector<HyperValue> values;
        HyperFileError error;
    };
    const Case cases[] = {
        {"another type", {HyperValue(Float(1.0)), HyperValue(Int32(2))}, HyperFileError::WrongType},
        {"past the end", {}, HyperFileError::End},
    };
    for (const Case& c : cases) {
        HyperFile file(c.values);
        Int32 value = 99;
        EXPECT_FALSE(file.ReadInt32(&value)) << c.what;
        EXPECT_EQ(value, 99) << c.what;
        EXPECT_EQ(file.GetError(), c.error) << c.what;
        // Lasting: nothing reads or writes afterwards, even a value of the right type.
        Float f = 0;
        // In the first case the failed read left the Float at the front, so only the lasting error
        // can refuse this matching read.
        EXPECT_FALSE(file.ReadFloat64(&f)) << c.what;
        EXPECT_FALSE(file.WriteInt32(1)) << c.what;
        EXPECT_EQ(file.GetError(), c.error) << c.what;
    }
    HyperFile file({HyperValue(Int32(1))});
    EXPECT_FALSE(file.ReadInt32(nullptr));
    EXPECT_EQ(file.GetError(), HyperFileError::Refused);
}

TEST(HyperFile, AFailureInjectedAtTheNthCall) {
    for (int n = 1; n <= 3; ++n) {
        HyperFile written;
        written.FailAtCall(n);
        int succeeded = 0;
        // With n = 2, the first write succeeds, the second is refused and the other two meet the
        // lasting error, leaving one stored value.
        for (int i = 0; i < 4; ++i) succeeded += written.WriteInt32(i) ? 1 : 0;
        EXPECT_EQ(succeeded, n - 1) << n;
        EXPECT_EQ(written.Values().size(), static_cast<std::size_t>(n - 1)) << n;
        EXPECT_EQ(written.GetError(), HyperFileError::Refused) << n;

        HyperFile file({HyperValue(Int32(1)), HyperValue(Int32(2)), HyperValue(Int32(3))});
        file.FailAtCall(n);
        Int32 value = 0;
        for (int i = 1; i < n; ++i) EXPECT_TRUE(file.ReadInt32(&value)) << n;
        EXPECT_FALSE(file.ReadInt32(&value)) << n;
        // A refused read does not advance: for n = 3 the position stays at 2.
        EXPECT_EQ(file.ReadPosition(), static_cast<std::size_t>(n - 1)) << n;
    }
    HyperFile cancelled;
    cancelled.FailAtCall(1);
    // Zero withdraws the pending failure, so the next call goes through.
    cancelled.FailAtCall(0);
    EXPECT_TRUE(cancelled.WriteBool(false));
}

}  // namespace
}  // namespace cinema
