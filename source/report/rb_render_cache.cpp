/*
 * Holds the rendered pictures of the report's frames by block id and frame index, and a first-in,
 * first-out queue of frames still to render. Queueing only adds keys; the caller then repeats
 * RenderNext, which tries one frame per call, until it answers false. Block, size and settings are
 * looked up at render time, so keys that no longer fit the report are dropped. An older picture
 * stays available while its frame waits and is replaced only by a successful render.
 */
#include "report/rb_render_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_frame_renderer.h"
#include "report/rb_pdf_writer.h"

namespace cinema {

namespace {

// 72 points to the inch make this 180 pixels per inch.
inline constexpr double kPixelsPerPoint = 2.5;
inline constexpr Int32 kMaxFrameEdge = 2400;
inline constexpr Int32 kMinFrameEdge = 16;
inline constexpr double kViewportBudgetS = 120.0;

Int32 RoundHalfAway(double v) {
    return static_cast<Int32>(std::round(v));
}

BaseBitmap* RenderWithFrameRenderer(BaseDocument* document, const RbFrameRequest& r, std::string& message) {
    return RbRenderFrame(document, r.source_key, r.width, r.height, r.quality, r.pattern_keys, message,
                         r.budget_s, r.engine_override, r.solo_key, r.content_keys);
}

// Points into the report, so the result holds only while the report's sections and blocks stay
// unchanged.
const RbBlock* FindBlock(const RbReport& report, Int32 block_id) {
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks) {
            if (block.id == block_id) return &block;
        }
    }
    return nullptr;
}

std::string LocalHourMinute() {
    // Goes through the PDF clock, so a clock set for a test governs this time too.
    const RbLocalTime now = RbPdfNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(now.hour), static_cast<int>(now.minute));
    return text;
}

}  // namespace

std::pair<Int32, Int32> RbFramePixelSize(double width_pt, double height_pt) {
    // Points beyond any page are bounded before rounding, so the conversion cannot overflow.
    const double w_pt = std::isfinite(width_pt) ? std::clamp(width_pt, 0.0, 1.0e6) : 0.0;
    // A size that is not finite counts as 0 and ends at the smallest edge.
    const double h_pt = std::isfinite(height_pt) ? std::clamp(height_pt, 0.0, 1.0e6) : 0.0;
    Int32 w = RoundHalfAway(kPixelsPerPoint * w_pt);
    Int32 h = RoundHalfAway(kPixelsPerPoint * h_pt);
    const Int32 larger = std::max(w, h);
    if (larger > kMaxFrameEdge) {
        // Both edges shrink by one factor: 1200 by 600 points make 3000 by 1500 pixels, then 2400
        // by 1200.
        const double scale = static_cast<double>(kMaxFrameEdge) / larger;
        w = RoundHalfAway(w * scale);
        h = RoundHalfAway(h * scale);
    }
    // Raised after scaling, so a very thin frame loses its proportions: 2000 by 4 points scale to
    // 2400 by 5 pixels and come out as 2400 by 16.
    return {std::max(w, kMinFrameEdge), std::max(h, kMinFrameEdge)};
}

RbRenderCache::RbRenderCache() : render_(RenderWithFrameRenderer) {}

RbRenderCache::~RbRenderCache() {
    Clear();
}

// The cache keeps ownership; the pointer goes stale when the frame is rendered anew, its block
// forgotten or the cache cleared.
BaseBitmap* RbRenderCache::Find(Int32 block_id, Int32 frame_index) const {
    const auto it = pictures_.find({block_id, frame_index});
    return it == pictures_.end() ? nullptr : it->second.get();
}

void RbRenderCache::DropQueued(Int32 block_id) {
    std::erase_if(queue_, [&](const Key& k) { return k.first == block_id; });
}

void RbRenderCache::QueueBlock(const RbBlock& block, const RbSceneData& scene) {
    // Dropping the old keys first keeps each frame in the queue once and moves the block to the
    // end.
    DropQueued(block.id);
    const Int32 n = block.FrameCount(scene);
    for (Int32 i = 0; i < n; ++i) queue_.emplace_back(block.id, i);
}

Int32 RbRenderCache::QueuedCount(Int32 block_id) const {
    return static_cast<Int32>(
        std::count_if(queue_.begin(), queue_.end(), [&](const Key& k) { return k.first == block_id; }));
}

bool RbRenderCache::IsQueued(Int32 block_id, Int32 frame_index) const {
    return std::find(queue_.begin(), queue_.end(), Key{block_id, frame_index}) != queue_.end();
}

std::string RbRenderCache::RenderedAt(Int32 block_id) const {
    const auto it = render_times_.find(block_id);
    return it == render_times_.end() ? std::string() : it->second;
}

std::string RbRenderCache::LastFailure(Int32 block_id, Int32 frame_index) const {
    const auto it = failures_.find({block_id, frame_index});
    return it == failures_.end() ? std::string() : it->second;
}

Int32 RbRenderCache::FrameState(Int32 block_id, Int32 frame_index) const {
    // Waiting comes before having a picture: a frame queued again answers 1 although Find still
    // gives its older picture.
    if (IsQueued(block_id, frame_index)) return 1;
    return Find(block_id, frame_index) ? 2 : 0;
}

void RbRenderCache::ForgetBlock(Int32 block_id) {
    DropQueued(block_id);
    std::erase_if(pictures_, [&](const auto& entry) { return entry.first.first == block_id; });
    std::erase_if(failures_, [&](const auto& entry) { return entry.first.first == block_id; });
    render_times_.erase(block_id);
}

void RbRenderCache::Clear() {
    pictures_.clear();
    queue_.clear();
    render_times_.clear();
    failures_.clear();
}

void RbRenderCache::SetRendererForTesting(RbFrameRenderFn render) {
    // An empty function brings the real renderer back, so render_ can always be called.
    render_ = render ? std::move(render) : RbFrameRenderFn(RenderWithFrameRenderer);
}

bool RbRenderCache::RenderNext(BaseDocument* document, const RbReport& report, const RbSceneData& scene,
                               std::string& message) {
    while (!queue_.empty()) {
        const Key key = queue_.front();
        // Removed before rendering, so a frame that fails is not tried again until its block is
        // queued anew.
        queue_.erase(queue_.begin());
        const RbBlock* block = FindBlock(report, key.first);
        if (!block || (block->kind != kRbBlockFrames && block->kind != kRbBlockAllViews)) continue;
        const std::vector<RbFrameRect> rects =
            RbLayoutFrames(*block, scene, RbHeadingBeside(report, key.first));
        // The layout may hold fewer frames now than when the key was queued.
        if (key.second < 0 || key.second >= static_cast<Int32>(rects.size())) continue;

        const RbFrameRect& rect = rects[static_cast<std::size_t>(key.second)];
        RbFrameRequest request;
        std::tie(request.width, request.height) = RbFramePixelSize(rect.w, rect.h);
        request.source_key = block->FrameSource(scene, key.second);
        const bool solo = block->FrameSolo(scene, key.second);
        std::vector<std::string> projectors;
        // A prefix test: rfind from position 0 can match only at the start. For other sources the
        // list stays empty.
        if (request.source_key.rfind("proj:", 0) == 0) {
            if (solo) {
                projectors.push_back(request.source_key);
            } else {
                for (const RbSceneProjector& p : scene.projectors) projectors.push_back(p.key);
            }
        }
        // The same list fills one of two fields, pattern or content, and the other stays empty.
        if (block->FrameShowsPattern(scene, key.second)) {
            request.pattern_keys = std::move(projectors);
        } else {
            request.content_keys = std::move(projectors);
        }
        request.quality = block->quality;
        request.budget_s = block->quality == 0 ? kViewportBudgetS : 0.0;
        if (solo) request.solo_key = request.source_key;

        std::string reason;
        BaseBitmap* picture = render_(document, request, reason);
        if (picture) {
            pictures_[key] = RbHeld(picture);
            failures_.erase(key);
        } else {
            // The older picture, if there is one, is kept; the reason goes both to the caller and
            // to LastFailure.
            failures_[key] = reason;
            message = reason;
        }
        // The key is already out of the queue, so 0 means this was the block's last waiting frame;
        // the time is set even if it failed.
        if (QueuedCount(key.first) == 0) render_times_[key.first] = LocalHourMinute();
        // True says that a frame was tried, not that it succeeded.
        return true;
    }
    return false;
}

}  // namespace cinema
