/*
 * Lays illuminance colours over a finished render. Execute lets only the closing RENDER call
 * through to Tint, which reads the settings, collects the beams, builds their depth grids if
 * shadows are on, fixes the lux range and works through blocks of rows. In a block, stored
 * fragments become samples, each sample gets a lux value, and each pixel's samples are blended
 * into a line that is read from and written back to the RGBA buffer. The grids must be ready
 * before the first measurement. The remaining functions supply the default gradient, sample it and
 * register the video post.
 */
#include "projector/illumination/luma_videopost.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "host/description.h"
#include "host/document.h"
#include "host/parallel.h"
#include "host/plugins.h"
#include "host_frames.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/luma_receivers.h"
#include "projector/illumination/luma_settings.h"
#include "projector/record/projector_functions.h"
#include "registration.h"

namespace cinema {

namespace {

constexpr Int32 kSmoothKnot = 2;
constexpr Int32 kLumaGridResolution = 512;

// Frees a row's fragment array on every way out.
struct RowFragments {
    const VolumeData* vd;
    VPFragment** row;
    ~RowFragments() {
        if (row) vd->FreeFragments(row);
    }
};

// The line buffer, freed on every way out.
struct LineBuffer {
    float* data = nullptr;
    ~LineBuffer() { DeleteLineBuffer(data); }
};

common_ketra::Vector3D FragmentPoint(const VPFragment& f) {
    return ToKetraPoint(f.p);
}

bool Break(BaseThread* thread) {
    return thread && thread->TestBreak();
}

// The pixel offsets and samples of the rows [y0, y1): offsets[i] is the first sample of pixel i.
void GatherBlock(const VolumeData& vd, const RayParameter& region, Int32 y0, Int32 y1,
                 std::vector<LumaPixelSample>& samples, std::vector<std::size_t>& offsets) {
    const Int32 width = region.right - region.left + 1;
    samples.clear();
    // One entry more than there are pixels, so pixel i owns the samples from offsets[i] up to but
    // not including offsets[i + 1]. Two pixels with 3 and 0 fragments give 0, 3, 3, and the second
    // range is empty.
    offsets.assign(static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(width) + 1, 0);
    std::size_t pixel = 0;
    for (Int32 y = y0; y < y1; ++y) {
        RowFragments row{&vd, vd.GetFragments(region.left, y, width, VPGETFRAGMENTS::Z_P)};
        for (Int32 x = 0; x < width; ++x, ++pixel) {
            // Set before the row check, so the pixels of a row without fragments get empty ranges
            // and the numbering goes on.
            offsets[pixel] = samples.size();
            if (!row.row) continue;
            for (const VPFragment* f = row.row[x]; f; f = f->next) {
                samples.push_back({FragmentPoint(*f), f->weight, static_cast<Int32>(pixel)});
            }
        }
    }
    offsets.back() = samples.size();
}

// The largest lux at the first fragment of one pixel in every 4 x 4; false on a break.
bool MeasurePeak(const VolumeData& vd, const RayParameter& region, const common_ketra::LumaBeamSet& beams,
                 BaseThread* thread, double& peak) {
    const Int32 width = region.right - region.left + 1;
    std::vector<LumaPixelSample> samples;
    for (Int32 y = region.top; y <= region.bottom; y += kLumaRangeStride) {
        RowFragments row{&vd, vd.GetFragments(region.left, y, width, VPGETFRAGMENTS::Z_P)};
        if (!row.row) continue;
        for (Int32 x = 0; x < width; x += kLumaRangeStride) {
            // Weight 1 keeps MeasureChunk from zeroing the lux; the pixel number plays no part in
            // the peak.
            if (const VPFragment* f = row.row[x]) samples.push_back({FragmentPoint(*f), 1.0f, 0});
        }
    }
    std::vector<double> lux;
    if (!MeasureLumaSamples(samples, beams, lux, thread)) return false;
    peak = 0.0;
    for (const double v : lux) peak = std::max(peak, v);
    return true;
}

// Returns OK wherever there is nothing to tint or the thread breaks, leaving the picture as it is
// so far. Only a failed line buffer is reported from here; an allocation that throws reaches the
// catch in Execute.
RENDERRESULT Tint(BaseVideoPost* node, VideoPostStruct* vps) {
    LumaMapSettings settings;
    if (!ReadLumaMapSettings(node, vps->doc, settings)) return RENDERRESULT::OK;
    common_ketra::LumaBeamSet beams;
    std::vector<const BaseObject*> owners;
    CollectLumaBeams(vps->doc->GetFirstObject(), beams, owners);
    if (beams.beams.empty()) return RENDERRESULT::OK;
    // The scene lives for this call only and starts with force_rebuild set, so a grid is built for
    // each beam.
    LumaReceiverScene receivers;
    if (settings.shadows) {
        std::uint64_t scene_hash = 0;
        receivers.Update(vps->doc, nullptr, scene_hash);
        // Needed before the build, which uses these owners to leave a projector's own generated
        // geometry out of its beams.
        receivers.SetBeamOwners(owners);
        receivers.BuildBeamGrids(beams, kLumaGridResolution);
    }
    VPBuffer* rgba = vps->render->GetBuffer(VPBUFFER_RGBA);
    const RayParameter* region = vps->vd->GetRayParameter();
    if (!rgba || !region) return RENDERRESULT::OK;
    const Int32 width = region->right - region->left + 1;
    const Int32 cpp = rgba->GetInfo(VPGETINFO::CPP);
    if (width < 1 || cpp < 3) return RENDERRESULT::OK;

    double peak = 0.0;
    // With a fixed range the measuring pass is saved and peak stays 0.
    if (settings.autoRange && !MeasurePeak(*vps->vd, *region, beams, vps->thread, peak))
        return RENDERRESULT::OK;
    // Plain names rather than a structured binding: the blocks' lambda captures them.
    const std::pair<double, double> range =
        common_ketra::LumaRange(peak, settings.minLux, settings.maxLux, settings.autoRange);
    const double bottom = range.first, span = range.second - range.first;

    // A render that can be stopped tints block after block, each block's lux over the parallel loop, so that
    // a break keeps the blocks before it. One that cannot tints bands of a few rows side by side: a few
    // workers' runs of bands at a time, each run with its own scratch and line of the buffer, so that the
    // memory in use stays that of a few bands.
    const bool breakable = vps->thread != nullptr;
    const Int32 rows_per_block = breakable ? kLumaRowsPerBlock : kLumaRowsPerBand;
    // The bottom row is inclusive, so this rounds the height up to whole blocks: rows 0 to 99 in
    // blocks of 8 would give (99 + 8) / 8 = 13, the last with 4 rows.
    const Int32 blocks = (region->bottom - region->top + rows_per_block) / rows_per_block;
    const Int64 runs = breakable ? 1 : std::min<Int64>(blocks, 4 * Int64(maxon::ParallelWorkerCount()));
    // Rounded up so that the runs cannot outnumber the lines allotted: 13 blocks with runs at 8
    // give 2 blocks per run and thus 7 actual runs.
    const Int64 blocks_per_run = (blocks + runs - 1) / runs;
    LineBuffer lines;
    lines.data = NewLineBuffer(Int64(width) * cpp * runs);
    if (!lines.data) return RENDERRESULT::OUTOFMEMORY;
    const bool decode = vps->render->IsLinearWorkflow();
    const float opacity = static_cast<float>(settings.opacity);
    struct Scratch {
        std::vector<LumaPixelSample> samples;
        std::vector<std::size_t> offsets;
        std::vector<double> lux;
        std::vector<common_ketra::LumaFragment> pairs;
    };
    // Block b with `line` as its row buffer; false on a break.
    const auto tint_block = [&](Int32 b, float* line, Scratch& s, bool measure_here) {
        const Int32 y0 = region->top + b * rows_per_block;
        const Int32 y1 = std::min(y0 + rows_per_block, region->bottom + 1);
        GatherBlock(*vps->vd, *region, y0, y1, s.samples, s.offsets);
        // Inside a parallel run the lux is measured on the worker itself. The other way spreads
        // the block's samples over the parallel loop and asks for a break afterwards, before any
        // pixel of the block is changed.
        if (measure_here) {
            MeasureLumaSamplesHere(s.samples, beams, s.lux);
        } else if (!MeasureLumaSamples(s.samples, beams, s.lux, vps->thread)) {
            return false;
        }
        std::size_t pixel = 0;
        for (Int32 y = y0; y < y1; ++y) {
            if (!rgba->GetLine(region->left, y, width, line, 32, true)) {
                // The pixel counter indexes the offsets of the whole block, so a skipped line
                // still has to be counted or later rows would use the wrong samples.
                pixel += static_cast<std::size_t>(width);
                continue;
            }
            for (Int32 x = 0; x < width; ++x, ++pixel) {
                s.pairs.clear();
                for (std::size_t i = s.offsets[pixel]; i < s.offsets[pixel + 1]; ++i) {
                    s.pairs.push_back({s.lux[i], s.samples[i].weight});
                }
                if (s.pairs.empty()) continue;
                common_ketra::BlendLumaSamples(line + static_cast<std::size_t>(x) * cpp, s.pairs.data(),
                                               static_cast<std::int32_t>(s.pairs.size()),
                                               settings.colourTable, bottom, span, opacity,
                                               settings.colourUnlit, decode);
            }
            rgba->SetLine(region->left, y, width, line, 32, true);
        }
        return true;
    };
    if (!breakable) {
        const auto run = [&](Int64 first, Int64 end) {
            Scratch s;
            float* line = lines.data + static_cast<std::size_t>(first / blocks_per_run) * width * cpp;
            for (Int64 b = first; b < end; ++b) tint_block(static_cast<Int32>(b), line, s, true);
        };
        // A false result falls through to the loop below, which does the blocks in turn with the
        // first line of the buffer.
        if (maxon::ParallelForChunks(0, blocks, blocks_per_run, run)) return RENDERRESULT::OK;
    }
    Scratch s;
    for (Int32 b = 0; b < blocks; ++b) {
        if (!tint_block(b, lines.data, s, breakable == false)) return RENDERRESULT::OK;
    }
    return RENDERRESULT::OK;
}

}  // namespace

bool LumaMapVideoPost::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone's container is left alone; the values below are for a new node only.
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
    // A new node stores 1.0, so the 0.8 that ReadLumaMapSettings falls back on applies only where
    // the container lacks the value.
    bc->SetFloat(kLumaOpacity, 1.0);
    bc->SetBool(kLumaColourUnlit, false);
    bc->SetBool(kLumaShowLegend, true);
    bc->SetBool(kLumaAutoRange, true);
    bc->SetFloat(kLumaMinLux, 0.0);
    bc->SetFloat(kLumaMaxLux, 1000.0);
    bc->SetFloat(kLumaCellSize, 10.0);
    bc->SetInt32(kLumaRefineLevels, 2);
    bc->SetBool(kLumaShadows, true);
    Gradient gradient;
    FillDefaultLumaGradient(gradient);
    bc->SetData(kLumaGradient, MakeGradientData(gradient));
    // Reads the gradient back, so Init fails if it could not be stored.
    return GetGradient(bc->GetData(kLumaGradient)) != nullptr;
}

bool LumaMapVideoPost::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                                    const BaseContainer* item_description) const {
    // The maximum can be edited only while auto range is off. The depth test comes before id[0],
    // which needs at least one level.
    if (node && id.GetDepth() > 0 && id[0].id == kLumaMaxLux) {
        const BaseContainer* bc = static_cast<const BaseList2D*>(node)->GetDataInstance();
        return !(bc && bc->GetBool(kLumaAutoRange, false));
    }
    return VideoPostData::GetDEnabling(node, id, value, item_description);
}

VIDEOPOSTINFO LumaMapVideoPost::GetRenderInfo(BaseVideoPost*) {
    // Tint gets its surface points from GetFragments, so the renderer has to be asked to keep the
    // fragments.
    return VIDEOPOSTINFO::STOREFRAGMENTS;
}

bool LumaMapVideoPost::RenderEngineCheck(const BaseVideoPost*, Int32 engine) const {
    return engine != kLumaSkippedRenderEngine;
}

RENDERRESULT LumaMapVideoPost::Execute(BaseVideoPost* node, VideoPostStruct* vps) {
    // The host calls once when a stage opens and once when it closes; the picture is complete only
    // at the closing call of RENDER, where open is false.
    if (!node || !vps || vps->vp != VIDEOPOSTCALL::RENDER || vps->open) return RENDERRESULT::OK;
    if ((vps->error && *vps->error != RENDERRESULT::OK) || Break(vps->thread)) return RENDERRESULT::OK;
    if (!vps->render || !vps->vd || !vps->doc) return RENDERRESULT::OK;
    try {
        return Tint(node, vps);
    } catch (const std::exception&) {
        return RENDERRESULT::OUTOFMEMORY;  // an allocation of the pass failed
    }
}

void FillDefaultLumaGradient(Gradient& gradient) {
    gradient.FlushKnots();
    Int32 index = 0;
    for (const common_ketra::LumaKnot& k : common_ketra::LumaDefaultGradient()) {
        GradientKnot knot;
        knot.col = Vector(k.r, k.g, k.b);
        knot.brightness = 1.0;
        knot.pos = k.position;
        knot.bias = 0.5;
        knot.interpolation = kSmoothKnot;
        knot.index = index++;
        gradient.InsertKnot(knot);
    }
}

// Tint hands the owners on to SetBeamOwners, which expects one entry per beam in beam order.
void CollectLumaBeams(BaseObject* first, common_ketra::LumaBeamSet& beams,
                      std::vector<const BaseObject*>& owners) {
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(first, projectors);
    AppendLumaBeams(projectors, beams, owners);
}

namespace {

// The lux of samples [begin, end), at most one chunk, measured together (SampleLuxAtPoints gives exactly
// SampleLuxAt per point).
void MeasureChunk(const std::vector<LumaPixelSample>& samples, const common_ketra::LumaBeamSet& beams,
                  std::vector<double>& lux, Int64 begin, Int64 end) {
    std::array<common_ketra::Vector3D, kLumaSamplesPerChunk> points;
    std::array<double, kLumaSamplesPerChunk> measured;
    // The cap keeps the copy inside the two fixed arrays. The lux vector must already have its
    // full size; each chunk writes only its own indices, so chunks can run side by side without a
    // lock.
    const auto count = static_cast<std::size_t>(std::min<Int64>(end - begin, kLumaSamplesPerChunk));
    for (std::size_t k = 0; k < count; ++k) points[k] = samples[static_cast<std::size_t>(begin) + k].point;
    common_ketra::SampleLuxAtPoints(beams, std::span(points.data(), count), nullptr, 0,
                                    std::span(measured.data(), count));
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = static_cast<std::size_t>(begin) + k;
        lux[i] = samples[i].weight > 0.0f ? measured[k] : 0.0;
    }
}

}  // namespace

void MeasureLumaSamplesHere(const std::vector<LumaPixelSample>& samples,
                            const common_ketra::LumaBeamSet& beams, std::vector<double>& lux) {
    lux.assign(samples.size(), 0.0);
    const Int64 n = static_cast<Int64>(samples.size());
    for (Int64 begin = 0; begin < n; begin += kLumaSamplesPerChunk)
        MeasureChunk(samples, beams, lux, begin, std::min(n, begin + kLumaSamplesPerChunk));
}

bool MeasureLumaSamples(const std::vector<LumaPixelSample>& samples, const common_ketra::LumaBeamSet& beams,
                        std::vector<double>& lux, BaseThread* thread) {
    lux.assign(samples.size(), 0.0);
    const Int64 n = static_cast<Int64>(samples.size());
    const auto chunk = [&](Int64 begin, Int64 end) { MeasureChunk(samples, beams, lux, begin, end); };
    if (!maxon::ParallelForChunks(0, n, kLumaSamplesPerChunk, chunk)) {
        for (Int64 begin = 0; begin < n; begin += kLumaSamplesPerChunk) {
            chunk(begin, std::min(n, begin + kLumaSamplesPerChunk));
        }
    }
    // The break is tested only after the whole measurement; a false result tells the caller to
    // drop the lux.
    return !Break(thread);
}

// Builds the default gradient's table anew for each call. When that fails, rgb is left unchanged;
// otherwise the answer is that of the blend.
bool LumaShadePixel(float* rgb, const std::vector<common_ketra::LumaFragment>& samples, double range_bottom,
                    double range_span, float opacity, bool colour_unlit, bool decode) {
    Gradient gradient;
    FillDefaultLumaGradient(gradient);
    common_ketra::ColourTable table;
    if (!BuildLumaColourTable(MakeGradientData(gradient), GetActiveDocument(), table)) return false;
    return common_ketra::BlendLumaSamples(rgb, samples.data(), static_cast<std::int32_t>(samples.size()),
                                          table, range_bottom, range_span, opacity, colour_unlit, decode);
}

bool SampleLumaGradient(std::span<const double> positions, std::vector<common_ketra::RgbColour>& colours,
                        std::vector<common_ketra::RgbColour>& table_colours) {
    Gradient gradient;
    FillDefaultLumaGradient(gradient);
    GradientRenderContext context;
    context.document = GetActiveDocument();
    const std::shared_ptr<const GradientRender> render = gradient.PrepareRenderData(context);
    // Returns before the clears, so on this failure both lists keep what they held.
    if (!render) return false;
    common_ketra::ColourTable table;
    const bool table_built = BuildLumaColourTable(MakeGradientData(gradient), context.document, table);
    colours.clear();
    table_colours.clear();
    colours.reserve(positions.size());
    table_colours.reserve(positions.size());
    for (const double position : positions) {
        const Vector c = render->CalcGradientPixel(position);
        colours.push_back({c.x, c.y, c.z});
        // Without a table only the direct colours are filled, and the second list stays empty.
        if (table_built) table_colours.push_back(common_ketra::SampleColourRamp(table, position));
    }
    return table_built;
}

bool SampleLumaGradient(double position, common_ketra::RgbColour& colour,
                        common_ketra::RgbColour& table_colour) {
    std::vector<common_ketra::RgbColour> colours;
    std::vector<common_ketra::RgbColour> table_colours;
    const bool table_built = SampleLumaGradient(std::span(&position, 1), colours, table_colours);
    // An empty list means the gradient could not be prepared. If only the table failed, colour is
    // still set although the answer is false.
    if (colours.empty()) return false;
    colour = colours.front();
    if (table_built) table_colour = table_colours.front();
    return table_built;
}

bool RegisterLumaMapVideoPost() {
    // The description is registered first, and without it the plugin that names it is not
    // registered.
    if (!RegisterDescription(kLumaMapVideoPostId, "vplumamap")) return false;
    return RegisterVideoPostPlugin(kLumaMapVideoPostId, "Luma Map", 0, &LumaMapVideoPost::Alloc, "vplumamap",
                                   0, 500);
}

}  // namespace cinema
