/*
 * Keeps map cameras and marked texture tags in step with projectors and the objects their light
 * reaches. A pass lists the projectors, builds one MapView per map camera, collects receivers,
 * works out what each view sees, and then edits tags on the objects marked dirty, or on all scene
 * objects in a full pass. SceneSyncState carries caches and hashes from pass to pass, and a key
 * over everything read lets an unchanged scene return early. Clearing the mapping deletes the
 * marked items and resets that state, so the next pass starts from nothing.
 */
#include "projector/illumination/scene_sync.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "host/base_draw.h"
#include "host/events.h"
#include "host/jobs.h"
#include "preferences.h"
#include "projector/illumination/map_cameras.h"
#include "projector/illumination/receivers_frusta.h"
#include "projector/illumination/scene_hook.h"
#include "projector/object/lookups.h"
#include "projector/object/slides.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// The parameters of a camera-mapping tag after its material (1010) and camera (1017) links, in the order
// they are written: camera-mapping projection, then the fixed settings the mapping needs.
struct TagValue {
    Int32 id;
    Int32 value;
};
constexpr TagValue kMapTagIntegers[] = {{1009, 1}, {1007, 0}, {1005, 1}};
constexpr Int32 kMapTagLength = 1020;  // real, 1.0

// A 1920 by 1080 matrix gives 1.777..., and so does the fallback. The fallback applies when the
// container is missing or either size is not positive, which also rules out a division by zero.
Float ProjectorAspect(const BaseObject* projector) {
    const BaseContainer* bc = projector->GetDataInstance();
    const Int32 w = bc ? bc->GetInt32(kProjectorMatrixH) : 0;
    const Int32 h = bc ? bc->GetInt32(kProjectorMatrixV) : 0;
    return w > 0 && h > 0 ? static_cast<Float>(w) / static_cast<Float>(h) : 16.0 / 9.0;
}

// Covers the three things in which the tags of two views can differ: material, camera and aspect.
// The aspect goes in by its bits, so even a tiny change gives other input.
UInt64 MaterialHash(const MapView& view) {
    const UInt64 h = SceneHashMix(KeyOf(view.slide_material), KeyOf(view.map_camera));
    return SceneHashMix(h, std::bit_cast<UInt64>(view.aspect));
}

// Leaving objects still need later passes to let go of them, so a pass that ends with some of them
// must not count as idle.
bool AnyLeaving(const SceneSyncState& state) {
    for (const auto& [camera, entry] : state.view_visibility) {
        if (!entry.leaving.empty()) return true;
    }
    return false;
}

// The container is checked here, which is why KeepOrListTags may dereference it without a test of
// its own.
bool IsMarkedTextureTag(const BaseTag* tag) {
    const BaseContainer* bc = tag->GetDataInstance();
    return tag->GetType() == kTextureTagType && bc && bc->GetInt32(kMapItemMark) == 1;
}

// A new texture tag filled for the view; none when the host cannot allocate one.
BaseTag* MakePrototypeTag(const MapView& view) {
    BaseTag* tag = BaseTag::Alloc(kTextureTagType);
    if (!tag) return nullptr;
    tag->SetParameter(DescID(kTextureTagMaterial), GeData(BaseLink(view.slide_material)));
    tag->SetParameter(DescID(kTextureTagProjection), GeData(kTextureProjectionCamera));
    tag->SetParameter(DescID(kTextureTagCamera), GeData(BaseLink(view.map_camera)));
    for (const TagValue& v : kMapTagIntegers) tag->SetParameter(DescID(v.id), GeData(v.value));
    tag->SetParameter(DescID(kMapTagLength), GeData(1.0));
    tag->SetParameter(DescID(kTextureTagCameraAspect), GeData(view.aspect));
    // Later passes recognise their own tags by this mark alone. The tags put on objects are clones
    // of this one, so it has to be marked before it is cloned.
    WriteMapMark(tag);
    return tag;
}

// The pair (view, object) of a tag.
struct PairHash {
    std::size_t operator()(const std::pair<std::size_t, NodeKey>& p) const {
        // Different pairs may share a hash: (1, 6) and (2, 5) both give 7 before mixing. The set
        // still tells them apart, since it compares the whole pair.
        return static_cast<std::size_t>(
            SceneHashMix(kSceneHashSeed, static_cast<UInt64>(p.first) ^ p.second));
    }
};
using TagPairs = std::unordered_set<std::pair<std::size_t, NodeKey>, PairHash>;

// Keeps, updates or lists for deletion the marked tags of one object; the pairs that keep a tag join `kept`.
void KeepOrListTags(SceneSyncState& state, BaseDocument* document, BaseObject* op,
                    const std::unordered_map<NodeKey, std::size_t>& view_index, TagPairs& kept,
                    std::vector<BaseTag*>& doomed, bool& changed) {
    const NodeKey key = KeyOf(op);
    const bool receiver = state.IsReceiver(key);
    for (BaseTag* tag : op->GetTags()) {
        if (!IsMarkedTextureTag(tag)) continue;
        const BaseContainer& bc = *tag->GetDataInstance();
        const auto* camera = dynamic_cast<const BaseObject*>(bc.GetLink(kTextureTagCamera, document));
        // A link that no longer leads to an object in the document is treated like a camera
        // without a view: the tag is listed for deletion.
        const auto it = camera ? view_index.find(KeyOf(camera)) : view_index.end();
        // The order matters. The index is valid only after the first test, and the pair is
        // recorded last, so only a tag that passed everything claims it. With two tags for the
        // same view on one object, the first is kept and the second is refused by the set and
        // listed.
        if (it == view_index.end() || !receiver || !IsKeptInView(state.map_views[it->second], key) ||
            !kept.emplace(it->second, key).second) {
            // Only listed here; freeing it would change the tag list this loop is walking.
            doomed.push_back(tag);
            continue;
        }
        const MapView& view = state.map_views[it->second];
        if (SetRealParameterIfChanged(tag, kTextureTagCameraAspect, view.aspect)) changed = true;
        // While the view has no slide material, the tag keeps the link it has.
        if (view.slide_material && bc.GetLink(kTextureTagMaterial, document) != view.slide_material) {
            tag->SetParameter(DescID(kTextureTagMaterial), GeData(BaseLink(view.slide_material)));
            changed = true;
        }
    }
}

// Gives the object a tag of every view that sees it and has none for it yet.
void CreateMissingTags(SceneSyncState& state, BaseObject* op, const TagPairs& kept, bool& changed) {
    const NodeKey key = KeyOf(op);
    for (std::size_t i = 0; i < state.map_views.size(); ++i) {
        MapView& view = state.map_views[i];
        // Only `visible` counts here. An object that is merely leaving gets no new tag, even where
        // it may keep an old one.
        if (!view.maps_slide || !view.slide_material || !view.visibility ||
            !view.visibility->visible.contains(key) || kept.contains({i, key})) {
            continue;
        }
        // Built when the first object needs it and then cloned for the others, so a view with
        // nothing missing allocates no tag. After a failed allocation the next object tries again.
        if (!view.prototype_tag) view.prototype_tag = MakePrototypeTag(view);
        if (!view.prototype_tag) continue;
        BaseTag* clone = view.prototype_tag->GetClone();
        if (!clone) continue;
        const auto& tags = op->GetTags();
        // Goes in behind the last tag; an object without tags has no predecessor to name.
        op->InsertTag(clone, tags.empty() ? nullptr : tags.back());
        changed = true;
    }
}

// Works in three rounds over the same objects: sort the existing tags into kept and doomed, free
// the doomed, then create what is missing. `kept` has to be complete before the last round, or an
// object would get a second tag for a view.
void SyncTextureTags(SceneSyncState& state, BaseDocument* document, bool full, bool& changed) {
    std::unordered_map<NodeKey, std::size_t> view_index;
    for (std::size_t i = 0; i < state.map_views.size(); ++i)
        view_index.emplace(KeyOf(state.map_views[i].map_camera), i);

    std::vector<BaseObject*> objects;
    if (full) {
        // A full pass takes all scene objects, not just receivers, so marked tags on objects that
        // stopped receiving are found and removed too.
        objects = state.scene_objects;
    } else {
        objects.reserve(state.dirty_objects.size());
        for (NodeKey key : state.dirty_objects) {
            // Dirty objects are stored by identity, and one that no longer resolves in this
            // document simply drops out.
            if (BaseObject* op = ResolveObjectKey(key, document)) objects.push_back(op);
        }
    }

    TagPairs kept;
    std::vector<BaseTag*> doomed;
    for (BaseObject* op : objects) KeepOrListTags(state, document, op, view_index, kept, doomed, changed);
    for (BaseTag* tag : doomed) {
        BaseTag::Free(tag);
        changed = true;
    }
    for (BaseObject* op : objects) {
        if (state.IsReceiver(KeyOf(op))) CreateMissingTags(state, op, kept, changed);
    }
    // The prototypes were never inserted into an object, so nothing else would free them.
    for (MapView& view : state.map_views) BaseTag::Free(view.prototype_tag);
    for (BaseObject* op : objects) {
        const auto it = state.receiver_bounds.find(KeyOf(op));
        // The hash is taken again after the edits, so whatever they did to it is already in the
        // stored value and the next pass does not mistake it for a new change.
        if (it != state.receiver_bounds.end()) it->second.geometry_hash = ReceiverGeometryHash(op);
    }
}

// The cameras the projector's map cameras follow, listed again only when its cache is another.
const UnitCameraList& FollowedCameras(BaseObject* projector, ProjectorLookup& lookup) {
    BaseObject* cache = projector->GetCache();
    const UInt64 guid = cache ? cache->GetGUID() : 0;
    const UInt32 dirty = projector->GetDirty(DirtyFlags::Cache);
    // A guid of 0 means the projector has no cache; the list is then made again on each call, from
    // a null cache.
    if (guid == 0 || guid != lookup.cache_guid || dirty != lookup.cache_dirty) {
        ListProjectorCameras(cache, lookup.cameras);
        lookup.cache_guid = guid;
        lookup.cache_dirty = dirty;
    }
    return lookup.cameras;
}

// The map camera's frustum and its hash, built again only when what shapes it changed; `built` holds the
// frusta of the projector's map cameras from the last pass, `kept` collects this pass's.
std::pair<MapFrustum, UInt64> FrustumOf(const BaseObject* map_camera, bool maps_slide, Float aspect,
                                        const std::vector<BuiltMapFrustum>& built,
                                        std::vector<BuiltMapFrustum>& kept) {
    BuiltMapFrustum entry;
    entry.inputs = ReadMapFrustumInputs(map_camera, maps_slide, aspect);
    // Inputs are compared exactly, the camera's identity included, so any difference in lens,
    // matrix or aspect leads to a new build.
    const auto known = std::find_if(built.begin(), built.end(),
                                    [&](const BuiltMapFrustum& b) { return b.inputs == entry.inputs; });
    if (known != built.end()) {
        entry.frustum = known->frustum;
        entry.hash = known->hash;
    } else {
        std::tie(entry.frustum, entry.hash) = BuildMapFrustum(entry.inputs);
    }
    // Reused and new entries are both collected. What is not asked for in this pass is therefore
    // missing from the list that replaces the old one.
    kept.push_back(entry);
    return {entry.frustum, entry.hash};
}

// The projector's slide material, resolved again only when its link or the document's materials changed.
BaseMaterial* SlideMaterialOf(BaseObject* projector, ProjectorLookup& lookup, UInt64 materials) {
    const BaseContainer* bc = projector->GetDataInstance();
    const GeData* value = bc ? bc->GetDataPointer(kProjectorSlideMaterial) : nullptr;
    const BaseLink* link = value ? value->GetBaseLink() : nullptr;
    // The cached pointer is returned only while both the link and the material count match,
    // because a deleted or replaced material would leave it dangling. A lookup that found nothing
    // is not cached and runs again next time.
    if (lookup.slide_material && link && materials == lookup.material_changes &&
        *link == lookup.material_link) {
        return lookup.slide_material;
    }
    BaseMaterial* material = LinkedSlideMaterial(projector);
    lookup.slide_material = material && link ? material : nullptr;
    lookup.material_link = link ? *link : BaseLink();
    lookup.material_changes = materials;
    return material;
}

// Runs in two loops: the first settles cameras and frusta for all projectors, the second gives the
// finished views their materials and hashes.
void BuildMapViews(SceneSyncState& state, BaseDocument* document, bool& changed) {
    state.map_views.clear();
    const UInt64 pass = ++state.lookup_pass;
    const bool mapping = IsCameraMappingEnabled();
    for (BaseObject* p : state.projectors) {
        ProjectorLookup& lookup = state.projector_lookups[KeyOf(p)];
        // Stamped before the check for cameras, so a projector without any keeps its lookup.
        // Entries with an older stamp belong to projectors no longer listed and are erased after
        // the loop.
        lookup.seen_pass = pass;
        const UnitCameraList& cameras = FollowedCameras(p, lookup);
        if (cameras.empty()) continue;
        const BaseContainer* bc = p->GetDataInstance();
        // A projector that is unlit or opted out still gets its views. With this flag false they
        // create no tags.
        const bool maps = IsProjectorLit(p) && mapping && !(bc && bc->GetBool(kProjectorNoCameraMapping));
        const Float aspect = ProjectorAspect(p);
        // The new frusta are gathered in the scratch list while the old ones are still being
        // searched, and the two are swapped afterwards. This also reuses the memory of both lists.
        std::vector<BuiltMapFrustum>& frusta = state.frusta_scratch;
        frusta.clear();
        for (const auto& [map, cache_camera] : SyncMapCameras(p, cameras, changed)) {
            MapView view;
            view.projector = p;
            view.map_camera = map;
            view.maps_slide = maps;
            view.aspect = aspect;
            std::tie(view.frustum, view.frustum_hash) = FrustumOf(map, maps, aspect, lookup.frusta, frusta);
            state.map_views.push_back(view);
        }
        lookup.frusta.swap(frusta);
    }
    std::erase_if(state.projector_lookups, [pass](const auto& e) { return e.second.seen_pass != pass; });
    for (MapView& view : state.map_views) {
        ProjectorLookup& lookup = state.projector_lookups[KeyOf(view.projector)];
        // Read again for each view, because SyncProjectorSlide below may have altered the
        // materials for an earlier one. The document's identity is mixed in so that equal counts
        // of two documents do not match.
        const UInt64 materials = SceneHashMix(KeyOf(document), document->GetHDirty(HDIRTYFLAGS::MATERIAL));
        view.slide_material = SlideMaterialOf(view.projector, lookup, materials);
        // Without a linked material the slide is synchronised once and the link read again. It may
        // still be null, in which case CreateMissingTags passes the view over.
        if (!view.slide_material) {
            SyncProjectorSlide(view.projector);
            view.slide_material = LinkedSlideMaterial(view.projector);
        }
        // Taken last, since the hash includes the material settled just above.
        view.material_hash = MaterialHash(view);
    }
}

UInt64 MixContainerValues(UInt64 h, const BaseContainer* bc, std::initializer_list<Int32> ids) {
    for (Int32 id : ids) {
        const GeData* value = bc ? bc->GetDataPointer(id) : nullptr;
        // Each id adds two values, its type and its number, and a missing entry adds two zeros.
        // The sequence therefore keeps its length whichever entries exist.
        h = SceneHashMix(h, value ? static_cast<UInt64>(value->GetType()) : 0);
        h = SceneHashMix(h, value ? std::bit_cast<UInt64>(value->GetFloat()) : 0);
    }
    return h;
}

// Everything a pass reads, by the host's change counts where they tell and by value where nothing counts:
// the preferences and views it follows, the document's materials, and per object of the document its
// identity, place in the tree, local matrix, change counts, caches and bits; per projector the values it
// reads from the container (the slide links go to `links`), per camera its mark, unit and lens.
UInt64 StillSceneKey(BaseDocument* document, std::vector<BaseLink>& links) {
    links.clear();
    UInt64 h = SceneHashMix(kSceneHashSeed, KeyOf(document));
    h = SceneHashMix(h, IsCameraMappingEnabled() ? 1 : 2);
    h = SceneHashMix(h, static_cast<UInt64>(static_cast<Int64>(ProjectorPreferences::GetCount1051())));
    h = SceneHashMix(h, document->GetHDirty(HDIRTYFLAGS::MATERIAL));
    const Int32 views = document->GetBaseDrawCount();
    h = SceneHashMix(h, static_cast<UInt64>(views));
    for (Int32 i = 0; i < views; ++i) {
        const BaseDraw* view = document->GetBaseDraw(i);
        h = MixContainerValues(h, view ? view->GetDataInstance() : nullptr, {BASEDRAW_HQ_TRANSPARENCY});
    }
    WalkObjectTree(document->GetFirstObject(), [&](BaseObject* op) {
        h = SceneHashMix(h, KeyOf(op));
        // The parent's identity makes a move to another place in the tree visible even if the
        // object itself reports no change.
        h = SceneHashMix(h, KeyOf(op->GetUp()));
        h = SceneHashMix(h, static_cast<UInt64>(op->GetType()));
        h = SceneHashMix(h, op->GetDirty(DirtyFlags::Data | DirtyFlags::Matrix | DirtyFlags::Cache |
                                         DirtyFlags::Children));
        h = SceneHashMixMatrix(h, op->GetMl());
        // The three flags are packed into one number: an active object hidden in the editor gives
        // 1 + 2 = 3.
        h = SceneHashMix(h, (op->GetBit(BIT_ACTIVE) ? 1 : 0) | (op->GetNBit(NBIT_EDITOR_HIDE) ? 2 : 0) |
                                (op->GetBit(BIT_HIDE_IN_MANAGER) ? 4 : 0));
        const BaseObject* cache = op->GetCache();
        h = SceneHashMix(h, cache ? cache->GetGUID() : 0);
        if (const BaseObject* deformed = op->GetDeformCache()) {
            h = SceneHashMix(h, deformed->GetGUID());
            h = SceneHashMix(h, deformed->GetDirty(DirtyFlags::Data | DirtyFlags::Cache));
        }
        const BaseContainer* bc = op->GetDataInstance();
        if (op->GetType() == kProjectorObjectId) {
            h = MixContainerValues(h, bc,
                                   {kProjectorSelectionStamp, kProjectorNoCameraMapping, kProjectorMatrixH,
                                    kProjectorMatrixV, kRowActive, kRowLamp, kRowMuted});
            const GeData* slide = bc ? bc->GetDataPointer(kProjectorSlideMaterial) : nullptr;
            const BaseLink* link = slide ? slide->GetBaseLink() : nullptr;
            // A projector without a link adds an empty one, so the list holds one entry per
            // projector and can be compared position by position.
            links.push_back(link ? *link : BaseLink());
        } else if (op->GetType() == kCameraObjectType) {
            h = MixContainerValues(h, bc,
                                   {kMapItemMark, kProjectorUnitIndex, kCameraFocus, kCameraAperture,
                                    kCameraFilmOffsetX, kCameraFilmOffsetY});
        }
        // Keeps the walk going, as the key has to cover the whole tree.
        return true;
    });
    // 0 is reserved for "no key kept", so a hash that happens to be 0 is stored as 1.
    return h == 0 ? 1 : h;
}

// True when nothing the pass reads changed since a pass that found nothing to do.
bool SceneStandsStill(SceneSyncState& state, BaseDocument* document) {
    // These cheap tests come first and spare the walk through the scene whenever a pass is due
    // anyway.
    if (state.still_key == 0 || state.force_full_pass || KeyOf(document) != state.last_document) return false;
    // The call on the left fills `links_scratch`, so it must run before the links are compared.
    return StillSceneKey(document, state.links_scratch) == state.still_key &&
           state.links_scratch == state.still_links;
}

// After a pass: its key is kept when it found nothing to do, forgotten otherwise.
bool KeepStillSceneKey(SceneSyncState& state, BaseDocument* document, bool busy) {
    // The key is taken from the scene as the pass left it, not as it found it. `busy` is handed
    // back unchanged so that the pass can return this call directly.
    state.still_key = busy ? 0 : StillSceneKey(document, state.still_links);
    return busy;
}

}  // namespace

BaseObject* ResolveObjectKey(NodeKey key, const BaseDocument* document) {
    if (!key || !document) return nullptr;
    auto* op = dynamic_cast<BaseObject*>(BaseList2D::FindBySerial(key));
    // An object that belongs to another document, or to none, counts as not found.
    return op && op->GetDocument() == document ? op : nullptr;
}

bool SetRealParameterIfChanged(BaseList2D* node, Int32 id, Float value) {
    if (!node) return false;
    GeData current;
    node->GetParameter(DescID(id), current);
    // Against 16/9, a stored 1.7777777778 is about 2e-11 off and is left alone, while 1.778 is
    // written. Skipping the write keeps an unchanged value from looking like an edit that calls
    // for another pass.
    if (std::abs(current.GetFloat() - value) < 1e-9) return false;
    return node->SetParameter(DescID(id), GeData(value));
}

bool SyncProjectorScene(SceneSyncState& state, BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return false;
    if (SceneStandsStill(state, document)) return false;
    bool changed = false;
    state.projectors.clear();
    ListProjectorObjects(document->GetFirstObject(), state.projectors);
    UpdateLightBudget(state, document, changed);
    // Runs before the objects are collected, so the pointers gathered below come from the tree as
    // it stands after the map cameras were synchronised.
    BuildMapViews(state, document, changed);

    // Bounds and visibility describe one document's scene, so both are dropped when another one
    // arrives.
    const bool other_document = KeyOf(document) != state.last_document;
    if (other_document) {
        state.receiver_bounds.clear();
        state.view_visibility.clear();
    }
    state.dirty_objects.clear();
    state.scene_objects.clear();
    state.receivers.clear();
    CollectReceivers(document->GetFirstObject(), state.scene_objects, state.receivers);
    UpdateReceiverBounds(state);
    NodeKeySet keys;
    // Each view is given a pointer to its entry in `view_visibility`. Adding further entries does
    // not move existing ones in an unordered_map, so these pointers hold while the loop goes on.
    for (MapView& view : state.map_views) UpdateViewVisibility(state, view, keys);
    DropStaleViews(state, keys);

    const bool full = state.force_full_pass || other_document;
    // Cleared only after `full` has taken it over, so the request is served once.
    state.force_full_pass = false;
    // Reaching this return implies the document is the same as last time, so `last_document` needs
    // no update here.
    if (!changed && !full && state.dirty_objects.empty())
        return KeepStillSceneKey(state, document, AnyLeaving(state));
    SyncTextureTags(state, document, full, changed);
    state.last_document = KeyOf(document);
    if (changed) EventAdd();
    // Leaving objects make the answer true even if nothing was edited, because the passes that
    // finally release them have to be asked for.
    return KeepStillSceneKey(state, document, changed || AnyLeaving(state));
}

void PurgeMapCamerasAndTags(BaseObject* first, Int32& counter) {
    // The parent of `first` bounds the walk, so it does not climb out into the siblings of that
    // parent.
    const BaseObject* const above = first ? first->GetUp() : nullptr;
    for (BaseObject* op = first; op;) {
        if (op->GetType() == kCameraObjectType && op->GetDataInstance() &&
            op->GetDataInstance()->GetInt32(kMapItemMark) == 1) {
            // The successor is looked up before the camera is freed, and it skips the subtree that
            // goes with the camera. `counter` rises by one, whatever lay below.
            BaseObject* next = NextObjectAfterSubtree(op, above);
            BaseObject::Free(op);
            ++counter;
            op = next;
            continue;
        }
        std::vector<BaseTag*> doomed;
        for (BaseTag* tag : op->GetTags()) {
            if (IsMarkedTextureTag(tag)) doomed.push_back(tag);
        }
        for (BaseTag* tag : doomed) {
            BaseTag::Free(tag);
            ++counter;
        }
        // Children come before siblings: with A holding B, and C next to A, the order is A, B, C.
        op = op->GetDown() ? op->GetDown() : NextObjectAfterSubtree(op, above);
    }
}

void ClearCameraMapping(SceneSyncState& state, BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    Int32 counter = 0;
    PurgeMapCamerasAndTags(document->GetFirstObject(), counter);
    std::vector<BaseObject*> projectors;
    // Listed after the purge, since a projector below a marked camera would have been deleted with
    // it and an earlier list would still point to it.
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* p : projectors) SyncSlideMaterial(p);
    state.receiver_bounds.clear();
    state.view_visibility.clear();
    state.projector_lookups.clear();
    // With no key kept and no last document, the next pass can neither be skipped as still nor
    // take the incremental path.
    state.still_key = 0;
    state.selected_projectors.clear();
    state.force_full_pass = true;
    state.last_document = 0;
    // A redraw is requested only if something was deleted, so repeated calls on a scene without
    // marked items do not keep raising events.
    if (counter > 0) EventAdd();
}

}  // namespace cinema
