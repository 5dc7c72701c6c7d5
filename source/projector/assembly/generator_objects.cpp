/*
 * Shared helpers that register a small generator with the host and create named polygon selection
 * tags.
 */
#include "projector/assembly/generator_objects.h"

#include "host/description.h"
#include "host/plugins.h"

namespace cinema {

bool RegisterSmallGenerator(Int32 id, const char* name, DataAllocator* allocator, const char* resource) {
    // The description goes first: the object is not registered when its resource fails.
    if (!RegisterDescription(id, resource)) return false;
    return RegisterObjectPlugin(id, name, kSmallGeneratorInfoFlags, allocator, resource, nullptr, 0);
}

SelectionTag* NewSelectionTag(const char* name) {
    auto* tag = static_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
    if (tag) tag->SetName(String(name));
    return tag;
}

}  // namespace cinema
