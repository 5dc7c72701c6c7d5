// What the stack lots share: the record's catalogue stack data read from JSON, the "ResolveStack" answer and
// the scratch generator made through the host's allocator.
#include "function_catalogue/stack_case_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/memory.h"
#include "math/stack_grid.h"

namespace cinema {
namespace {

using nlohmann::json;

// An empty object must yield the defaults, a full one must be converted field by field, and a
// wrongly typed one must throw. The second half reuses one record, so the throwing reads run last.
TEST(StackCaseJson, RecordDefaultsAndValues) {
    ResolvedProjector defaults;
    // Non-zero sizes go in first, so the 0 in x and y below proves that the read overwrites them
    // when the keys are absent. No key feeds z, which keeps its 3.
    defaults.body_size = Vector(1, 2, 3);
    ReadStackRecordJson(json::object(), defaults);
    EXPECT_FALSE(defaults.from_database);
    EXPECT_EQ(defaults.stack_height, 0.0);
    EXPECT_EQ(defaults.stack_max, 0);
    EXPECT_EQ(defaults.frame_stack_height, 0.0);
    EXPECT_FALSE(defaults.frame_has_geometry);
    EXPECT_EQ(defaults.frame_size.x, 0.0);
    // The frame maxima fall back to -1, unlike the datasheet maximum, which falls back to 0.
    EXPECT_EQ(defaults.frame_stack_max_table, -1);
    EXPECT_EQ(defaults.frame_stack_max_ceiling, -1);
    EXPECT_EQ(defaults.body_size, Vector(0, 0, 3));

    ResolvedProjector record;
    ReadStackRecordJson({{"has_database", true},
                         {"datasheet_pitch_m", 0.42},
                         {"datasheet_max", 4.8},
                         {"db_frame_pitch_m", 0.5},
                         {"db_frame_has_mesh", true},
                         {"db_frame_w_m", 0.9},
                         {"db_frame_h_m", 0.6},
                         {"db_frame_max_table", 3},
                         {"db_frame_max_ceiling", true},
                         {"body_h_m", 0.4},
                         {"body_w_m", 0.8}},
                        record);
    EXPECT_TRUE(record.from_database);
    EXPECT_EQ(record.stack_height, 0.42);  // metres, as the record keeps them
    // A fractional number read into an integer field loses its fraction: 4.8 becomes 4.
    EXPECT_EQ(record.stack_max, 4);
    EXPECT_EQ(record.frame_stack_height, 0.5);
    EXPECT_TRUE(record.frame_has_geometry);
    // The sizes change unit on the way in, from metres to centimetres (0.9 to 90), while the two
    // pitches above stay in metres.
    EXPECT_DOUBLE_EQ(record.frame_size.x, 90.0);
    EXPECT_DOUBLE_EQ(record.frame_size.y, 60.0);
    EXPECT_EQ(record.frame_stack_max_table, 3);
    // A JSON boolean is accepted where a number is wanted, so true reads as 1. The reverse is
    // refused: the number 1 for has_database throws below.
    EXPECT_EQ(record.frame_stack_max_ceiling, 1);
    EXPECT_DOUBLE_EQ(record.body_size.y, 40.0);
    EXPECT_DOUBLE_EQ(record.body_size.x, 80.0);

    // A present key of the wrong type is refused, in reading order.
    EXPECT_THROW(ReadStackRecordJson({{"has_database", 1}}, record), json::type_error);
    EXPECT_THROW(ReadStackRecordJson({{"body_w_m", "0.8"}}, record), json::type_error);
}

TEST(StackCaseJson, TheResolveStackAnswer) {
    // The lengths here are centimetres and come out as metres, so 42.0 is written as 0.42.
    StackFrameInfo stack;
    stack.stacked = true;
    stack.units = 3;
    stack.units_cross = 2;
    stack.pitch = 42.0;
    stack.cross_pitch = 65.0;
    stack.cross_pitch_min = 60.0;
    stack.pitch_source = common_ketra::kPitchFrame;
    stack.model_max = 4;
    stack.frame_max_table = 3;
    stack.frame_max_ceiling = 2;
    stack.has_frame = true;
    stack.frame_is_custom = false;
    stack.frame_name = "Rig frame";
    stack.lumens_factor = 6.0;
    const json out = WriteResolvedStackJson(stack);
    // The whole object is compared, so an extra key fails as surely as a missing one. That also
    // pins that frame_name, though set above, is not part of the answer.
    EXPECT_EQ(
        out,
        (json{{"frame",
               {{"enabled", true}, {"units", 3}, {"units_cross", 2}, {"pitch", 0.42}, {"cross_pitch", 0.65}}},
              {"cross_pitch_min_m", 0.6},
              {"pitch_source", "FRAME"},
              {"model_max", 4},
              {"frame_max_table", 3},
              {"frame_max_ceiling", 2},
              {"has_frame", true},
              {"frame_is_custom", false},
              {"lumens_factor", 6.0}}));
    // The name for kPitchFrame is covered by the comparison above; 9 lies outside the named
    // sources and must come out as a question mark.
    for (const auto& [source, name] : {std::pair{common_ketra::kPitchDatasheet, "DATASHEET"},
                                       std::pair{common_ketra::kPitchTyped, "TYPED"},
                                       std::pair{common_ketra::kPitchBodyHeight, "BODY_HEIGHT"},
                                       std::pair{common_ketra::kPitchCustomFrame, "CUSTOM_FRAME"},
                                       std::pair{static_cast<common_ketra::PitchSource>(9), "?"}}) {
        stack.pitch_source = source;
        EXPECT_EQ(WriteResolvedStackJson(stack)["pitch_source"], name);
    }
}

TEST(StackCaseJson, TheScratchGeneratorComesFromTheHostsAllocator) {
    {
        // The inner scope destroys this generator before the allocation failure is armed.
        const ScratchGenerator generator;
        // A new generator's own state: no zone yet, the aspect of a 16:9 matrix.
        EXPECT_TRUE(generator->shift_zone_points.empty());
        EXPECT_EQ(generator->shift_zone_aspect, 0.5625);
        generator->SetShiftZone({{-1, -1}, {1, -1}, {1, 1}}, 1.0, 0.5);
        // Three corners close into three edges. The dereference operator is used here, the arrow
        // operator elsewhere.
        EXPECT_EQ((*generator).shift_zone_edges.size(), 3u);
    }
    // The refused allocation must surface as an exception from the constructor; ADD_FAILURE is
    // reached only if the constructor returns.
    FailNextMemoryAllocations(1);
    try {
        const ScratchGenerator refused;
        ADD_FAILURE() << "a generator without memory";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no scratch generator");
    }
    FailNextMemoryAllocations(0);
    // A refusal must leave nothing behind that stops the next generator from being made.
    const ScratchGenerator again;
    EXPECT_TRUE(again->shift_zone_probes.empty());
}

}  // namespace
}  // namespace cinema
