// The report's frame pictures and their render queue: blocks queue their frames, one queued frame is
// rendered per call of RenderNext (one timer tick of the window), and the layout, painting and the PDF
// writer borrow the pictures, each held (rb_held_pictures) while the cache keeps it. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/document.h"
#include "json/host_handles.h"
#include "report/rb_held_pictures.h"
#include "report/rb_model.h"

namespace cinema {

// What one frame render is asked for: the arguments of RbRenderFrame.
struct RbFrameRequest {
    std::string source_key;
    Int32 width = 0;
    Int32 height = 0;
    Int32 quality = 0;
    std::vector<std::string> pattern_keys;
    double budget_s = 0.0;
    Int32 engine_override = -1;
    std::string solo_key;
    std::vector<std::string> content_keys;
};

// Renders a frame: the picture (owned by the caller) or null with the reason in `message`.
using RbFrameRenderFn =
    std::function<BaseBitmap*(BaseDocument* document, const RbFrameRequest& request, std::string& message)>;

// A frame's pixel size for its size in points: 2.5 pixels per point, the longer side at most 2400, each
// side at least 16.
std::pair<Int32, Int32> RbFramePixelSize(double width_pt, double height_pt);

class RbRenderCache {
public:
    RbRenderCache();
    ~RbRenderCache();
    RbRenderCache(const RbRenderCache&) = delete;
    RbRenderCache& operator=(const RbRenderCache&) = delete;

    // The stored picture of the frame, or null; the cache keeps it.
    BaseBitmap* Find(Int32 block_id, Int32 frame_index) const;
    // Queues every frame of the block at the end, in place of the block's entries queued before.
    void QueueBlock(const RbBlock& block, const RbSceneData& scene);
    Int32 QueuedCount(Int32 block_id) const;
    bool IsQueued(Int32 block_id, Int32 frame_index) const;
    Int32 QueueSize() const { return static_cast<Int32>(queue_.size()); }
    // The local time ("hh:mm") at which the block's last queued frame finished; empty when none.
    std::string RenderedAt(Int32 block_id) const;
    // The reason the frame's last render gave no picture; empty when it rendered or was never tried.
    std::string LastFailure(Int32 block_id, Int32 frame_index) const;
    // The frame's state for the layout: 1 queued, 2 rendered, 0 none.
    Int32 FrameState(Int32 block_id, Int32 frame_index) const;
    void ForgetBlock(Int32 block_id);
    void Clear();
    // Renders the next queued frame of a block that still exists in the report with frames to render;
    // entries of deleted blocks, of blocks of other kinds and beyond the frame count are dropped. False
    // when nothing was left to render. A failure leaves its reason in `message`.
    bool RenderNext(BaseDocument* document, const RbReport& report, const RbSceneData& scene,
                    std::string& message);

    // Puts another renderer in place of RbRenderFrame (tests); an empty one puts RbRenderFrame back.
    void SetRendererForTesting(RbFrameRenderFn render);

private:
    using Key = std::pair<Int32, Int32>;
    std::map<Key, RbHeldPicture> pictures_;  // held: a new picture never shows an old one's copies
    std::vector<Key> queue_;
    std::map<Int32, std::string> render_times_;
    std::map<Key, std::string> failures_;
    RbFrameRenderFn render_;

    void DropQueued(Int32 block_id);
};

}  // namespace cinema
