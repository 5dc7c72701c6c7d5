/*
 * Brackets the life of a temporary host document between constructor and destructor. A failed load
 * throws before the host's document list is touched, while a failed evaluation has to undo the
 * insertion itself. The closing steps run in the order they were added, while the document still
 * exists.
 */
#include "projector/illumination/scene_document.h"

#include <stdexcept>

#include "host/execution.h"
#include "host/jobs.h"
#include "host/string.h"
#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

constexpr Int32 kEvaluations = 4;

}  // namespace

SceneDocument::SceneDocument(const std::string& path) {
    if (!maxon::IsMainThread()) throw std::runtime_error("scene files are opened on the main thread only");
    document_ = LoadDocument(Filename(path), SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS, nullptr);
    if (document_ == nullptr) throw std::runtime_error("cannot load " + path);
    // The host keeps an active document whenever it has any open (asking with none would make one).
    previous_ = GetDocumentCount() > 0 ? GetActiveDocument() : nullptr;
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    try {
        for (Int32 i = 0; i < kEvaluations; ++i) document_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup is
        // repeated here.
        KillDocument(document_);
        if (previous_ && IsOpenDocument(previous_)) SetActiveDocument(previous_);
        throw;
    }
}

SceneDocument::~SceneDocument() {
    for (const auto& step : before_close_) step();
    KillDocument(document_);
    // The earlier document may have been closed in the meantime, so it is activated only if the
    // host still lists it.
    if (previous_ && IsOpenDocument(previous_)) SetActiveDocument(previous_);
}

std::vector<BaseObject*> SceneDocument::TopLevelProjectors() const {
    std::vector<BaseObject*> out;
    // Follows the sibling chain only, so projectors nested under other objects are left out.
    for (BaseObject* op = document_->GetFirstObject(); op; op = op->GetNext()) {
        if (op->GetType() == kProjectorObjectId) out.push_back(op);
    }
    return out;
}

}  // namespace cinema
