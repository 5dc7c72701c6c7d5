// The project's layering check:
//   halyx-layer-check REPOSITORY TREE...
// judges the quoted includes of the trees' source files by their LAYERS files, prints each finding on the
// error output and answers 1 when there is one, 0 when there is none (2 for a wrong command line).
#include <iostream>
#include <string>
#include <vector>

#include "layer_check.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " REPOSITORY TREE...\n";
        return 2;
    }
    const std::vector<std::string> trees(argv + 2, argv + argc);
    const layer_check::CheckReport report = layer_check::CheckRepository(argv[1], trees);
    for (const std::string& finding : report.findings) std::cerr << finding << "\n";
    std::cout << "layer check: " << report.files << " files, " << report.includes << " includes, "
              << report.findings.size() << (report.findings.size() == 1 ? " finding\n" : " findings\n");
    return report.findings.empty() ? 0 : 1;
}
