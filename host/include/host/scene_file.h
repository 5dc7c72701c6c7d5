// The host's scene file: a document as JSON text, written by hand or saved by the host.
//
// {"format": "halyx.scene", "version": 1, "document": {"data": [...]}, "hooks": [...], "render": {...},
//  "materials": [...], "objects": [...]}
//
// Every node is made by its type, so that its plugin data initialises it with its defaults, and the file's
// entries are then set over them: a file names only what differs. Entries are {"id": N, KIND: value} with
// KIND one of "int32", "int64", "real", "bool", "vector", "matrix", "string", "filename", "container",
// "custom". README.md describes the whole format. A file that does not read fails as a whole, with the path
// of the element that did not read (for example "objects[0].children[2].data[1]").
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
// Larger files are refused; so is a document whose text would be larger.
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t(256) << 20;
// Arrays and objects nest at most this deep (the whole text counting as the first level).
inline constexpr int kMaxSceneJsonDepth = 256;

// A new document from scene text; null with the reason in `error` when the text does not read.
std::unique_ptr<BaseDocument> ReadSceneText(std::string_view text, String* error = nullptr);
// The document as scene text; false with the reason in `error` when a node's data cannot be written.
bool WriteSceneText(const BaseDocument& document, std::string& text, String* error = nullptr);
// The scene-file form of one object (name, type, matrix, data, node data, tags and children) as indented
// text, to read or compare when a test fails; a line naming the fault when it cannot be written.
std::string DumpObject(const BaseObject& object);

}  // namespace cinema
