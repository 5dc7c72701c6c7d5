// What the stack lots share: the scratch parameters and record of one stack case, the record's catalogue
// stack data read from flat JSON inputs, the "ResolveStack" answer of a resolved stack, and the scratch
// projector generator that lens-shift zone functions load with an image circle. Lengths in JSON are metres.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "projector/object/projector_generator.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/stack_frame.h"

namespace cinema {

// An empty parameter container and a record in its initial state for one call, released on every way out.
struct StackCase {
    BaseContainer container;
    ResolvedProjector record;

    StackCase() = default;
    ~StackCase() { record.Release(); }
    StackCase(const StackCase&) = delete;
    StackCase& operator=(const StackCase&) = delete;
};

// The record's catalogue stack data from the input, each key optional, in this order: "has_database"
// (boolean, false), "datasheet_pitch_m" (metres as they are, 0), "datasheet_max" (0), "db_frame_pitch_m"
// (metres, 0), "db_frame_has_mesh" (false), "db_frame_w_m" and "db_frame_h_m" (x 100, 0),
// "db_frame_max_table" and "db_frame_max_ceiling" (-1), "body_h_m" and "body_w_m" (x 100, 0). A present key
// of the wrong type raises the JSON library's type error; integers are read by JsonToInt32.
void ReadStackRecordJson(const nlohmann::json& input, ResolvedProjector& record);

// The answer of "ResolveStack": {"frame": {"enabled", "units", "units_cross", "pitch", "cross_pitch"},
// "cross_pitch_min_m", "pitch_source" (its name), "model_max", "frame_max_table", "frame_max_ceiling",
// "has_frame", "frame_is_custom", "lumens_factor"}, lengths in metres; the frame name is not written.
nlohmann::json WriteResolvedStackJson(const StackFrameInfo& stack);

// A "Custom Projector" generator's own data made on its own through the host's allocator (zeroed, then
// constructed), outside any object or document; destroyed and given back to the host on every way out.
class ScratchGenerator {
public:
    // Raises "no scratch generator" when the host refuses the memory.
    ScratchGenerator();
    ~ScratchGenerator();
    ScratchGenerator(const ScratchGenerator&) = delete;
    ScratchGenerator& operator=(const ScratchGenerator&) = delete;

    ProjectorGenerator& operator*() const { return *generator_; }
    ProjectorGenerator* operator->() const { return generator_; }

private:
    ProjectorGenerator* generator_ = nullptr;
};

}  // namespace cinema
