// Opening a file with the application the system associates with it.
#pragma once

#include <string>
#include <vector>

#include "host/string.h"

namespace cinema {

// Opens the file with the system's application. Every opened file is recorded with its absolute path.
// Headless (the default) nothing more happens; with HALYX_OPEN_FILES=1 in the environment and xdg-open on the
// PATH, xdg-open is started with the path as its one argument (no shell reads it) and not waited for. False,
// and nothing recorded, for a file that does not exist, or when xdg-open cannot be started.
bool GeExecuteFile(const Filename& file);

// The absolute paths of the files opened, in order (tests).
std::vector<std::string> ExecutedFiles();
void ClearExecutedFiles();

}  // namespace cinema
