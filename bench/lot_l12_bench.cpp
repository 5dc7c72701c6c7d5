// Lot "L12" "DbScan" over the sample catalogue (the sweep composed as one JSON object) against the same
// generator-side and info-sheet gadget calls made directly for every model, their answers dropped. Goal: the
// sweep at most 1.3 times the direct calls. Beside them, without a goal, a copy of the finished sweep made
// and freed: what the JSON values of its answer cost alone. The machine's load is printed first.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "database_access.h"
#include "function_catalogue/generator_lot_l12.h"
#include "function_catalogue/lot_l12.h"
#include "math/frame_choice.h"
#include "plugin_start.h"
#include "ratio_reporter.h"
#include "ui/gui/am_gadgets.h"

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

// Times one whole sweep per iteration and sets it against a hand-written walk of the catalogue,
// which sends every model through the picks and sheets made by the small helpers. The three
// benchmarks each start the plugin first and only then reach the catalogue or the sweep. Their
// function names are the link to the ratio table in main, so a renamed benchmark needs its new
// name there too. A change in what the sweep asks for has to be mirrored in the direct walk, or
// the ratio compares unequal work.
void BM_DbScanLot(benchmark::State& state) {
    halyx_bench::StartPlugin();
    const std::shared_ptr<ProjectorDatabase> shared = cinema::AcquireProjectorDatabase();
    if (!shared || shared->Projectors().empty()) {
        state.SkipWithError("the sample catalogue does not load");
        return;
    }
    const std::size_t models = shared->Projectors().size();
    for (auto _ : state) {
        const json sweep = cinema::ParityLotL12("DbScan", json::object());
        // A sweep that came back short would look fast, so the model count is checked on each pass
        // against the one taken before timing.
        if (sweep.at("models").size() != models) {
            state.SkipWithError(("the sweep lists " + std::to_string(sweep.at("models").size()) +
                                 " models of the catalogue's " + std::to_string(models))
                                    .c_str());
            // SkipWithError does not leave a range-based benchmark loop by itself, so the break is
            // needed.
            break;
        }
        benchmark::DoNotOptimize(sweep.size());
    }
}
BENCHMARK(BM_DbScanLot)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

// What the JSON values of the sweep cost alone: a copy of one finished sweep made and freed, nothing
// computed.
void BM_CopyOfTheSweep(benchmark::State& state) {
    halyx_bench::StartPlugin();
    // Composed once before the loop, so that only copying and freeing are timed.
    const json sweep = cinema::ParityLotL12("DbScan", json::object());
    for (auto _ : state) {
        json copy = sweep;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyOfTheSweep)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

json Gadget(const char* name, const json& input, const ProjectorDatabase& db) {
    json output;
    // Should the call hand back a reference to output, the move lets the returned value take over
    // its contents; a deep copy here would be charged to the direct side.
    return std::move(cinema::GadgetInfoSheetModel(output, name, input, &db));
}

// Makes the three calls behind one sheet. The frame goes to InfoSheet as the raw reference, but to
// SpecCard as a choice worked out from it.
void DirectSheet(const ProjectorDatabase& db, std::int32_t p, std::int32_t lens, bool quad,
                 std::int32_t frame) {
    benchmark::DoNotOptimize(cinema::GeneratorLotL12(
        "InfoTab", {{"id_projector", p}, {"id_lens", lens}, {"quad_pixel", quad}}, &db));
    benchmark::DoNotOptimize(Gadget("InfoSheet",
                                    {{"id_projector", p},
                                     {"id_lens", lens},
                                     {"frame_ref", frame},
                                     {"loss_shown", true},
                                     {"live_tr", 1.5},
                                     {"quad_pixel", quad}},
                                    db));
    // The test for -1 must come first, since -1 is also below 1: -1 gives 1, while 0 or -5 gives
    // 0. From 1 up the number is an accessory id and is mapped to its choice.
    const std::int32_t choice =
        frame == -1 ? 1 : (frame < 1 ? 0 : common_ketra::FrameChoiceFromAccessoryId(frame));
    benchmark::DoNotOptimize(
        cinema::GeneratorLotL12("SpecCard", {{"id_projector", p}, {"frame", choice}}, &db));
}

void DirectPick(const ProjectorDatabase& db, std::int32_t p, std::int32_t lens) {
    benchmark::DoNotOptimize(
        cinema::GeneratorLotL12("Pick", {{"id_projector", p}, {"current_lens_id", lens}}, &db));
}

void BM_DirectCalls(benchmark::State& state) {
    halyx_bench::StartPlugin();
    for (auto _ : state) {
        // Acquired anew inside the timed loop; the shared pointer keeps the catalogue alive while
        // the pass holds references into it.
        const std::shared_ptr<ProjectorDatabase> shared = cinema::AcquireProjectorDatabase();
        if (!shared) {
            state.SkipWithError("the sample catalogue does not load");
            break;
        }
        const ProjectorDatabase& db = *shared;
        benchmark::DoNotOptimize(cinema::GeneratorLotL12("Brands", json::object(), &db));
        for (const common_ketra::ProjectorRecord& record : db.Projectors()) {
            const std::int32_t p = record.IdProjector;
            benchmark::DoNotOptimize(cinema::GeneratorLotL12("PublishedLumens",
                                                             {{"lumens_normal_iso", record.LumensNormalISO},
                                                              {"lumens_normal_ansi", record.LumensNormalANSI},
                                                              {"lumens_eco_iso", record.LumensEcoISO},
                                                              {"lumens_eco_ansi", record.LumensEcoANSI}},
                                                             nullptr));
            for (const std::string* text : {&record.IdChipTechnology, &record.IdLampType}) {
                benchmark::DoNotOptimize(Gadget("ParseId", {{"text", *text}}, db));
                benchmark::DoNotOptimize(cinema::GeneratorLotL12("SpecParseId", {{"text", *text}}, &db));
            }
            std::int32_t default_lens = 0;
            double default_ratio = 0.0;
            db.DefaultLensAndRatio(p, default_lens, default_ratio);
            const auto lenses = db.LensesOfProjector(p);
            for (const common_ketra::LensRecord* lens : lenses) {
                const common_ketra::RelationRecord* relation = db.FindRelation(p, lens->IdLens);
                // A listed lens without a relation has no commercial ratios to read, so it is
                // passed over.
                if (relation == nullptr) continue;
                benchmark::DoNotOptimize(
                    cinema::GeneratorLotL12("CommercialWindow",
                                            {{"commercial_ratio_min", relation->CommercialRatioMin},
                                             {"commercial_ratio_max", relation->CommercialRatioMax}},
                                            &db));
            }
            DirectPick(db, p, 0);
            for (const common_ketra::LensRecord* lens : lenses) DirectPick(db, p, lens->IdLens);
            // Looks for the first catalogue lens that has no relation to this model and picks with
            // that one alone. With lenses 3, 5 and 8 and relations to 3 and 5, only 8 is picked.
            // The break also ends the search when that lens has an id below 1, and then no such
            // pick is made.
            for (const common_ketra::LensRecord& lens : db.Lenses()) {
                if (db.FindRelation(p, lens.IdLens) != nullptr) continue;
                if (lens.IdLens >= 1) DirectPick(db, p, lens.IdLens);
                break;
            }
            // A model with three lenses and two accessories gets 1 + 3 + 1 + 2 = 7 sheets, which
            // is 21 calls.
            DirectSheet(db, p, 0, false, 0);
            for (const common_ketra::LensRecord* lens : lenses) DirectSheet(db, p, lens->IdLens, true, 0);
            // front() on an empty list is undefined, so a model without lenses uses lens 0 for its
            // frame sheets.
            const std::int32_t first = lenses.empty() ? 0 : lenses.front()->IdLens;
            DirectSheet(db, p, first, false, -1);
            for (const auto* row : db.ProjectorAccessories(p))
                DirectSheet(db, p, first, false, row->IdAccessory);
        }
        // Made once per pass with a fixed id instead of one read from a record, so these calls run
        // even if the catalogue lists no models.
        DirectSheet(db, 999999, 0, false, 0);
        DirectPick(db, 999999, 0);
    }
}
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"DbScan through L12 / the same calls made directly", "BM_DbScanLot", "BM_DirectCalls", 1.3},
         {"a copy of the sweep's answer / the same calls made directly", "BM_CopyOfTheSweep",
          "BM_DirectCalls", 0.0}});
}
