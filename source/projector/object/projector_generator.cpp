#include "projector/object/projector_generator.h"

#include <new>

#include "host/bitmap.h"
#include "host/plugins.h"
#include "projector/record/projector_functions.h"
#include "registration.h"
#include "resources/command_icons.h"

namespace cinema {

namespace {

constexpr const char* kDescriptionResource = "projector";

}  // namespace

NodeData* ProjectorGenerator::Alloc() {
    return new (std::nothrow) ProjectorGenerator();
}

ProjectorGenerator::~ProjectorGenerator() {
    model_record.Release();
}

// The "Custom Projector" object with its description "projector", its icon and disk level 1.
bool RegisterProjectorGenerator() {
    if (!RegisterDescription(kProjectorObjectId, kDescriptionResource)) return false;
    BaseBitmap* icon = GetCommandIcon(kIconGenerator);
    const bool registered =
        RegisterObjectPlugin(kProjectorObjectId, "Custom Projector", kProjectorInfoFlags,
                             &ProjectorGenerator::Alloc, kDescriptionResource, icon, kProjectorDiskLevel);
    BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
