/*
 * Hands the whole command line, program name included, to the parser and returns RunHost's result
 * as exit code.
 */
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const halyx_host::HostOptions options = halyx_host::ParseHostArguments(args, HALYX_DEFAULT_PLUGIN_ROOT);
    return halyx_host::RunHost(options);
}
