/*
 * Shares a limited number of stack units among the projectors and maintains the marked cameras
 * that stand in for generated ones. UpdateLightBudget turns selection changes into stamps, ranks
 * the projectors by them and writes the outcome to each container, using the previous selection
 * held in SceneSyncState. SyncMapCameras matches a projector's marked children to its units, then
 * passes each pair to KeepMapCameraInStep, which completes the mark and copies the camera over.
 */
#include "projector/illumination/map_cameras.h"

#include <algorithm>
#include <map>

#include "host/base_draw.h"
#include "host/output.h"
#include "preferences.h"
#include "projector/object/slides.h"
#include "projector/record/projector_params.h"

namespace cinema {

bool CarriesMapMark(const BaseList2D* node) {
    const BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
    return bc && bc->GetInt32(kMapItemMark) == 1 && node->GetNBit(NBIT_EDITOR_HIDE) &&
           node->GetBit(BIT_HIDE_IN_MANAGER);
}

// Writes the missing parts separately, so a node that lost just one hide bit is repaired and a
// complete one reports false.
bool WriteMapMark(BaseList2D* node) {
    if (!node) return false;
    bool written = false;
    if (BaseContainer* bc = node->GetDataInstance(); bc && bc->GetInt32(kMapItemMark) != 1) {
        bc->SetInt32(kMapItemMark, 1);
        written = true;
    }
    // ChangeNBit stands before the "or" so that it runs even when the container value was already
    // written.
    if (!node->GetNBit(NBIT_EDITOR_HIDE))
        written = node->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET) || written;
    if (!node->GetBit(BIT_HIDE_IN_MANAGER)) {
        node->SetBit(BIT_HIDE_IN_MANAGER);
        written = true;
    }
    return written;
}

namespace {

// The projectors that keep their light: candidates by stamp, highest first (equal stamps in scene order),
// each taken while its stack units fit what is left of the budget.
NodeKeySet ChooseLitProjectors(const std::vector<BaseObject*>& projectors, Int32 budget) {
    // A stamp of 0 or a missing container leaves a projector out, even with budget to spare.
    std::vector<std::pair<Int32, BaseObject*>> candidates;
    for (BaseObject* p : projectors) {
        const BaseContainer* bc = p->GetDataInstance();
        const Int32 stamp = bc ? bc->GetInt32(kProjectorSelectionStamp) : 0;
        if (stamp > 0) candidates.emplace_back(stamp, p);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    NodeKeySet lit;
    Int32 used = 0;
    for (const auto& [stamp, p] : candidates) {
        if (used >= budget) break;
        const Int32 units = CountStackUnits(p);
        // A projector that does not fit is passed over, not the end of the search. With budget 4
        // and units 3, 2, 1 in stamp order, the first is taken, the second would make 5 and is
        // skipped, and the third brings the total to 4.
        if (used + units <= budget) {
            lit.insert(KeyOf(p));
            used += units;
        }
    }
    return lit;
}

}  // namespace

void UpdateLightBudget(SceneSyncState& state, BaseDocument* document, bool& changed) {
    // New stamps continue from the highest one in the scene, so they outrank all earlier ones.
    // With stamps 5, 2 and 0, selecting the last two together gives them 6 and 7 in scene order.
    Int32 top = 0;
    for (const BaseObject* p : state.projectors) {
        if (const BaseContainer* bc = p->GetDataInstance())
            top = std::max(top, bc->GetInt32(kProjectorSelectionStamp));
    }
    NodeKeySet now;
    for (BaseObject* p : state.projectors) {
        if (!p->GetBit(BIT_ACTIVE)) continue;
        now.insert(KeyOf(p));
        BaseContainer* bc = p->GetDataInstance();
        // Staying selected brings no new stamp; the comparison with the previous selection makes
        // this fire once per selection. A deselected projector keeps its stamp, and so its rank.
        if (bc && !state.selected_projectors.contains(KeyOf(p)))
            bc->SetInt32(kProjectorSelectionStamp, ++top);
    }
    state.selected_projectors = std::move(now);

    const NodeKeySet lit =
        ChooseLitProjectors(state.projectors, std::max(0, ProjectorPreferences::GetCount1051()));
    for (BaseObject* p : state.projectors) {
        BaseContainer* bc = p->GetDataInstance();
        if (!bc) continue;
        const bool keeps = lit.contains(KeyOf(p));
        // Projectors whose flag already agrees are left untouched, so a pass without a change
        // dirties nothing.
        if (bc->GetBool(kProjectorNoCameraMapping) == keeps) continue;
        bc->SetBool(kProjectorNoCameraMapping, keeps);
        p->SetDirty(DirtyFlags::Data);
        SyncSlideMaterial(p);
        changed = true;
    }
    // With no projector keeping its light the views are left as they are; the option is not
    // switched back on here.
    if (lit.empty() || !document) return;
    const Int32 views = document->GetBaseDrawCount();
    for (Int32 i = 0; i < views; ++i) {
        BaseDraw* view = document->GetBaseDraw(i);
        BaseContainer* bc = view ? view->GetDataInstance() : nullptr;
        if (!bc || !bc->GetBool(BASEDRAW_HQ_TRANSPARENCY)) continue;
        bc->SetInt32(BASEDRAW_HQ_TRANSPARENCY, 0);
        changed = true;
        if (!state.transparency_notice_shown) {
            state.transparency_notice_shown = true;
            maxon::ApplicationOutput(kTransparencyNotice);
        }
    }
}

void KeepMapCameraInStep(BaseObject* map_camera, const BaseObject* cache_camera, bool& changed) {
    if (!map_camera) return;
    if (!CarriesMapMark(map_camera) && WriteMapMark(map_camera)) changed = true;
    if (FollowGeneratedCamera(map_camera, cache_camera)) changed = true;
}

std::vector<std::pair<BaseObject*, BaseObject*>> SyncMapCameras(BaseObject* projector,
                                                                const UnitCameraList& cameras,
                                                                bool& changed) {
    std::vector<std::pair<BaseObject*, BaseObject*>> pairs;
    if (!projector) return pairs;
    // Tells whether the generated hierarchy still has a camera for this unit.
    const auto follows_unit = [&cameras](Int32 unit) {
        return std::any_of(cameras.begin(), cameras.end(), [unit](const auto& c) { return c.first == unit; });
    };
    std::map<Int32, BaseObject*> found;
    for (BaseObject* child = projector->GetDown(); child;) {
        // Fetched first because the child may be freed below.
        BaseObject* next = child->GetNext();
        const BaseContainer* bc = child->GetDataInstance();
        // The container value alone identifies a map camera here, so one that lost its hide bits
        // is still found and KeepMapCameraInStep can restore them.
        if (child->GetType() == kCameraObjectType && bc && bc->GetInt32(kMapItemMark) == 1) {
            const Int32 unit = bc->GetInt32(kProjectorUnitIndex);
            // The first child of a unit wins. With cameras for units 0 and 1 and children of units
            // 0, 1, 1, 3, the second 1 and the 3 are freed.
            if (follows_unit(unit) && !found.contains(unit)) {
                found[unit] = child;
            } else {
                BaseObject::Free(child);
                changed = true;
            }
        }
        child = next;
    }
    for (const auto& [unit, cache_camera] : cameras) {
        BaseObject* map = found.contains(unit) ? found[unit] : nullptr;
        if (!map) {
            map = BaseObject::Alloc(kCameraObjectType);
            if (!map) continue;
            map->SetName(String(unit != 0 ? kUnitMapCameraName : kMapCameraName));
            map->GetDataInstance()->SetInt32(kProjectorUnitIndex, unit);
            map->InsertUnder(projector);
            found[unit] = map;
            changed = true;
        }
        // This also marks a camera created just above; without the mark the next sync would not
        // recognise it and would add another.
        KeepMapCameraInStep(map, cache_camera, changed);
        pairs.emplace_back(map, cache_camera);
    }
    return pairs;
}

}  // namespace cinema
