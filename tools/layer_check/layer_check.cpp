/*
 * Judges the quoted includes of the named trees by the rules in their LAYERS files.
 * CheckRepository builds a Checker, whose constructor loads the rules and then lists the source
 * files; Run reads each listed file and passes its includes through Resolve. The listing of all
 * trees has to be complete before the first file is checked, because an include counts as resolved
 * only if its path is in `files_`. Findings gather in `report_` from loading onwards, while
 * `edges_` collects includes between rooms until ReportMutualRooms pairs them at the end.
 */
#include "layer_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "layer_rules.h"

namespace layer_check {

namespace {

namespace fs = std::filesystem;

// Matched exactly, case included, so a file ending in ".H" is not listed.
const std::set<std::string> kSourceExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};

// An unreadable file gives nullopt and an empty one an empty string, so callers can report the
// first and accept the second.
std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A path relative to the repository in '/' form, or empty when it leaves the repository.
std::string Normal(const fs::path& relative) {
    // Works on the text alone, without following links: "source/projector/../lens/a.h" becomes
    // "source/lens/a.h", while "source/../../a.h" becomes "../a.h" and is refused. One spelling
    // per file is what lets these paths serve as map keys.
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || normal.is_absolute() || *normal.begin() == "..") return {};
    return normal.generic_string();
}

// "source/a.cpp" gives "source"; a path without a slash gives ".", the name the rules use for the
// root room.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The path below the tree's folder ("projector/object" of "source/projector/object").
std::string BelowTree(const std::string& path, const std::string& tree) {
    if (path == tree) return ".";
    // Needs a path that lies under the tree. The extra 1 skips the slash: for the tree "source"
    // the result starts at index 7.
    return path.substr(tree.size() + 1);
}

struct Tree {
    TreeRules rules;
    std::string origin;  // "source/LAYERS"
};

class Checker {
public:
    Checker(const fs::path& repository, const std::vector<std::string>& trees) : repository_(repository) {
        for (const std::string& name : trees) LoadTree(name);
        for (std::size_t t = 0; t < trees_.size(); ++t) ListFiles(t);
    }

    // Files are visited in path order, since `files_` is a sorted map, which keeps the findings in
    // a stable order. The report is moved out, so a Checker is good for one run.
    CheckReport Run() {
        for (const auto& [file, tree] : files_) CheckFile(file, tree);
        ReportMutualRooms();
        report_.files = files_.size();
        return std::move(report_);
    }

private:
    void LoadTree(const std::string& name) {
        Tree tree;
        const std::string tree_name = Normal(name);
        tree.origin = tree_name + "/LAYERS";
        const std::optional<std::string> text = ReadText(repository_ / tree.origin);
        if (!text) {
            report_.findings.push_back(tree.origin + ": cannot be read");
            // The tree is kept with default rules: its files are still listed and checked, but it
            // has no rooms and uses no other tree.
            tree.rules.tree = tree_name;
        } else {
            tree.rules = ParseTreeRules(tree_name, *text, tree.origin, report_.findings);
        }
        trees_.push_back(std::move(tree));
    }

    void ListFiles(std::size_t t) {
        const std::string& name = trees_[t].rules.tree;
        std::error_code error;
        fs::recursive_directory_iterator it(repository_ / name, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file(error) || !kSourceExtensions.count(it->path().extension().string()))
                continue;
            // emplace keeps an existing entry, so where named trees overlap, a file belongs to the
            // tree named first.
            files_.emplace(Normal(it->path().lexically_relative(repository_)), t);
        }
        if (error) report_.findings.push_back(name + ": cannot be listed: " + error.message());
    }

    // Collects candidate paths in order of preference and returns the first that is a listed file.
    // With the default include root, "lens/b.h" in "source/projector/a.cpp" is tried as
    // "source/projector/lens/b.h", then as "source/lens/b.h".
    std::optional<std::string> Resolve(const std::string& file, std::size_t tree,
                                       const std::string& include) {
        std::vector<std::string> candidates = {FolderOf(file) + "/" + include};
        auto from_tree = [&](const TreeRules& rules) {
            candidates.push_back(rules.tree + "/" + rules.include_root + "/" + include);
        };
        from_tree(trees_[tree].rules);
        for (const std::string& used : trees_[tree].rules.uses) {
            for (const Tree& other : trees_) {
                // An entry for a folder, such as "common_ketra/tests", equals no tree named
                // "common_ketra", so that tree's include root is reached only by the loop below.
                if (other.rules.tree == used) from_tree(other.rules);
            }
        }
        // Trees outside the rules are tried as well, so that a forbidden include is found and
        // reported instead of passing as unresolved. Trees tried before come up again without
        // changing the result.
        for (const Tree& other : trees_) from_tree(other.rules);
        for (const std::string& candidate : candidates) {
            const std::string path = Normal(candidate);
            if (!path.empty() && files_.count(path)) return path;
        }
        return std::nullopt;
    }

    std::string RoomName(const TreeRules& rules, const std::string& room) const {
        return room == "." ? rules.tree : rules.tree + "/" + room;
    }

    void CheckFile(const std::string& file, std::size_t tree) {
        const std::optional<std::string> text = ReadText(repository_ / file);
        if (!text) {
            report_.findings.push_back(file + ": cannot be read");
            return;
        }
        const TreeRules& rules = trees_[tree].rules;
        // Empty both for a tree without rooms and for a file outside all rooms. Either way the
        // room checks below are skipped, but includes of other trees are still judged.
        const std::string room = rules.HasRooms() ? rules.RoomOf(FolderOf(BelowTree(file, rules.tree))) : "";
        if (rules.HasRooms() && room.empty()) {
            report_.findings.push_back(file + " is in no room of " + trees_[tree].origin);
        }
        for (const QuotedInclude& include : ReadQuotedIncludes(*text)) {
            const std::optional<std::string> target = Resolve(file, tree, include.path);
            if (!target) continue;
            ++report_.includes;
            const std::size_t target_tree = files_.at(*target);
            const std::string where = file + ":" + std::to_string(include.line) + " includes " + *target;
            if (target_tree != tree) {
                const std::string& other = trees_[target_tree].rules.tree;
                // An entry allows the whole tree or one folder of it. The added slash keeps
                // "common_ketra/test" from also allowing "common_ketra/tests/a.h".
                const bool used = std::any_of(
                    rules.uses.begin(), rules.uses.end(),
                    [&](const std::string& use) { return use == other || target->starts_with(use + "/"); });
                if (!used) {
                    report_.findings.push_back(where + ": " + rules.tree + " may not include " + other +
                                               " (" + trees_[tree].origin + ")");
                }
                continue;
            }
            if (room.empty()) continue;
            const std::string target_room = rules.RoomOf(FolderOf(BelowTree(*target, rules.tree)));
            // A target outside all rooms is reported when that file is checked itself, so it is
            // not reported again for each include of it.
            if (target_room.empty() || target_room == room) continue;
            const int layer = rules.LayerOf(room);
            const int target_layer = rules.LayerOf(target_room);
            const std::string from = RoomName(rules, room);
            const std::string to = RoomName(rules, target_room);
            // Recorded before the layers are compared, so permitted includes count too: a mutual
            // pair usually has one permitted direction. Later includes between the same two rooms
            // leave the first example in place.
            edges_.emplace(std::make_pair(from, to), std::make_pair(file, *target));
            if (target_layer == layer) {
                // Layers are indexed from 0 but printed from 1, the lowest being layer 1.
                report_.findings.push_back(where + ": rooms " + from + " and " + to + " share layer " +
                                           std::to_string(layer + 1) + " of " + trees_[tree].origin +
                                           " and include none of each other");
            } else if (target_layer > layer) {
                report_.findings.push_back(where + ": room " + from + " (layer " + std::to_string(layer + 1) +
                                           " of " + trees_[tree].origin + ") may not include " + to +
                                           ", which stands above it (layer " +
                                           std::to_string(target_layer + 1) + ")");
            }
        }
    }

    void ReportMutualRooms() {
        for (const auto& [rooms, files] : edges_) {
            // A mutual pair is stored under both orders; taking only the one whose first name
            // sorts lower reports it once.
            if (rooms.first > rooms.second) continue;
            const auto back = edges_.find({rooms.second, rooms.first});
            if (back == edges_.end()) continue;
            report_.findings.push_back("rooms " + rooms.first + " and " + rooms.second +
                                       " include each other: " + files.first + " includes " + files.second +
                                       ", " + back->second.first + " includes " + back->second.second);
        }
    }

    fs::path repository_;
    std::vector<Tree> trees_;
    std::map<std::string, std::size_t> files_;  // repository path -> its tree
    // The first include seen from one room into another: (from room, to room) -> (file, included file).
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> edges_;
    CheckReport report_;
};

}  // namespace

// Works line by line without evaluating conditions, so includes in all branches of an #if are
// returned.
std::vector<QuotedInclude> ReadQuotedIncludes(const std::string& text) {
    std::vector<QuotedInclude> out;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
        i = line.find_first_not_of(" \t", i + 7);
        // Besides angle includes, this drops longer words such as "#include_next", where an
        // underscore follows the seven matched letters.
        if (i == std::string::npos || line[i] != '"') continue;
        const std::size_t end = line.find('"', i + 1);
        if (end == std::string::npos || end == i + 1) continue;
        // For #include "a.h" the quotes are at 9 and 13, so three characters are taken from index
        // 10.
        out.push_back({number, line.substr(i + 1, end - i - 1)});
    }
    return out;
}

CheckReport CheckRepository(const std::filesystem::path& repository, const std::vector<std::string>& trees) {
    return Checker(repository, trees).Run();
}

}  // namespace layer_check
