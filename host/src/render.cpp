/*
 * Renders a document into a bitmap: RenderDocument checks the size, gathers the scene, renders the
 * rows in parallel into a buffer of four floats a pixel and encodes that to 8-bit RGB. The active
 * video posts are called before the first row and again after the last, and reach the buffer,
 * camera and lights through one VideoPostStruct. Fragments are kept only when a post asks for
 * them, and are handed over for the second call. A break ends the render before that call and
 * before any pixel is encoded.
 */
#include "host/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "failure_injection.h"
#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/parallel.h"
#include "host/render_data.h"
#include "render_encode.h"
#include "render_raster.h"
#include "render_scene.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_line_buffers{0};

// Renders larger than this are refused (the buffer holds four floats a pixel).
constexpr Int64 kMaxRenderPixels = Int64(1) << 25;
// Rows of the finished picture a worker encodes at a time.
constexpr Int64 kEncodeRowsPerChunk = 16;

// Side of the sample grid in a pixel: a setting of 0 or less gives 1, 1 gives 2 (four samples),
// and 2 or more gives 4 (sixteen samples).
int GridOf(Int32 antialiasing) {
    return antialiasing <= 0 ? 1 : antialiasing == 1 ? 2 : 4;
}

}  // namespace

// The fragments of a render, row by row: each row's fragments and the offset of each pixel's first.
class RenderFragments {
public:
    explicit RenderFragments(Int32 width, Int32 height)
        : width_(width),
          rows_(static_cast<std::size_t>(height)),
          offsets_(static_cast<std::size_t>(height)) {}

    // `offsets` needs width + 1 entries: pixel x owns the fragments from off[x] up to, but not
    // including, off[x + 1]. Offsets 0, 2, 2, 3 give pixel 0 two fragments, pixel 1 none and pixel
    // 2 one. Workers may set different rows at once without a lock, as each touches only its own
    // elements of the two outer vectors.
    void SetRow(Int32 y, std::vector<VPFragment> fragments, std::vector<Int32> offsets) {
        auto& row = rows_[static_cast<std::size_t>(y)];
        // Moved into place before the links are made: `next` points into this vector, which must
        // not grow or be copied from afterwards.
        row = std::move(fragments);
        offsets_[static_cast<std::size_t>(y)] = std::move(offsets);
        const auto& off = offsets_[static_cast<std::size_t>(y)];
        for (Int32 x = 0; x < width_; ++x) {
            for (Int32 k = off[x]; k + 1 < off[x + 1]; ++k)
                row[static_cast<std::size_t>(k)].next = &row[k + 1];
        }
    }
    // Answers a new array with the first fragment of each of `count` pixels, null for a pixel
    // without any; the others follow through `next`. The caller owns the array alone and returns
    // it through FreeFragments, while the fragments stay in the rows and end with the render. A
    // span that leaves the picture gives null as a whole.
    VPFragment** Get(Int32 x, Int32 y, Int32 count) const {
        if (y < 0 || y >= static_cast<Int32>(rows_.size()) || x < 0 || count < 1 || x + count > width_)
            return nullptr;
        const auto& off = offsets_[static_cast<std::size_t>(y)];
        // A row that was never set has no offsets to read.
        if (off.empty()) return nullptr;
        auto* out = new (std::nothrow) VPFragment*[static_cast<std::size_t>(count)];
        if (!out) return nullptr;
        auto& row = const_cast<std::vector<VPFragment>&>(rows_[static_cast<std::size_t>(y)]);
        for (Int32 i = 0; i < count; ++i) {
            const Int32 start = off[x + i], end = off[x + i + 1];
            out[i] = start < end ? &row[static_cast<std::size_t>(start)] : nullptr;
        }
        return out;
    }

private:
    Int32 width_;
    std::vector<std::vector<VPFragment>> rows_;
    std::vector<std::vector<Int32>> offsets_;
};

VPFragment** VolumeData::GetFragments(Int32 x, Int32 y, Int32 count, VPGETFRAGMENTS flags) const {
    return fragments ? fragments->Get(x, y, count) : nullptr;
}

// Deletes only the array that Get made; the fragments it points to belong to RenderFragments.
void VolumeData::FreeFragments(VPFragment** list) const {
    delete[] list;
}

VPBuffer::VPBuffer(Int32 width, Int32 height)
    : width_(width), height_(height), pixels_(4 * static_cast<std::size_t>(width) * height, 0.0f) {}

Int32 VPBuffer::GetInfo(VPGETINFO type) const {
    switch (type) {
        case VPGETINFO::XRESOLUTION:
            return width_;
        case VPGETINFO::YRESOLUTION:
            return height_;
        case VPGETINFO::BITDEPTH:
            return 32;
        case VPGETINFO::CPP:
            return 4;
    }
    return 0;
}

// Lines pass only as 32-bit floats, four a pixel, so `data` must have room for 4 x count floats. A
// span that does not fit in the row is refused rather than cut.
bool VPBuffer::GetLine(Int32 x, Int32 y, Int32 count, void* data, Int32 bitdepth, bool) const {
    if (!data || bitdepth != 32 || x < 0 || y < 0 || y >= height_ || count < 0 || x + count > width_)
        return false;
    std::memcpy(data, &pixels_[4 * (static_cast<std::size_t>(y) * width_ + x)], 4 * sizeof(float) * count);
    return true;
}

bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 count, const void* data, Int32 bitdepth, bool) {
    if (!data || bitdepth != 32 || x < 0 || y < 0 || y >= height_ || count < 0 || x + count > width_)
        return false;
    std::memcpy(&pixels_[4 * (static_cast<std::size_t>(y) * width_ + x)], data, 4 * sizeof(float) * count);
    return true;
}

Render::Render(Int32 width, Int32 height, bool linear_workflow)
    : rgba_(width, height), linear_(linear_workflow) {}

VPBuffer* Render::GetBuffer(Int32 id, Int32) {
    return id == VPBUFFER_RGBA ? &rgba_ : nullptr;
}

// Gives zeroed floats, at most 2^28 of them (1 GiB), or null. The size is tested first, so a
// refused size does not use up an injected failure.
float* NewLineBuffer(Int64 floats) {
    if (floats < 1 || floats > (Int64(1) << 28) || detail::TakeInjectedFailure(g_fail_line_buffers))
        return nullptr;
    return new (std::nothrow) float[static_cast<std::size_t>(floats)]();
}

// Clears the caller's pointer, so that a second call deletes nothing.
void DeleteLineBuffer(float*& buffer) {
    delete[] buffer;
    buffer = nullptr;
}

void FailNextLineBufferAllocations(int count) {
    g_fail_line_buffers.store(std::max(count, 0));
}

// Workers share the count, so the call that trips may come from whichever row gets there. With
// break_call_ at 3 the third call answers true, and so do those after it, since the flag stays
// set; 0 or less turns this trigger off.
bool ScriptedBreakThread::TestBreak() {
    const Int64 n = ++calls_;
    if (break_call_ > 0 && n >= break_call_) tripped_ = true;
    return tripped_.load() || BaseThread::TestBreak();
}

// Rows finish in no fixed order when rendered in parallel, so the first one at or past break_row_
// trips the flag.
void ScriptedBreakThread::RowDone(Int32 row) {
    if (break_row_ >= 0 && row >= break_row_) tripped_ = true;
}

namespace {

struct ActivePost {
    BaseVideoPost* node;
    VideoPostData* data;
};

// The pointers are borrowed from the document: its video posts must stay in place until the second
// round of calls.
std::vector<ActivePost> ActivePosts(BaseDocument* doc, Int32 engine) {
    std::vector<ActivePost> posts;
    for (BaseVideoPost* post : doc->GetActiveRenderData()->GetVideoPosts()) {
        auto* data = dynamic_cast<VideoPostData*>(post->GetNodeData());
        if (!data || !post->IsEnabled() || !data->RenderEngineCheck(post, engine)) continue;
        posts.push_back({post, data});
    }
    return posts;
}

// While a render runs, the document's render settings name the engine it renders with, as those of the
// renderer's own copy of a document do: generators build for the engine they read there. Given back as they
// were when the render ends.
class RenderEngineShown {
public:
    RenderEngineShown(BaseDocument* document, Int32 engine) {
        RenderData* rd = document->GetActiveRenderData();
        data_ = rd ? rd->GetDataInstance() : nullptr;
        // A null data_ tells the destructor that there is nothing to give back. A missing entry
        // reads as the standard engine, so a standard render does not add one.
        if (!data_ || data_->GetInt32(RDATA_RENDERENGINE, kRenderEngineStandard) == engine) {
            data_ = nullptr;
            return;
        }
        // Kept apart from the old value, so that an entry that was absent is removed again and not
        // left behind holding a default.
        had_ = data_->Contains(RDATA_RENDERENGINE);
        old_ = data_->GetInt32(RDATA_RENDERENGINE);
        data_->SetInt32(RDATA_RENDERENGINE, engine);
    }
    ~RenderEngineShown() {
        if (!data_) return;
        if (had_) {
            data_->SetInt32(RDATA_RENDERENGINE, old_);
        } else {
            data_->RemoveData(RDATA_RENDERENGINE);
        }
    }
    RenderEngineShown(const RenderEngineShown&) = delete;
    RenderEngineShown& operator=(const RenderEngineShown&) = delete;

private:
    BaseContainer* data_ = nullptr;
    bool had_ = false;
    Int32 old_ = 0;
};

// The first failure is kept and the remaining posts still run. Both rounds pass the same `result`,
// so a failure before the rows outlasts a success after them.
void CallPosts(const std::vector<ActivePost>& posts, VideoPostStruct& vps, RENDERRESULT& result) {
    for (const ActivePost& p : posts) {
        const RENDERRESULT r = p.data->Execute(p.node, &vps);
        if (r != RENDERRESULT::OK && result == RENDERRESULT::OK) result = r;
    }
}

}  // namespace

RENDERRESULT RenderDocument(BaseDocument* document, const BaseContainer& settings, BaseBitmap* bitmap,
                            Int32 flags, BaseThread* thread, String* failure) {
    const auto fail = [failure](RENDERRESULT result, const std::string& why) {
        if (failure) *failure = String(why);
        return result;
    };
    if (failure) *failure = String();
    if (!document || !bitmap) return fail(RENDERRESULT::OUTOFMEMORY, "there is no document or picture");
    const Int32 width = settings.GetInt32(RDATA_XRES, 800);
    const Int32 height = settings.GetInt32(RDATA_YRES, 600);
    const std::string resolution = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1) {
        return fail(RENDERRESULT::INVALIDSCENE,
                    "the resolution " + resolution + " makes no picture (each side needs a pixel at least)");
    }
    // Multiplied as Int64, since two large edges could overflow Int32. The total of 2^25 pixels is
    // reached by 8192 x 4096, whose float buffer takes 512 MiB.
    if (width > kMaxBitmapEdge || height > kMaxBitmapEdge || Int64(width) * height > kMaxRenderPixels) {
        return fail(RENDERRESULT::OUTOFMEMORY, "the resolution " + resolution +
                                                   " is beyond the renderer's limits (" +
                                                   std::to_string(kMaxBitmapEdge) + " pixels a side, " +
                                                   std::to_string(kMaxRenderPixels) + " in all)");
    }
    // A bitmap that already has the right size is kept as it is; only another size makes it anew.
    if ((bitmap->GetBw() != width || bitmap->GetBh() != height) &&
        bitmap->Init(width, height, 24) != ImageResult::Ok)
        return fail(RENDERRESULT::OUTOFMEMORY, "out of memory for a picture of " + resolution);
    const Int32 engine = settings.GetInt32(RDATA_RENDERENGINE, kRenderEngineStandard);
    const bool linear = settings.GetBool(RDATA_LINEARWORKFLOW, true);
    const int grid = GridOf(settings.GetInt32(RDATA_ANTIALIASING, 1));

    const std::vector<ActivePost> posts = ActivePosts(document, engine);
    bool keep_fragments = false;
    for (const ActivePost& p : posts)
        keep_fragments |= HasFlag(p.data->GetRenderInfo(p.node), VIDEOPOSTINFO::STOREFRAGMENTS);

    // Must stand before the passes, where generators read the engine, and lives to the end of the
    // function, so that each return below gives the settings back.
    const RenderEngineShown shown(document, engine);
    // A pass that fails leaves its object as it was; the render goes on, as the host's does.
    if ((flags & kRenderFlagsEvaluate) == kRenderFlagsEvaluate)
        (void)document->ExecutePasses(thread, false, true, true, BUILDFLAGS::INTERNALRENDERER);
    render::Scene scene;
    std::string why;
    // The start of the message picks the result: a text beginning with "out of memory" becomes
    // OUTOFMEMORY, any other INVALIDSCENE. Rewording such a message changes what the caller gets.
    if (!render::GatherScene(document, engine, linear, scene, why)) {
        return fail(
            why.rfind("out of memory", 0) == 0 ? RENDERRESULT::OUTOFMEMORY : RENDERRESULT::INVALIDSCENE, why);
    }
    BaseDraw* view = document->GetRenderBaseDraw();
    if (const BaseObject* eye = view ? view->GetViewCamera() : nullptr;
        eye && !render::IsFinite(eye->GetMg())) {
        return fail(RENDERRESULT::INVALIDSCENE, "the render " + render::RenderObjectName(eye, "camera") +
                                                    " stands nowhere: its matrix is not finite");
    }
    const CameraProjectionFrame camera =
        MakeCameraProjection(view ? view->GetViewCamera() : nullptr, 0, 0, width, height);

    Render render(width, height, linear);
    RayCamera ray_camera{camera.mg, camera.focal_px, camera.projection};
    RayParameter parameter{0, 0, width - 1, height - 1, width, height};
    // Points at locals of this function, as `vps` does, so a post must not keep either beyond the
    // render.
    VolumeData vd;
    vd.lights = scene.ray_lights;
    vd.camera = &ray_camera;
    vd.ray_parameter = &parameter;
    RENDERRESULT result = RENDERRESULT::OK;
    VideoPostStruct vps;
    vps.vp = VIDEOPOSTCALL::RENDER;
    vps.open = true;
    vps.error = &result;
    vps.render = &render;
    vps.vd = &vd;
    vps.doc = document;
    vps.thread = thread;
    CallPosts(posts, vps, result);

    const render::ScreenSetup setup = render::SetUpScreen(scene, camera, width, height);
    std::unique_ptr<RenderFragments> fragments;
    if (keep_fragments) fragments = std::make_unique<RenderFragments>(width, height);
    auto* breaker = dynamic_cast<ScriptedBreakThread*>(thread);
    std::atomic<bool> stopped{false};
    VPBuffer* rgba = render.GetBuffer(VPBUFFER_RGBA);
    // May run on several threads at once: it writes only row y of the buffer and of the fragments,
    // and shares the atomic `stopped`. Once that is set, rows not yet begun return at once, while
    // those under way still finish.
    const auto row = [&](Int64 i) {
        const auto y = static_cast<Int32>(i);
        if (stopped.load() || (thread && thread->TestBreak())) {
            stopped = true;
            return;
        }
        render::RowResult r;
        render::RenderRow(scene, setup, camera, width, y, grid, keep_fragments, r);
        rgba->SetLine(0, y, width, r.rgba.data(), 32, false);
        if (fragments) fragments->SetRow(y, std::move(r.fragments), std::move(r.offsets));
        if (breaker) breaker->RowDone(y);
        if (thread && thread->TestBreak()) stopped = true;
    };
    // When ParallelFor answers false, the rows are all run here in order; one that was already
    // rendered is simply replaced.
    if (!maxon::ParallelFor(0, height, row)) {
        for (Int32 y = 0; y < height; ++y) row(y);
    }
    if (stopped) return RENDERRESULT::USERBREAK;

    // Handed over only now that the rows are filled and linked. `fragments` still owns them and
    // frees them on return.
    vd.fragments = fragments.get();
    vps.open = false;
    // Comes before the encoding, so that what the posts change in the buffer reaches the picture.
    CallPosts(posts, vps, result);

    // The picture's rows are encoded side by side, each into its own row of the bitmap.
    const auto& px = rgba->Pixels();
    const auto encode = [&](Int64 first, Int64 end) {
        // Each chunk has a line of its own, so that workers do not share one; alpha, the fourth
        // float, is left out.
        std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(width));
        for (auto y = static_cast<Int32>(first); y < end; ++y) {
            for (Int32 x = 0; x < width; ++x) {
                const float* p = &px[4 * (static_cast<std::size_t>(y) * width + x)];
                for (int c = 0; c < 3; ++c)
                    line[3 * static_cast<std::size_t>(x) + c] = render::EncodeChannel(p[c], linear);
            }
            bitmap->SetPixelRow(0, y, width, line.data());
        }
    };
    if (!maxon::ParallelForChunks(0, height, kEncodeRowsPerChunk, encode)) encode(0, height);
    // A post's failure is returned here although the picture is complete, and `failure` stays
    // empty for it.
    return result;
}

}  // namespace cinema
