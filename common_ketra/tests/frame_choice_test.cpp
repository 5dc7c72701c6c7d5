/*
 * Checks the arithmetic that packs a frame choice into one integer. An accessory id is stored as
 * id + 1000; decoding takes the 1000 off again above that value and answers 0 at or below it. A
 * separate yes/no flag is then folded in and turns choice 0 into 1.
 */
#include "math/frame_choice.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(FrameChoice, EncodesCatalogueFramesAboveThousand) {
    EXPECT_EQ(FrameChoiceFromAccessoryId(7), 1007);
    EXPECT_EQ(FrameChoiceFromAccessoryId(0), 1000);
    struct Case {
        std::int32_t choice;
        std::int32_t accessory;
    };
    // 0 no frame, 1 custom frame, 1000 itself names no accessory.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{-5, 0}, Case{999, 0}, Case{1000, 0}, Case{1001, 1},
                          Case{1042, 42}}) {
        EXPECT_EQ(AccessoryIdFromFrameChoice(c.choice), c.accessory) << c.choice;
    }
    for (std::int32_t id = 1; id < 5000; id += 37) {
        EXPECT_EQ(AccessoryIdFromFrameChoice(FrameChoiceFromAccessoryId(id)), id);
    }
}

TEST(FrameChoice, LegacyCustomFrameFlagCountsOnlyForNoFrame) {
    struct Case {
        std::int32_t choice;
        bool legacy;
        std::int32_t effective;
    };
    // The flag must be tested against exactly 0: the row with -3 passes through unchanged, so a
    // test for "below 1" would fail here.
    for (const Case& c : {Case{0, true, 1}, Case{0, false, 0}, Case{1005, true, 1005}, Case{1, true, 1},
                          Case{1, false, 1}, Case{1005, false, 1005}, Case{-3, true, -3}}) {
        EXPECT_EQ(ApplyLegacyFrameFlag(c.choice, c.legacy), c.effective) << c.choice << " " << c.legacy;
    }
}

}  // namespace
}  // namespace common_ketra
