/*
 * Turns the text of a LAYERS file into TreeRules and answers which room and layer a folder belongs
 * to. ParseTreeRules cuts lines with Words and brings room names into one spelling with
 * CleanFolder, so LayerOf can compare plain strings and RoomOf can climb from folder to folder by
 * asking it. A faulty line adds an error and parsing goes on, so one pass reports the faults of
 * the whole text.
 */
#include "layer_rules.h"

#include <set>
#include <sstream>

namespace layer_check {

namespace {

std::vector<std::string> Words(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A folder relative to the tree, without "./" and trailing slashes; empty when it climbs out or is absolute.
std::string CleanFolder(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') return {};
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(folder);
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") continue;
        // Any ".." is refused, even in "a/../b", which would stay inside the tree.
        // "./projector//object/" becomes "projector/object".
        if (part == "..") return {};
        parts.push_back(part);
    }
    if (parts.empty()) return ".";
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) out += "/" + parts[i];
    return out;
}

}  // namespace

int TreeRules::LayerOf(const std::string& room) const {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (const std::string& r : layers[i]) {
            if (r == room) return static_cast<int>(i);
        }
    }
    return -1;
}

// Drops the last folder until a room matches, so the deepest room wins: "projector/object/mesh" is
// tried first, then "projector/object", then "projector". The climb never falls back to ".", so a
// subfolder needs a room of its own or above it.
std::string TreeRules::RoomOf(const std::string& folder) const {
    if (folder.empty() || folder == ".") return LayerOf(".") >= 0 ? "." : "";
    for (std::string candidate = folder;;) {
        if (LayerOf(candidate) >= 0) return candidate;
        const std::size_t slash = candidate.rfind('/');
        if (slash == std::string::npos) return {};
        candidate.erase(slash);
    }
}

TreeRules ParseTreeRules(const std::string& tree, const std::string& text, const std::string& origin,
                         std::vector<std::string>& errors) {
    TreeRules rules;
    rules.tree = tree;
    std::set<std::string> rooms;
    bool in_rooms = false;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string where = origin + ":" + std::to_string(number) + ": ";
        // Nothing leaves this state: after "rooms", a line starting with "uses" or "include" is
        // read as room names.
        if (in_rooms) {
            std::vector<std::string> layer;
            for (const std::string& word : words) {
                const std::string room = CleanFolder(word);
                if (room.empty()) {
                    errors.push_back(where + "the room " + word + " is no folder of " + tree);
                } else if (!rooms.insert(room).second) {
                    // The set spans all layers, so a repeated room keeps the layer of its first
                    // mention.
                    errors.push_back(where + "the room " + room + " is named twice");
                } else {
                    layer.push_back(room);
                }
            }
            // A line whose rooms were all refused adds no layer, so layer numbers count accepted
            // lines, not lines of the text.
            if (!layer.empty()) rules.layers.push_back(layer);
        } else if (words[0] == "include" && words.size() == 2) {
            // A later "include" line replaces an earlier one, whereas "uses" lines add up.
            rules.include_root = CleanFolder(words[1]);
            if (rules.include_root.empty())
                errors.push_back(where + "the include root " + words[1] + " is no folder of " + tree);
        } else if (words[0] == "uses" && words.size() >= 2) {
            rules.uses.insert(rules.uses.end(), words.begin() + 1, words.end());
        } else if (words[0] == "rooms" && words.size() == 1) {
            in_rooms = true;
        } else {
            // Also reached by a known word with the wrong number of words, such as "include"
            // without a folder.
            errors.push_back(where + "expected \"include FOLDER\", \"uses TREE...\" or \"rooms\", not \"" +
                             words[0] + "\"");
        }
    }
    return rules;
}

}  // namespace layer_check
