/*
 * Decides which gobo picture file a projection light gets, and replaces or evicts the files behind
 * it. AcquireGoboPicture looks in the render or view cache under the lock, writes a missing file
 * with the lock released, then locks again to store the entry. A view preview also queues its
 * projector and arms a timer; RunDeferredRebuild later marks the queued projectors dirty, so that
 * their next build asks again and gets the full size. GoboCacheMutex may be held while TimerLock
 * is taken, so code holding TimerLock must not take GoboCacheMutex.
 */
#include "projector/assembly/gobo_cache.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/thread.h"
#include "image/test_card_raster.h"
#include "projector/assembly/gobo_pictures.h"
#include "projector/record/projector_functions.h"
#include "shader/testpattern_shader.h"
#include "texture_ram_disk.h"

namespace cinema {

namespace {

using ViewKey = std::tuple<UInt64, UInt64, Int32>;

// The shared state, read and written under GoboCacheMutex. A cached entry owns its file by name:
// whoever removes the entry deletes the file.
struct GoboState {
    std::deque<GoboCacheEntry> renderCache;  // least recently used first
    std::map<ViewKey, GoboCacheEntry> viewCache;
    std::set<GoboProjectorKey> refineQueue;
    // Host timer value of the last preview, in milliseconds; 0 means there was none.
    Int32 lastGoboPreviewTime = 0;
    // True while a deferred rebuild is pending, so that a burst of edits starts a single timer.
    bool goboRefineTimerArmed = false;
    Int32 goboFileCounter = 0;
    bool goboFolderCleaned = false;
};

GoboState& State() {
    static GoboState state;
    return state;
}

// The pending refinement timer; the host cancels a timer whose last reference goes.
std::mutex& TimerLock() {
    static std::mutex lock;
    return lock;
}
maxon::TimerRef& PendingTimer() {
    static maxon::TimerRef timer;
    return timer;
}

// Leaves the edge out, because callers compare it in different ways: the render cache with the
// written edge, the view cache also with the requested one.
bool SameWindow(const GoboCacheEntry& entry, const GoboRequest& request) {
    return entry.windowU0 == request.windowU0 && entry.windowV0 == request.windowV0 &&
           entry.side == request.side && entry.settings == request.settings;
}

// Asks the RAM disk as well as the entry, so a file that has vanished leads to a new one instead
// of a dead path.
bool FileExists(const GoboCacheEntry& entry) {
    return !entry.fileName.empty() && TextureRamDisk::Exists(String(entry.fileName));
}

void RegisterDocumentHook() {
    // One hook serves the whole process, however many viewport builds pass through here.
    static std::once_flag once;
    std::call_once(once, [] { AddDocumentFreedHook([](UInt64 document) { DropDocumentGobos(document); }); });
}

// Deletes the "gobo_" files a former run left in the writable start-up folder.
void DeleteLeftoverFiles() {
    const Filename base = GeGetHostPath(kHostPathStartupWrite);
    if (!base.IsPopulated()) return;
    std::error_code ec;
    const std::filesystem::path folder = base.ToPath() / kGoboLeftoverFolder;
    if (!std::filesystem::is_directory(folder, ec)) return;
    // Paths are collected first and removed afterwards, so the folder does not change under the
    // iterator. Errors go to the error code and do not throw.
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().rfind("gobo_", 0) == 0) {
            doomed.push_back(it->path());
        }
    }
    for (const auto& path : doomed) std::filesystem::remove(path, ec);
}

// A quarter of the edge, but at least 256: 2048 gives 512, while 1024 and 512 both give 256. For
// edges up to 256 the result is not smaller than the edge, and the caller then makes no preview.
Int32 QuarterEdge(Int32 edge) {
    const Int32 quarter = edge / 4;
    return quarter >= kGoboMinEdge + 1 ? quarter : kGoboMinEdge;
}

}  // namespace

std::mutex& GoboCacheMutex() {
    static std::mutex lock;
    return lock;
}

bool AcquireGoboPicture(const GoboRequest& request, String& filePath) {
    GoboState& state = State();
    const ViewKey key{request.document, request.projector, request.slot};
    Int32 size = request.edge;
    bool cleanFolder = false;
    std::string name;
    {
        const std::lock_guard<std::mutex> hold(GoboCacheMutex());
        if (request.renderBuild) {
            for (auto it = state.renderCache.begin(); it != state.renderCache.end(); ++it) {
                if (it->edge == request.edge && SameWindow(*it, request) && FileExists(*it)) {
                    filePath = it->filePath;
                    // Moved to the back, since eviction takes entries from the front.
                    GoboCacheEntry hit = std::move(*it);
                    state.renderCache.erase(it);
                    state.renderCache.push_back(std::move(hit));
                    return true;
                }
            }
        } else {
            RegisterDocumentHook();
            // Creates an empty entry on the first request; its empty file name later keeps that
            // first build at full size.
            GoboCacheEntry& entry = state.viewCache[key];
            const UInt32 now = static_cast<UInt32>(GeGetTimer());
            const bool sameWindow = SameWindow(entry, request);
            const bool exists = FileExists(entry);
            if (entry.edge == request.edge && sameWindow && exists) {
                filePath = entry.filePath;
                return true;
            }
            // Compares the requested edge, not the written one, so a preview of this same request
            // does not count as a change.
            const bool changed = !(sameWindow && entry.requestedEdge == request.edge && exists);
            // The same request soon after a preview keeps the preview. Once more than 499 ms have
            // passed it falls through with `changed` false, and the full size is written. The
            // unsigned subtraction stays right when the timer wraps.
            if (!changed && entry.edge < entry.requestedEdge && state.lastGoboPreviewTime != 0 &&
                now - static_cast<UInt32>(state.lastGoboPreviewTime) <= kGoboPreviewReuseMs) {
                filePath = entry.filePath;
                return true;
            }
            const Int32 quarter = QuarterEdge(request.edge);
            // Only a changed picture that already had a file gets a preview.
            if (!entry.fileName.empty() && quarter < request.edge && changed) {
                size = quarter;
                // A timer reading of 0 is stored as 1, because 0 stands for no preview.
                state.lastGoboPreviewTime = now == 0 ? 1 : static_cast<Int32>(now);
                state.refineQueue.emplace(request.document, request.projector);
                if (!state.goboRefineTimerArmed) {
                    // When the host refuses the timer the flag stays false, and the next preview
                    // tries again.
                    state.goboRefineTimerArmed = ScheduleDeferredRebuild(kGoboRefineDelayMs);
                }
            }
        }
        if (!state.goboFolderCleaned) {
            state.goboFolderCleaned = true;
            cleanFolder = true;
        }
        name = "gobo_";
        if (!request.renderBuild) {
            name += std::to_string(request.projector) + "_" + std::to_string(request.slot) + "_";
        }
        name += request.renderBuild ? "render_" : "view_";
        // The counter makes each name new, as in "gobo_7_0_view_12.tif" or "gobo_render_13.png",
        // so a write does not overwrite a file that a light may still use.
        name += std::to_string(++state.goboFileCounter);
        name += request.renderBuild ? ".png" : ".tif";
    }

    // The file is written without the lock: other projectors' builds go on meanwhile. It holds the picture
    // in memory, and the card is rendered when the picture is first read.
    if (cleanFolder) DeleteLeftoverFiles();
    GoboPictureKey picture;
    picture.settings = request.settings;
    picture.documentFolder = request.documentFolder;
    picture.window = common_ketra::GoboWindow(
        common_ketra::GoboRecord{request.side, request.windowU0, request.windowV0}, request.aspect);
    picture.edge = size;
    Filename saved;
    if (!TextureRamDisk::WritePicture(
            GoboPicture(picture, request.renderBuild ? kImageFormatPng : kImageFormatTiff), String(name),
            saved)) {
        // The cache is left as it was, so an older entry and its file survive a failed write.
        return false;
    }

    GoboCacheEntry made;
    made.settings = request.settings;
    made.windowU0 = request.windowU0;
    made.windowV0 = request.windowV0;
    made.side = request.side;
    made.edge = size;
    // When this is larger than `edge`, the entry is a preview awaiting refinement.
    made.requestedEdge = request.edge;
    made.fileName = name;
    made.filePath = saved.GetString();
    filePath = made.filePath;
    const std::lock_guard<std::mutex> hold(GoboCacheMutex());
    if (request.renderBuild) {
        state.renderCache.push_back(std::move(made));
        while (state.renderCache.size() > kGoboRenderCacheLimit) {
            TextureRamDisk::Delete(String(state.renderCache.front().fileName));
            state.renderCache.pop_front();
        }
    } else {
        // Looked up again because the map may have changed while the lock was released; a
        // reference kept from before could dangle.
        GoboCacheEntry& entry = state.viewCache[key];
        if (!entry.fileName.empty() && entry.fileName != made.fileName) {
            // The old file goes only now that its replacement has been written.
            TextureRamDisk::Delete(String(entry.fileName));
        }
        entry = std::move(made);
    }
    return true;
}

bool ScheduleDeferredRebuild(Int32 delay) {
    const double seconds = static_cast<double>(delay) / 1000.0;
    maxon::TimerRef timer =
        maxon::AddOneShotTimer(seconds, std::max(0.01, seconds / 10.0), [] { RunDeferredRebuild(); });
    if (!timer) return false;
    const std::lock_guard<std::mutex> hold(TimerLock());
    // Replacing the reference drops the previous timer, so at most one is pending.
    PendingTimer() = std::move(timer);
    return true;
}

void RunDeferredRebuild() {
    GoboState& state = State();
    std::unique_lock<std::mutex> hold(GoboCacheMutex());
    const UInt32 now = static_cast<UInt32>(GeGetTimer());
    const UInt32 last = static_cast<UInt32>(state.lastGoboPreviewTime);
    if (now - last <= kGoboPreviewReuseMs) {
        // With the last preview at 1000 and now at 1200, the rest is -200 + 500 + 15 = 315 ms. The
        // timer then fires at about 1515, past the 499 ms limit.
        const Int32 rest = static_cast<Int32>(last - now) + kGoboRefineDelayMs + kGoboRearmExtraMs;
        // Released before scheduling and taken again only to clear the flag, so that a later
        // preview can arm a new timer.
        hold.unlock();
        if (!ScheduleDeferredRebuild(rest)) {
            hold.lock();
            state.goboRefineTimerArmed = false;
        }
        return;
    }
    std::set<GoboProjectorKey> waiting;
    // Takes the whole queue in one step; previews made from here on queue afresh and arm their own
    // timer.
    waiting.swap(state.refineQueue);
    state.goboRefineTimerArmed = false;
    hold.unlock();

    BaseDocument* document = GetActiveDocument();
    if (!document || waiting.empty()) return;
    StopAllThreads();
    const UInt64 documentId = document->GetNodeSerial();
    bool marked = false;
    for (BaseObject* object = document->GetFirstObject(); object;) {
        if (object->GetType() == kProjectorObjectId && waiting.count({documentId, object->GetGUID()})) {
            object->SetDirty(DirtyFlags::Data | DirtyFlags::Cache);
            marked = true;
        }
        // Depth-first walk without recursion: children first, then the next sibling, else up to
        // the nearest ancestor that has one. Climbing past a root object ends the loop.
        if (BaseObject* down = object->GetDown()) {
            object = down;
            continue;
        }
        while (object && !object->GetNext()) object = object->GetUp();
        if (object) object = object->GetNext();
    }
    if (marked) EventAdd();
}

// Runs from the document-freed hook. The queue is purged as well, so that no projector of a freed
// document stays waiting.
void DropDocumentGobos(UInt64 document) {
    GoboState& state = State();
    const std::lock_guard<std::mutex> hold(GoboCacheMutex());
    for (auto it = state.viewCache.begin(); it != state.viewCache.end();) {
        if (std::get<0>(it->first) == document) {
            if (!it->second.fileName.empty()) TextureRamDisk::Delete(String(it->second.fileName));
            it = state.viewCache.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = state.refineQueue.begin(); it != state.refineQueue.end();) {
        it = it->first == document ? state.refineQueue.erase(it) : std::next(it);
    }
}

GoboCacheSnapshot InspectGoboCaches() {
    const GoboState& state = State();
    // Everything is copied under one lock, so the values belong to the same moment.
    const std::lock_guard<std::mutex> hold(GoboCacheMutex());
    GoboCacheSnapshot snapshot;
    snapshot.renderEntries = state.renderCache.size();
    snapshot.viewEntries = state.viewCache.size();
    snapshot.refineQueue = state.refineQueue;
    snapshot.lastPreviewTime = state.lastGoboPreviewTime;
    snapshot.refineTimerArmed = state.goboRefineTimerArmed;
    snapshot.fileCounter = state.goboFileCounter;
    if (!state.renderCache.empty()) snapshot.frontRenderFile = state.renderCache.front().fileName;
    return snapshot;
}

GoboCacheEntry FindViewGobo(UInt64 document, UInt64 projector, Int32 slot) {
    const GoboState& state = State();
    const std::lock_guard<std::mutex> hold(GoboCacheMutex());
    // Uses find, not the index operator, so that looking does not add an empty entry.
    const auto it = state.viewCache.find({document, projector, slot});
    return it == state.viewCache.end() ? GoboCacheEntry() : it->second;
}

void ResetGoboCaches() {
    {
        GoboState& state = State();
        const std::lock_guard<std::mutex> hold(GoboCacheMutex());
        for (const GoboCacheEntry& entry : state.renderCache) TextureRamDisk::Delete(String(entry.fileName));
        for (const auto& [key, entry] : state.viewCache) {
            if (!entry.fileName.empty()) TextureRamDisk::Delete(String(entry.fileName));
        }
        // Also restarts the file counter and allows the leftover folder to be cleaned again; the
        // document hook stays registered.
        state = GoboState();
    }
    // Taken after the cache lock has been released. Dropping the reference cancels a pending
    // rebuild.
    const std::lock_guard<std::mutex> hold(TimerLock());
    PendingTimer().reset();
}

}  // namespace cinema
