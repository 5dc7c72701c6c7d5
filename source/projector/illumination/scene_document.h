// A saved scene file opened as a host document of its own for the length of one engine call: loaded,
// inserted into the host's documents, made active and evaluated; on every way out its measures' occlusion
// caches are reset while it still exists, it is killed, and the document active before is made active
// again. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/object.h"
#include "math/cone_description.h"

namespace cinema {

class SceneDocument {
public:
    // Raises "cannot load " + path when the host reads no document from the file, and a refusal off the main
    // thread; in both cases the host's documents are left as they were.
    explicit SceneDocument(const std::string& path);
    ~SceneDocument();
    SceneDocument(const SceneDocument&) = delete;
    SceneDocument& operator=(const SceneDocument&) = delete;

    BaseDocument* Get() const { return document_; }
    // A step run before the document is killed, such as a measure's cache reset (the measure must outlive
    // this object); it must not raise.
    void BeforeClose(std::function<void()> step) { before_close_.push_back(std::move(step)); }
    // The projector objects at the top level of the document, in document order (children not visited).
    std::vector<BaseObject*> TopLevelProjectors() const;

private:
    BaseDocument* document_ = nullptr;
    BaseDocument* previous_ = nullptr;
    std::vector<std::function<void()>> before_close_;
};

// The cone of a top-level projector that lights: the projector type, its lamp effectively on, its generator
// data, and a cone description it can fill.
bool ReadLitCone(const BaseObject* projector, common_ketra::ConeDescription& cone);
// The point of the cone at distance factor s (1: the screen plane) and image offsets u (across, in image
// widths) and w (up, in image heights), shifts included: world centimetres.
Vector ConePoint(const common_ketra::ConeDescription& cone, double s, double u, double w);

}  // namespace cinema
