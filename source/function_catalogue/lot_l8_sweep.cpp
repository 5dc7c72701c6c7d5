#include "function_catalogue/lot_l8_sweep.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "database_access.h"
#include "function_catalogue/generator_lot_l8.h"
#include "function_catalogue/lot_l8.h"
#include "json/json_members.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "ui/gui/am_gadgets.h"

namespace cinema::l8_sweep {

namespace {

using nlohmann::json;

// The throw ratios after the logarithmic ones: none, a negative one, and the edges of the texts' precision
// steps.
constexpr double kEdgeThrowRatios[] = {0,     -1,     0.3, 0.5,   0.995, 0.9995, 1,
                                       9.995, 9.9999, 10,  99.95, 99.99, 100,    15};

struct SpanPair {
    double low;
    double high;
};

// After every pair of the logarithmic base: a window without a low end, a reversed one, an empty one, and
// windows of the catalogue's shapes, one of them a hair wider than the other.
constexpr SpanPair kEdgeSpans[] = {{0, 2}, {2, 0},   {0, 0},     {1.43, 2.1},     {0.8, 1},
                                   {1, 1}, {0.5, 8}, {1.2, 3.6}, {1.2, 3.6000001}};

struct RatioRecord {
    double ratio_h;
    double ratio_v;
    std::int32_t matrix_h;
    std::int32_t matrix_v;
};

constexpr RatioRecord kRatioRecords[] = {
    {16, 10, 1920, 1200}, {0, 0, 1920, 1200}, {0, 0, 1920, 1080}, {0, 0, 4096, 2160},     {0, 0, 1400, 1050},
    {17, 9, 4096, 2160},  {16.4, 9.6, 0, 0},  {2.5, 1.5, 0, 0},   {-3, 2, 1024, 768},     {4, 0, 1280, 800},
    {0, 0, 0, 0},         {0, 0, 0, 1080},    {0, 0, 3840, 0},    {0.49, 0.49, 640, 400},
};

// Object names as auto names leave them and as users edit them: empty, a bare head, head and lens with the
// en dash, with a numbered lens, with the hyphen, with the lens label inside the head, only the tail of a
// model label, a near miss of the lens, a head that holds a hyphen separator, a word.
constexpr const char* kSampleNames[] = {
    "",
    "Corvessa PX-100",
    "Corvessa PX-100 \u2013 LX-400",
    "Corvessa PX-100 \u2013 LX-400.1",
    "Corvessa PX-100 - LX-400",
    "LX-400 Corvessa PX-100 \u2013 LX-400",
    "cour PX-100",
    "Corvessa PX-100 \u2013 LX-401",
    "X - Y \u2013 Z",
    "A",
};

struct LabelPair {
    const char* model;
    const char* lens;
};

constexpr LabelPair kLabelPairs[] = {
    {"", ""},
    {"", "LX-500"},
    {"Corvessa PX-100", ""},
    {"Corvessa PX-100", "LX-400"},
    {"Corvessa PX-100", "LX-500"},
    {"Corvessa PX-200", "LX-400"},
    {"Corvessa PX-200", ""},
    {"Corvessa PX-200", "LX-500"},
};

constexpr int kFirstGradientStep = -2;
constexpr int kLastGradientStep = 102;
constexpr double kGradientStep = 0.01;

constexpr double kSampleIlluminances[] = {-5,  0,      0.04,   0.05,   0.06,    12.34, 99.94, 99.95,  99.96,
                                          100, 1234.5, 9999.4, 9999.5, 9999.96, 10000, 12345, 1000000};

constexpr double kRangePeaks[] = {-1, 0, 0.5, 850, 5000};
constexpr double kRangeMinimums[] = {0, 100, 200};
constexpr double kRangeMaximums[] = {0, 100, 1000};

constexpr int kLongestSoloList = 4;

constexpr const char* kWantedGroupNames[] = {"", "Group", "Stage", "Stage.1", "Fa\u00e7ade"};

json TakenGroupLists() {
    return json::array({json::array(), json::array({"Group"}), json::array({"Stage", "Stage.1"}),
                        json::array({"Stage", "Stage.2"}), json::array({"Stage.1"}),
                        json::array({"Fa\u00e7ade", "Group", "Group.1"})});
}

json SampleThrowRatios() {
    json trs = LogSpacedTicks(0.05, 250, 400);
    for (const double tr : kEdgeThrowRatios) trs.push_back(tr);
    return trs;
}

json SampleSpans() {
    const json base = LogSpacedTicks(0.2, 30, 23);
    json spans = json::array();
    for (const json& x : base) {
        for (const json& y : base) spans.push_back(json::array({x, y}));
    }
    for (const SpanPair& span : kEdgeSpans) spans.push_back(json::array({span.low, span.high}));
    return spans;
}

json SampleRatios() {
    json ratios = json::array();
    for (const RatioRecord& r : kRatioRecords) {
        ratios.push_back(json::array({r.ratio_h, r.ratio_v, r.matrix_h, r.matrix_v}));
    }
    return ratios;
}

json SampleRenames() {
    json renames = json::array();
    for (const char* current : kSampleNames) {
        for (const char* remembered : kSampleNames) {
            for (const LabelPair& labels : kLabelPairs) {
                renames.push_back(json::array({current, remembered, labels.model, labels.lens}));
            }
        }
    }
    return renames;
}

json GradientSamples() {
    std::vector<double> positions;
    for (int k = kFirstGradientStep; k <= kLastGradientStep; ++k) {
        positions.push_back(static_cast<double>(k) * kGradientStep);
    }
    return SampleLumaGradientsJson(positions);
}

json LumaRanges() {
    json ranges = json::array();
    for (const double peak : kRangePeaks) {
        for (const double minimum : kRangeMinimums) {
            for (const double maximum : kRangeMaximums) {
                for (const bool auto_range : {false, true}) {
                    ranges.push_back({{"in", json::array({peak, minimum, maximum, auto_range})},
                                      {"out", LumaRangeJson(peak, minimum, maximum, auto_range)}});
                }
            }
        }
    }
    return ranges;
}

json SoloMasks() {
    json solo = json::array();
    for (int n = 0; n <= kLongestSoloList; ++n) {
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            json flags = json::array();
            for (int k = 0; k < n; ++k) flags.push_back(((mask >> k) & 1u) != 0);
            json muted = ReconcileSoloOnScratchObjects(flags);
            solo.push_back({{"solo", std::move(flags)}, {"muted", std::move(muted)}});
        }
    }
    return solo;
}

json GroupNames() {
    json groups = json::array();
    for (const json& taken : TakenGroupLists()) {
        for (const char* wanted : kWantedGroupNames) {
            groups.push_back({{"taken", taken},
                              {"wanted", wanted},
                              {"name", UniqueGroupNameInScratchDocument(taken, wanted)}});
        }
    }
    return groups;
}

// The parts of the answer that pure functions compute from this file's samples alone (no catalogue, document,
// setting or locale reaches them): computed once per process, copied into every answer.
struct FixedParts {
    json pg;
    json am;
    json lux;
    json lux_text;
    json ranges;
};

FixedParts ComputeFixedParts() {
    FixedParts parts;
    json grid = SampleGridJson();
    GeneratorLotL8(parts.pg, "GridPg", grid, nullptr);
    json gadget_grid = json::object();
    gadget_grid["trs"] = std::move(grid.at("trs"));
    gadget_grid["spans"] = std::move(grid.at("spans"));
    GadgetL8Function(parts.am, "Grid", gadget_grid);
    parts.lux = json::array();
    parts.lux_text = json::array();
    for (const double value : kSampleIlluminances) {
        parts.lux.push_back(value);
        parts.lux_text.push_back(FormatLuxText(value));
    }
    parts.ranges = LumaRanges();
    return parts;
}

const FixedParts& FixedSweepParts() {
    static const FixedParts parts = ComputeFixedParts();
    return parts;
}

}  // namespace

json LogSpacedTicks(double a, double b, int n) {
    json ticks = json::array();
    if (n < 0) return ticks;
    if (n == 0) {
        ticks.push_back(a);
        return ticks;
    }
    const double r = b / a;
    for (int i = 0; i <= n; ++i) {
        ticks.push_back(std::pow(r, static_cast<double>(i) / static_cast<double>(n)) * a);
    }
    return ticks;
}

json SampleGridJson() {
    return {{"trs", SampleThrowRatios()},
            {"spans", SampleSpans()},
            {"ratios", SampleRatios()},
            {"renames", SampleRenames()}};
}

json DbScan(const json&) {
    // Held for the whole sweep, so that a reload of the cache cannot take the catalogue away from it.
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    if (!database) throw std::runtime_error("no shared database");

    json db;
    GeneratorLotL8(db, "DbScanPg", json::object(), database.get());
    json::object_t answer;
    AddJsonMember(answer, "db", std::move(db));
    const FixedParts& fixed = FixedSweepParts();
    AddJsonMember(answer, "pg", fixed.pg);
    AddJsonMember(answer, "am", fixed.am);
    AddJsonMember(answer, "gradient", GradientSamples());
    AddJsonMember(answer, "lux", fixed.lux);
    AddJsonMember(answer, "lux_text", fixed.lux_text);
    AddJsonMember(answer, "ranges", fixed.ranges);
    AddJsonMember(answer, "solo", SoloMasks());
    AddJsonMember(answer, "groups", GroupNames());
    return json(std::move(answer));
}

}  // namespace cinema::l8_sweep
