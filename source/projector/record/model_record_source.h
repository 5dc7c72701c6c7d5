// What the node data of a projector object offers the rooms below the object: its cached catalogue record.
// The "Custom Projector" object's node data (projector/object/projector_generator.h) implements it; a room
// below finds it with GetNodeData<ModelRecordSource>() and never names the object.
#pragma once

#include "host/container.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

class ModelRecordSource {
public:
    // The cached catalogue record of a catalogue projector (none for a custom one, without a container or a
    // catalogue), refreshed when what it was filled from changed. Valid until the next call.
    virtual const ResolvedProjector* GetCachedModelRecord(const BaseContainer* container) = 0;

protected:
    ~ModelRecordSource() = default;
};

}  // namespace cinema
