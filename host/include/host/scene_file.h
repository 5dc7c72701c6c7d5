// The host's scene file: a document as JSON text, written by hand or saved by the host.
//
// {"format": "halyx.scene", "version": 1, "document": {"data": [...]}, "hooks": [...], "render": {...},
//  "materials": [...], "objects": [...], "view": {"camera": "objects[3]"}}
//
// Every node is made by its type, so that its plugin data initialises it with its defaults, and the file's
// entries are then set over them: a file names only what differs. Entries are {"id": N, KIND: value} with
// KIND one of "int32", "int64", "real", "bool", "vector", "matrix", "string", "filename", "container",
// "custom". README.md describes the whole format. A file that does not read fails as a whole, with the path
// of the element that did not read (for example "objects[0].children[2].data[1]"): nodes of a type the host
// does not know for their kind, entries of another kind than the node's default or description gives them,
// and files beyond the bounds below are refused too.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/document.h"
#include "host/string.h"

namespace cinema {

inline constexpr std::string_view kSceneFileFormat = "halyx.scene";
inline constexpr Int32 kSceneFileVersion = 1;
// What a scene file may hold, so that any file that loads does so within a fixed memory budget; a document
// that would pass a bound when written is not saved, so every saved scene loads again.
// Larger files are refused; so is a document whose text would be larger.
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t(256) << 20;
// Arrays and objects nest at most this deep (the whole text counting as the first level).
inline constexpr int kMaxSceneJsonDepth = 256;
// One text (a name, a text or file name entry, a link, a member name) holds at most this many bytes.
inline constexpr std::size_t kMaxSceneTextBytes = std::size_t(64) << 10;
// All texts together.
inline constexpr std::size_t kMaxSceneStringBytes = std::size_t(64) << 20;
// Values in all (numbers, texts, booleans, nulls, lists and objects): points, polygons and entries included.
inline constexpr std::size_t kMaxSceneValues = std::size_t(16) << 20;
// Objects, tags, materials, shaders and video posts in all.
inline constexpr std::size_t kMaxSceneNodes = std::size_t(1) << 17;
// Entries of one container.
inline constexpr std::size_t kMaxSceneContainerEntries = std::size_t(1) << 14;
// Entries of every node's containers in all, the defaults their plugins give them included (a "Custom
// Projector" starts with about 120).
inline constexpr std::size_t kMaxSceneEntries = std::size_t(4) << 20;
// The entry bound in force: kMaxSceneEntries, or the smaller one a test sets (0 puts kMaxSceneEntries back).
std::size_t SceneEntryLimit();
void SetSceneEntryLimitForTesting(std::size_t limit);

// A new document from scene text; null with the reason in `error` when the text does not read.
std::unique_ptr<BaseDocument> ReadSceneText(std::string_view text, String* error = nullptr);
// The document as scene text; false with the reason in `error` when a node's data cannot be written.
bool WriteSceneText(const BaseDocument& document, std::string& text, String* error = nullptr);
// The scene-file form of one object (name, type, matrix, data, node data, tags and children) as indented
// text, to read or compare when a test fails; a line naming the fault when it cannot be written.
std::string DumpObject(const BaseObject& object);

}  // namespace cinema
