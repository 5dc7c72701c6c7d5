// Links in the scene file: a link is written as the element path of its target in the same file
// ("materials[0]", "objects[1].children[0].tags[2]", "materials[0].shaders[1]") and read back as a pending
// link that is resolved once the whole document stands. Private to the host layer.
#pragma once

#include <string>
#include <unordered_map>

#include "host/document.h"
#include "host/link.h"
#include "scene_json.h"

namespace cinema::scene {

// The element paths of the document's materials, shaders, objects and tags, by node identity.
std::unordered_map<UInt64, std::string> ElementPaths(const BaseDocument& document);

// While a scope lives, WriteEntries on this thread writes links through its table; a link whose target is
// not in the table (none, freed, or outside the document) is written empty.
class LinkPathScope {
public:
    explicit LinkPathScope(const std::unordered_map<UInt64, std::string>* paths);
    ~LinkPathScope();
    LinkPathScope(const LinkPathScope&) = delete;
    LinkPathScope& operator=(const LinkPathScope&) = delete;

private:
    const std::unordered_map<UInt64, std::string>* previous_;
};
// The path that a link is written as: empty for an empty or unwritable link.
std::string LinkElementPath(const BaseLink& link);

// The view's camera: {"camera": PATH}, the element path of the camera object the active view looks through.
// Read once the objects stand (a SceneError when the path names no camera of the file); written only when the
// active view has a scene camera in the document and a LinkPathScope is open.
void ReadViewCamera(const Json& view, BaseDocument& document);
Json WriteViewCamera(const BaseDocument& document);

// Points every pending link of the document's containers at the node of its path; a SceneError names a path
// that is no element of the document.
void ResolvePendingLinks(BaseDocument& document);

}  // namespace cinema::scene
