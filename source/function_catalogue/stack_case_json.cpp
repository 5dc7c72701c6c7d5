/*
 * Moves stack data between flat JSON and the engine's structures, and holds one generator in host
 * memory for as long as its ScratchGenerator lives. Frame and body sizes and the resolved lengths
 * are centimetres inside, so they are scaled on the way in or out, while the two pitches read into
 * the record stay in metres. Reading and writing do not call each other: the caller resolves the
 * stack in between.
 */
#include "function_catalogue/stack_case_json.h"

#include <cstddef>
#include <new>
#include <stdexcept>

#include "json/json_int32.h"
#include "host/memory.h"
#include "math/stack_grid.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
constexpr double kMetresPerCm = 0.01;

// The host's blocks are aligned for any plain record, and so for the generator.
static_assert(alignof(ProjectorGenerator) <= alignof(std::max_align_t));

}  // namespace

// Each field is assigned even when its key is missing, so a reused record keeps no stack data of
// an earlier case. A "db_frame_w_m" of 0.5 becomes 50 cm, but a "datasheet_pitch_m" of 0.5 stays
// 0.5.
void ReadStackRecordJson(const json& input, ResolvedProjector& record) {
    record.from_database = input.value("has_database", false);
    record.stack_height = input.value("datasheet_pitch_m", 0.0);
    record.stack_max = JsonInt32Value(input, "datasheet_max", 0);
    record.frame_stack_height = input.value("db_frame_pitch_m", 0.0);
    record.frame_has_geometry = input.value("db_frame_has_mesh", false);
    record.frame_size.x = input.value("db_frame_w_m", 0.0) * kCmPerMetre;
    record.frame_size.y = input.value("db_frame_h_m", 0.0) * kCmPerMetre;
    record.frame_stack_max_table = JsonInt32Value(input, "db_frame_max_table", -1);
    record.frame_stack_max_ceiling = JsonInt32Value(input, "db_frame_max_ceiling", -1);
    record.body_size.y = input.value("body_h_m", 0.0) * kCmPerMetre;
    record.body_size.x = input.value("body_w_m", 0.0) * kCmPerMetre;
}

json WriteResolvedStackJson(const StackFrameInfo& stack) {
    return {{"frame",
             {{"enabled", stack.stacked},
              {"units", stack.units},
              {"units_cross", stack.units_cross},
              {"pitch", stack.pitch * kMetresPerCm},
              {"cross_pitch", stack.cross_pitch * kMetresPerCm}}},
            {"cross_pitch_min_m", stack.cross_pitch_min * kMetresPerCm},
            {"pitch_source", common_ketra::PitchSourceName(stack.pitch_source)},
            {"model_max", stack.model_max},
            {"frame_max_table", stack.frame_max_table},
            {"frame_max_ceiling", stack.frame_max_ceiling},
            {"has_frame", stack.has_frame},
            {"frame_is_custom", stack.frame_is_custom},
            {"lumens_factor", stack.lumens_factor}};
}

ScratchGenerator::ScratchGenerator() {
    void* block = AllocateHostMemory(sizeof(ProjectorGenerator));
    if (!block) throw std::runtime_error("no scratch generator");
    try {
        generator_ = new (block) ProjectorGenerator();
    } catch (...) {
        // A throwing constructor means ~ScratchGenerator never runs, so the block must be given
        // back here.
        FreeHostMemory(block);
        throw;
    }
}

ScratchGenerator::~ScratchGenerator() {
    // Placement new needs the destructor called by hand before the memory goes back. The pointer
    // is never null here, since the constructor throws instead.
    generator_->~ProjectorGenerator();
    FreeHostMemory(generator_);
}

}  // namespace cinema
