// The projector manager's list rebuilt from a document of 200 catalogue projectors in four groups (a toggle
// sweep rebuilds it at every row it passes), beside the floor of any rebuild: listing that document's
// projectors and reading their row states. The areas are left unsized, so their redraws are only requested,
// as the host queues them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "plugin_start.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "ratio_reporter.h"
#include "ui/manager/manager_dialog.h"

namespace {

using namespace cinema;

constexpr int kProjectors = 200;

BaseDocument* FacadeDocument() {
    static BaseDocument* document = [] {
        halyx_bench::StartPlugin();
        BaseDocument* doc = BaseDocument::Alloc();
        SetActiveDocument(doc);
        for (int i = kProjectors - 1; i >= 0; --i) {
            BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
            op->SetName(String("Facade " + std::to_string(i + 1)));
            BaseContainer& bc = *op->GetDataInstance();
            bc.SetInt32(kProjectorKind, 0);
            bc.SetInt32(kProjectorBrand, 2);
            bc.SetInt32(kProjectorModel, 13);
            bc.SetInt32(kProjectorLens, 111);
            doc->InsertObject(op, nullptr);
            SetProjectorGroupName(op, "Group " + std::to_string(i % 4 + 1));
            if (i % 7 == 0) SetProjectorRowFlag(op, kRowLock, true);
            if (i % 3 == 0) SetProjectorRowFlag(op, kRowLamp, false);
        }
        return doc;
    }();
    return document;
}

void BM_ManagerRebuild(benchmark::State& state) {
    BaseDocument* doc = FacadeDocument();
    SetActiveDocument(doc);
    ProjectorManagerDialog dialog;
    dialog.Rebuild();
    if (dialog.rows.size() != kProjectors + 4) state.SkipWithError("unexpected rows");
    for (auto _ : state) {
        dialog.Rebuild();
        benchmark::DoNotOptimize(dialog.rows.data());
    }
}
BENCHMARK(BM_ManagerRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_ListAndReadRowStates(benchmark::State& state) {
    BaseDocument* doc = FacadeDocument();
    for (auto _ : state) {
        std::vector<ProjectorRowState> states;
        for (const BaseObject* p : ListDocumentProjectors(doc)) states.push_back(ReadProjectorRowState(p));
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_ListAndReadRowStates)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Manager rebuild / listing and reading the row states", "BM_ManagerRebuild",
          "BM_ListAndReadRowStates", 0.0}},
        {{"Manager rebuild, 200 projectors in four groups", "BM_ManagerRebuild", 2e-3}});
}
