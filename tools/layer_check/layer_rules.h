// The include rules of one tree of the repository, as its LAYERS file writes them: the folder its quoted
// includes are written from, the other trees it may include and, for a tree split into rooms, the rooms from
// the bottom up. A room includes only rooms of the layers below its own; rooms of one layer include none of
// each other.
#pragma once

#include <string>
#include <vector>

namespace layer_check {

struct TreeRules {
    std::string tree;                // its folder, relative to the repository root ("source")
    std::string include_root = ".";  // the folder, relative to the tree, that quoted includes start from
    // The other trees its files may include, or folders of them ("common_ketra/tests": only what lies there).
    std::vector<std::string> uses;
    // Bottom first; each layer holds one or more rooms, each a folder relative to the tree ("." its root).
    std::vector<std::vector<std::string>> layers;

    // The index of the room's layer (0 at the bottom), or -1 for a folder that is no room.
    int LayerOf(const std::string& room) const;
    // The room a folder of the tree belongs to: the longest room that is the folder or a folder above it;
    // the root room "." holds only the files at the tree's root. Empty when there is none.
    std::string RoomOf(const std::string& folder) const;
    bool HasRooms() const { return !layers.empty(); }
};

// Reads the text of TREE/LAYERS. A line is blank, a comment ("#" to the end of a line), or one of:
//   include FOLDER   the include root (default ".")
//   uses TREE...     other trees the tree may include, or folders of them (may repeat)
//   rooms            every later line is one layer of rooms, separated by blanks, the lowest first
// Faults are appended to `errors` as "ORIGIN:LINE: text" (an unknown word, a room named twice, a folder
// that leaves the tree).
TreeRules ParseTreeRules(const std::string& tree, const std::string& text, const std::string& origin,
                         std::vector<std::string>& errors);

}  // namespace layer_check
