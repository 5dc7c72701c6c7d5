// Side-by-side runs of ours and a reference: every benchmark runs five repetitions, interleaved at random
// with the others of the binary (so that a loaded machine slows both alike), and the ratios of the medians
// are printed at the end, each with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace halyx_bench {

inline constexpr int kRepetitions = 5;

struct Ratio {
    std::string label;
    std::string ours;
    std::string reference;
    double goal;  // the largest ratio that meets the goal; 0 for a ratio shown without one
};

// A goal on the time of one iteration, for figures that have no reference to compare with.
struct TimeGoal {
    std::string label;
    std::string name;
    double seconds;
};

// Keeps the median time (seconds per iteration) of every benchmark, or its single run when it has no
// repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& args = run.run_name.args;
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = seconds;
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                medians_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<Ratio>& ratios) const {
        std::printf("\nratios of the medians (goal in brackets):\n");
        for (const Ratio& r : ratios) {
            const auto n = medians_.find(r.ours);
            const auto d = medians_.find(r.reference);
            if (n == medians_.end() || d == medians_.end() || d->second <= 0) {
                std::printf("  %-52s not measured\n", r.label.c_str());
                continue;
            }
            const double ratio = n->second / d->second;
            if (r.goal <= 0) {
                std::printf("  %-52s %8.3g\n", r.label.c_str(), ratio);
            } else {
                std::printf("  %-52s %8.3g  (<= %.3g) %s\n", r.label.c_str(), ratio, r.goal,
                            ratio <= r.goal ? "met" : "MISSED");
            }
        }
    }

    // Each median against its goal in seconds per iteration.
    void PrintTimeGoals(const std::vector<TimeGoal>& goals) const {
        if (goals.empty()) return;
        std::printf("\nmedians against their goals:\n");
        for (const TimeGoal& g : goals) {
            const auto n = medians_.find(g.name);
            if (n == medians_.end()) {
                std::printf("  %-52s not measured\n", g.label.c_str());
                continue;
            }
            std::printf("  %-52s %8.3g us  (<= %.3g us) %s\n", g.label.c_str(), n->second * 1e6,
                        g.seconds * 1e6, n->second <= g.seconds ? "met" : "MISSED");
        }
    }

private:
    std::map<std::string, double> medians_;
};

// The machine's load averages, printed before the figures of a shared machine.
inline void PrintMachineLoad() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("machine load: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// Runs the benchmarks of the binary with the repetitions interleaved (unless the command line says otherwise)
// and prints the ratios.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const std::vector<TimeGoal>& goals = {}) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random", 0) == 0;
    if (!given) args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(ratios);
    reporter.PrintTimeGoals(goals);
    benchmark::Shutdown();
    return 0;
}

}  // namespace halyx_bench
