#include "projector/illumination/luma_videopost.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <span>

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
    offsets.assign(static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(width) + 1, 0);
    std::size_t pixel = 0;
    for (Int32 y = y0; y < y1; ++y) {
        RowFragments row{&vd, vd.GetFragments(region.left, y, width, VPGETFRAGMENTS::Z_P)};
        for (Int32 x = 0; x < width; ++x, ++pixel) {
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
            if (const VPFragment* f = row.row[x]) samples.push_back({FragmentPoint(*f), 1.0f, 0});
        }
    }
    std::vector<double> lux;
    if (!MeasureLumaSamples(samples, beams, lux, thread)) return false;
    peak = 0.0;
    for (const double v : lux) peak = std::max(peak, v);
    return true;
}

RENDERRESULT Tint(BaseVideoPost* node, VideoPostStruct* vps) {
    LumaMapSettings settings;
    if (!ReadLumaMapSettings(node, vps->doc, settings)) return RENDERRESULT::OK;
    common_ketra::LumaBeamSet beams;
    std::vector<const BaseObject*> owners;
    CollectLumaBeams(vps->doc->GetFirstObject(), beams, owners);
    if (beams.beams.empty()) return RENDERRESULT::OK;
    LumaReceiverScene receivers;
    if (settings.shadows) {
        std::uint64_t scene_hash = 0;
        receivers.Update(vps->doc, nullptr, scene_hash);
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
    if (settings.autoRange && !MeasurePeak(*vps->vd, *region, beams, vps->thread, peak))
        return RENDERRESULT::OK;
    const auto [bottom, top] =
        common_ketra::LumaRange(peak, settings.minLux, settings.maxLux, settings.autoRange);
    const double span = top - bottom;

    LineBuffer line;
    line.data = NewLineBuffer(Int64(width) * cpp);
    if (!line.data) return RENDERRESULT::OUTOFMEMORY;
    const bool decode = vps->render->IsLinearWorkflow();
    const float opacity = static_cast<float>(settings.opacity);
    std::vector<LumaPixelSample> samples;
    std::vector<std::size_t> offsets;
    std::vector<double> lux;
    std::vector<common_ketra::LumaFragment> pairs;
    for (Int32 y0 = region->top; y0 <= region->bottom; y0 += kLumaRowsPerBlock) {
        const Int32 y1 = std::min(y0 + kLumaRowsPerBlock, region->bottom + 1);
        GatherBlock(*vps->vd, *region, y0, y1, samples, offsets);
        if (!MeasureLumaSamples(samples, beams, lux, vps->thread)) return RENDERRESULT::OK;
        std::size_t pixel = 0;
        for (Int32 y = y0; y < y1; ++y) {
            if (!rgba->GetLine(region->left, y, width, line.data, 32, true)) {
                pixel += static_cast<std::size_t>(width);
                continue;
            }
            for (Int32 x = 0; x < width; ++x, ++pixel) {
                pairs.clear();
                for (std::size_t i = offsets[pixel]; i < offsets[pixel + 1]; ++i) {
                    pairs.push_back({lux[i], samples[i].weight});
                }
                if (pairs.empty()) continue;
                common_ketra::BlendLumaSamples(line.data + static_cast<std::size_t>(x) * cpp, pairs.data(),
                                               static_cast<std::int32_t>(pairs.size()), settings.colourTable,
                                               bottom, span, opacity, settings.colourUnlit, decode);
            }
            rgba->SetLine(region->left, y, width, line.data, 32, true);
        }
    }
    return RENDERRESULT::OK;
}

}  // namespace

bool LumaMapVideoPost::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    if (is_clone_init) return true;
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (!bc) return false;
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
    return GetGradient(bc->GetData(kLumaGradient)) != nullptr;
}

bool LumaMapVideoPost::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                                    const BaseContainer* item_description) const {
    if (node && id.GetDepth() > 0 && id[0].id == kLumaMaxLux) {
        const BaseContainer* bc = static_cast<const BaseList2D*>(node)->GetDataInstance();
        return !(bc && bc->GetBool(kLumaAutoRange, false));
    }
    return VideoPostData::GetDEnabling(node, id, value, item_description);
}

VIDEOPOSTINFO LumaMapVideoPost::GetRenderInfo(BaseVideoPost*) {
    return VIDEOPOSTINFO::STOREFRAGMENTS;
}

bool LumaMapVideoPost::RenderEngineCheck(const BaseVideoPost*, Int32 engine) const {
    return engine != kLumaSkippedRenderEngine;
}

RENDERRESULT LumaMapVideoPost::Execute(BaseVideoPost* node, VideoPostStruct* vps) {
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

void CollectLumaBeams(BaseObject* first, common_ketra::LumaBeamSet& beams,
                      std::vector<const BaseObject*>& owners) {
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(first, projectors);
    AppendLumaBeams(projectors, beams, owners);
}

bool MeasureLumaSamples(const std::vector<LumaPixelSample>& samples, const common_ketra::LumaBeamSet& beams,
                        std::vector<double>& lux, BaseThread* thread) {
    lux.assign(samples.size(), 0.0);
    // A chunk's points are measured together (SampleLuxAtPoints gives exactly SampleLuxAt per point).
    const auto chunk = [&](Int64 begin, Int64 end) {
        std::array<common_ketra::Vector3D, kLumaSamplesPerChunk> points;
        std::array<double, kLumaSamplesPerChunk> measured;
        const auto count = static_cast<std::size_t>(std::min<Int64>(end - begin, kLumaSamplesPerChunk));
        for (std::size_t k = 0; k < count; ++k)
            points[k] = samples[static_cast<std::size_t>(begin) + k].point;
        common_ketra::SampleLuxAtPoints(beams, std::span(points.data(), count), nullptr, 0,
                                        std::span(measured.data(), count));
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = static_cast<std::size_t>(begin) + k;
            lux[i] = samples[i].weight > 0.0f ? measured[k] : 0.0;
        }
    };
    const Int64 n = static_cast<Int64>(samples.size());
    if (!maxon::ParallelForChunks(0, n, kLumaSamplesPerChunk, chunk)) {
        for (Int64 begin = 0; begin < n; begin += kLumaSamplesPerChunk) {
            chunk(begin, std::min(n, begin + kLumaSamplesPerChunk));
        }
    }
    return !Break(thread);
}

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
        if (table_built) table_colours.push_back(common_ketra::SampleColourRamp(table, position));
    }
    return table_built;
}

bool SampleLumaGradient(double position, common_ketra::RgbColour& colour,
                        common_ketra::RgbColour& table_colour) {
    std::vector<common_ketra::RgbColour> colours;
    std::vector<common_ketra::RgbColour> table_colours;
    const bool table_built = SampleLumaGradient(std::span(&position, 1), colours, table_colours);
    if (colours.empty()) return false;
    colour = colours.front();
    if (table_built) table_colour = table_colours.front();
    return table_built;
}

bool RegisterLumaMapVideoPost() {
    if (!RegisterDescription(kLumaMapVideoPostId, "vplumamap")) return false;
    return RegisterVideoPostPlugin(kLumaMapVideoPostId, "Luma Map", 0, &LumaMapVideoPost::Alloc, "vplumamap",
                                   0, 500);
}

}  // namespace cinema
