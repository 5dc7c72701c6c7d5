// The main of a benchmark without ratios: its runs, the machine's load beside them, and exit code 1 when a
// run stopped with an error.
#include "ratio_reporter.h"

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv, {});
}
