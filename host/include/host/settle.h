// Evaluating a document until it settles, as the host does once it has opened a scene: pass after pass (the
// document's execution passes, its generators' caches and scene hooks), each followed by the main-thread
// jobs it queued, until a pass leaves the document as it found it.
#pragma once

namespace cinema {

class BaseDocument;

// Passes run at most this often before the evaluation gives up waiting for the document to settle.
inline constexpr int kMaxSettlePasses = 8;

struct SettleResult {
    int passes = 0;        // passes run
    bool settled = false;  // the last pass changed nothing
};

// Stops after the first pass that leaves the document's change count, its materials and its objects' data
// dirty counts and global matrices as they were, or after `max_passes`. Nothing for a null document.
SettleResult EvaluateUntilSettled(BaseDocument* document, int max_passes = kMaxSettlePasses);

}  // namespace cinema
