// A resolved projector record of one engine case, initialised when made and released on every way out.
#pragma once

#include "projector/record/resolved_projector.h"

namespace cinema {

struct ScratchRecord {
    ResolvedProjector record;
    ScratchRecord() { record.Init(); }
    ~ScratchRecord() { record.Release(); }
    ScratchRecord(const ScratchRecord&) = delete;
    ScratchRecord& operator=(const ScratchRecord&) = delete;
};

}  // namespace cinema
