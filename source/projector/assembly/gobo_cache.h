// The process-wide caches of gobo pictures: test-card windows as files on the texture RAM disk, kept for
// render builds (the most recent 128) and, per document and projector, for viewport builds, where a
// quarter-size preview is written during edits and the full size once the edits pause (the deferred
// rebuild). Everything shared lives behind GoboCacheMutex; files are written outside it, and their pictures
// are rendered when first read (gobo_pictures.h).
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "host/container.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

inline constexpr std::size_t kGoboRenderCacheLimit = 128;
// Edits closer than this keep reusing the quarter-size preview; the deferred rebuild waits for it.
inline constexpr UInt32 kGoboPreviewReuseMs = 499;
inline constexpr Int32 kGoboRefineDelayMs = 500;
inline constexpr Int32 kGoboRearmExtraMs = 15;
inline constexpr Int32 kGoboMinEdge = 256;
// The folder of the writable start-up folder whose leftover "gobo_" files are deleted once per process.
inline constexpr const char* kGoboLeftoverFolder = "halyx_gobo";

struct GoboCacheEntry {
    BaseContainer settings;
    double windowU0 = 0.0;
    double windowV0 = 0.0;
    double side = 0.0;
    Int32 edge = 0;
    std::string fileName;
    String filePath;
    Int32 requestedEdge = 0;
};

// (document identity, projector GUID)
using GoboProjectorKey = std::pair<UInt64, UInt64>;

// One picture asked for by a projection light.
struct GoboRequest {
    BaseContainer settings;   // the slide's "Test Pattern" shader's data container now
    Filename documentFolder;  // the folder of the shader's document
    UInt64 document = 0;      // the document's identity
    UInt64 projector = 0;     // the projector's GUID
    Int32 slot = 0;
    bool renderBuild = false;
    double windowU0 = 0.0;  // the gobo window corner and side (picture widths)
    double windowV0 = 0.0;
    double side = 0.0;
    double aspect = 1.0;
    Int32 edge = 0;  // the full edge
};

std::mutex& GoboCacheMutex();

// The path of the picture to give the light: a cached one, or a new file (quarter size while viewport edits
// come fast). False when the file cannot be written.
bool AcquireGoboPicture(const GoboRequest& request, String& filePath);

// Starts the one-shot timer of the deferred rebuild (`delay` ms, tolerance a tenth, at least 10 ms), whose
// callback RunDeferredRebuild runs on the main thread. False when the host refuses the timer.
bool ScheduleDeferredRebuild(Int32 delay);
// Marks the projectors of the active document whose viewport picture is a preview as changed, once the last
// preview is older than 499 ms; re-arms for the rest of that time plus 15 ms otherwise.
void RunDeferredRebuild();

// Drops a document's viewport pictures (deleting their files) and its waiting projectors.
void DropDocumentGobos(UInt64 document);

// What tests look at: the caches' contents and state.
struct GoboCacheSnapshot {
    std::size_t renderEntries = 0;
    std::size_t viewEntries = 0;
    std::set<GoboProjectorKey> refineQueue;
    Int32 lastPreviewTime = 0;
    bool refineTimerArmed = false;
    Int32 fileCounter = 0;
    std::string frontRenderFile;
};
GoboCacheSnapshot InspectGoboCaches();
// The viewport entry of (document, projector, slot), or an empty one.
GoboCacheEntry FindViewGobo(UInt64 document, UInt64 projector, Int32 slot);
// Empties the caches (deleting their files) and resets the counters and flags; for tests.
void ResetGoboCaches();

}  // namespace cinema
