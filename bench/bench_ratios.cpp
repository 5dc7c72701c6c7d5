/*
 * Runs the registered benchmarks through a reporter that prints results as usual and keeps one
 * time, and an item rate where there is one, per benchmark name. RunBenchmarksWithRatios fills in
 * default flags, hands control to the library, then asks the reporter for its tables. These depend
 * on the run having finished, since twins are found by comparing the stored names segment by
 * segment.
 */
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace halyx_bench {

namespace {

struct Figure {
    double seconds = 0.0;           // median real time per iteration
    double items_per_second = 0.0;  // 0 when the benchmark counts no items
};

// Starts with one empty segment, so "a//b" gives three segments and an empty name gives one;
// joining them with '/' restores the name.
std::vector<std::string> Segments(const std::string& name) {
    std::vector<std::string> out(1);
    for (const char c : name) {
        if (c == '/') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The segments joined by '/', segment `star` shown as '*'.
std::string JoinWithStar(const std::vector<std::string>& segments, std::size_t star) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += '/';
        if (i == star) {
            out += '*';
        } else {
            out += segments[i];
        }
    }
    return out;
}

std::string Time(double seconds) {
    char text[32];
    // Three significant digits in the largest unit that fits: 0.00025 s becomes "250 us".
    // Milliseconds are the top unit, so 2.5 s reads "2.5e+03 ms".
    if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    } else if (seconds >= 1e-6) {
        std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.3g ns", seconds * 1e9);
    }
    return text;
}

// Shows every run as usual and keeps the medians (or the single runs when not repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // With repetitions only the median counts; otherwise each repetition would overwrite
            // the figure stored under the same name.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            Figure f;
            // The adjusted time is in the run's own unit, so 2.5 ms is divided by 1000 to give
            // 0.0025 s. Twins reported in different units stay comparable.
            f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto it = run.counters.find("items_per_second"); it != run.counters.end())
                f.items_per_second = it->second.value;
            std::string name = run.run_name.str();
            // Drops the 10-character suffix, so a benchmark timed by real time still pairs with a
            // twin that lacks it.
            if (name.ends_with("/real_time")) name.resize(name.size() - 10);
            figures_[name] = f;
        }
    }

    void PrintRatios() const {
        // The name with its variant (or thread) segment replaced -> (variant, full name).
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> pairs, scaling;
        for (const auto& entry : figures_) {
            const std::string& name = entry.first;
            const std::vector<std::string> s = Segments(name);
            for (std::size_t i = 0; i < s.size(); ++i) {
                const std::string& part = s[i];
                const bool variant = part == "reference" || part.rfind("ours", 0) == 0;
                // "_threads" has 8 characters, so the size test asks for something in front of it.
                const bool threads = part == "one_core" || (part.size() > 8 && part.ends_with("_threads"));
                if (variant || threads)
                    (variant ? pairs : scaling)[JoinWithStar(s, i)].emplace_back(part, name);
            }
        }
        std::printf("\nRatios of medians (reference time over ours; above 1: ours is faster)\n");
        for (const auto& [key, names] : pairs) {
            for (const auto& [variant, reference] : names) {
                if (variant != "reference") continue;
                const Figure& r = figures_.at(reference);
                for (const auto& [other, name] : names) {
                    if (other == "reference") continue;
                    const Figure& o = figures_.at(name);
                    // A reference of 3 ms against 1.5 ms prints 2.00x.
                    std::printf("  %-58s reference %9s  ours %9s  %7.2fx\n", name.c_str(),
                                Time(r.seconds).c_str(), Time(o.seconds).c_str(), r.seconds / o.seconds);
                }
            }
        }
        bool header = false;
        for (const auto& [key, names] : scaling) {
            for (const auto& [variant, one] : names) {
                // Twins without an item rate are left out, which also keeps the division below
                // from having a zero divisor.
                if (variant != "one_core" || figures_.at(one).items_per_second <= 0.0) continue;
                for (const auto& [other, name] : names) {
                    if (other == "one_core" || figures_.at(name).items_per_second <= 0.0) continue;
                    if (!header) std::printf("\nScaling (items per second over the one-core twin)\n");
                    header = true;
                    std::printf("  %-58s %7.2fx\n", name.c_str(),
                                figures_.at(name).items_per_second / figures_.at(one).items_per_second);
                }
            }
        }
    }

private:
    std::map<std::string, Figure> figures_;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    // A substring match, so any argument that mentions the flag turns off both defaults below.
    for (int i = 1; i < argc; ++i) repetitions = repetitions || std::strstr(argv[i], "benchmark_repetitions");
    static char five[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!repetitions) {
        args.push_back(five);
        args.push_back(aggregates);
    }
    // Counted before the closing null is added, as argc leaves out the null that ends argv.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Initialize has already removed the flags it knows and lowered count, so a leftover argument
    // ends the program with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace halyx_bench
