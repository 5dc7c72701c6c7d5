/*
 * Records node states as undo steps and rolls back the newest one. StartUndo opens a bracket that
 * may be nested, AddUndo saves a node's state before the caller changes it, and the outermost
 * EndUndo turns the open records into one step. DoUndo replays a step from its last record to its
 * first. Objects are remembered by GUID and looked up again, so records of objects that have gone
 * are skipped.
 */
#include <algorithm>

#include "document_state.h"
#include "host/render_data.h"

namespace cinema {

namespace {

// Undo steps a document keeps; the oldest are dropped beyond.
constexpr std::size_t kMaxUndoSteps = 256;

// Covers the same bits, 0 to 127, that DoUndo clears before restoring.
std::vector<Int32> SetBits(const BaseList2D& node) {
    std::vector<Int32> bits;
    for (Int32 b = 0; b < 128; ++b) {
        if (node.GetBit(b)) bits.push_back(b);
    }
    return bits;
}

// Whether the node is the document, its render settings or one of their video posts.
bool OwnedByDocument(BaseDocument& doc, const BaseList2D* node) {
    const RenderData* rd = doc.GetActiveRenderData();
    const auto& posts = rd->GetVideoPosts();
    // Compares the node's address without dereferencing it, so DoUndo can ask about a post that
    // may have been removed.
    return node == &doc || node == rd || std::find(posts.begin(), posts.end(), node) != posts.end();
}

}  // namespace

bool BaseDocument::StartUndo() {
    if (!undo_) undo_ = std::make_unique<UndoState>();
    ++undo_->depth;
    return true;
}

bool BaseDocument::AddUndo(UNDOTYPE type, BaseList2D* node) {
    if (!undo_ || undo_->depth == 0 || !node) return false;
    UndoRecord r;
    r.type = type;
    // Deletion is recorded for materials alone, as a clone plus the list position. Call it while
    // the material is still in the document.
    if (type == UNDOTYPE::DELETEOBJ) {
        auto* material = dynamic_cast<BaseMaterial*>(node);
        if (!material || material->GetDocument() != this) return false;
        const auto at = std::find(materials_.begin(), materials_.end(), material);
        r.position = static_cast<std::size_t>(at - materials_.begin());
        r.deleted.reset(material->GetClone());
        if (!r.deleted) return false;
        undo_->open.push_back(std::move(r));
        return true;
    }
    auto* object = dynamic_cast<BaseObject*>(node);
    if (object) {
        if (object->GetDocument() != this) return false;
        r.object = object->GetGUID();
    } else {
        // Undoing NEWOBJ or CHANGE works on an object pointer, so other nodes are refused for
        // these types; the code below relies on that.
        if (!OwnedByDocument(*this, node) || type == UNDOTYPE::NEWOBJ || type == UNDOTYPE::CHANGE)
            return false;
        r.node = node;
    }
    if (type == UNDOTYPE::CHANGE || type == UNDOTYPE::CHANGE_SMALL) {
        // A node without a container leaves data empty, which tells DoUndo to remove the instance.
        if (const BaseContainer* bc = node->GetDataInstance()) r.data = *bc;
    }
    if (type == UNDOTYPE::CHANGE) {
        r.ml = object->GetMl();
        r.name = object->GetName();
        r.editor_mode = object->GetEditorMode();
        r.render_mode = object->GetRenderMode();
        r.deform_mode = object->GetDeformMode();
    }
    if (type == UNDOTYPE::BITS) r.bits = SetBits(*node);
    undo_->open.push_back(std::move(r));
    return true;
}

bool BaseDocument::EndUndo() {
    if (!undo_ || undo_->depth == 0) return false;
    // Closing an inner bracket succeeds but keeps its records open for the outer one.
    if (--undo_->depth > 0) return true;
    // A bracket without records leaves no step. The 257th step pushes out the oldest.
    if (!undo_->open.empty()) {
        undo_->steps.push_back(std::move(undo_->open));
        if (undo_->steps.size() > kMaxUndoSteps) undo_->steps.erase(undo_->steps.begin());
    }
    undo_->open.clear();
    return true;
}

bool BaseDocument::DoUndo() {
    if (!undo_ || undo_->steps.empty()) return false;
    std::vector<UndoRecord> step = std::move(undo_->steps.back());
    undo_->steps.pop_back();
    // Backwards, so that a node recorded twice ends in its earliest state.
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        if (it->type == UNDOTYPE::DELETEOBJ) {
            BaseMaterial* material = it->deleted.release();
            const std::size_t at = std::min(it->position, materials_.size());
            // Relies on InsertMaterial adding the material at the end: that entry is popped and
            // put back at its old index. Restoring b at 1 in a, c gives a, b, c; a list that is
            // now shorter takes it at the end.
            InsertMaterial(material);
            materials_.pop_back();
            materials_.insert(materials_.begin() + static_cast<std::ptrdiff_t>(at), material);
            continue;
        }
        BaseList2D* node = it->node;
        BaseObject* object = nullptr;
        if (it->object != 0) {
            object = FindObjectByGUID(it->object);
            if (!object || object->GetDocument() != this) continue;
            node = object;
        } else if (!OwnedByDocument(*this, node)) {
            continue;  // a video post removed since
        }
        switch (it->type) {
            case UNDOTYPE::NEWOBJ:
                BaseObject::Free(object);
                break;
            case UNDOTYPE::CHANGE:
                object->SetMl(it->ml);
                object->SetName(it->name);
                object->SetEditorMode(it->editor_mode);
                object->SetRenderMode(it->render_mode);
                object->SetDeformMode(it->deform_mode);
                object->SetDirty(DirtyFlags::Matrix);
                // A full change also restores the container, which the next case does.
                [[fallthrough]];
            case UNDOTYPE::CHANGE_SMALL:
                if (it->data) {
                    node->SetData(*it->data);
                } else {
                    node->RemoveDataInstance();
                }
                node->SetDirty(DirtyFlags::Data);
                break;
            case UNDOTYPE::DELETEOBJ:
                break;
            case UNDOTYPE::BITS:
                // Clears bits set since the record before setting the saved ones.
                for (Int32 b = 0; b < 128; ++b) node->DelBit(b);
                for (Int32 b : it->bits) node->SetBit(b);
                break;
        }
    }
    SetChanged();
    return true;
}

Int32 BaseDocument::GetUndoStepCount() const {
    return undo_ ? static_cast<Int32>(undo_->steps.size()) : 0;
}

}  // namespace cinema
