// The project's layering check: every quoted include ("#include "..."") of the source files of the named
// trees is resolved to a file of the repository and judged by the LAYERS files of the trees. A tree includes
// only itself and the trees it uses; inside a tree with rooms, a room includes only the rooms of lower
// layers. Each finding names the two files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace layer_check {

struct CheckReport {
    std::vector<std::string> findings;  // one line each, in file order
    std::size_t files = 0;              // source files read
    std::size_t includes = 0;           // quoted includes that name a file of the trees
};

// The quoted includes of a source text, with their line numbers (1-based), in order: the lines whose first
// word is "#include" (or "# include") followed by a quoted path. Angle includes are not read.
struct QuotedInclude {
    int line = 0;
    std::string path;
};
std::vector<QuotedInclude> ReadQuotedIncludes(const std::string& text);

// Checks the trees (folders relative to the repository) against REPOSITORY/TREE/LAYERS. An include is
// resolved, in this order, against the including file's folder, its own tree's include root, the include
// roots of the trees it uses and then those of the other trees; one that names no file of the trees (a
// system or generated header) is not judged. A tree without a readable LAYERS file is a finding.
CheckReport CheckRepository(const std::filesystem::path& repository, const std::vector<std::string>& trees);

}  // namespace layer_check
