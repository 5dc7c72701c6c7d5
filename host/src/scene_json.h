// The value forms of the scene file (numbers, vectors, matrices, container entries, node data streams), its
// error type with the element path, its depth check and its printer. Private to the host layer.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/container.h"
#include "host/description.h"
#include "host/hyper_file.h"
#include "host/types.h"

namespace cinema::scene {

using Json = nlohmann::ordered_json;

// A fault of the file, at the element path `where` ("objects[0].data[2]"; empty for the whole file).
class SceneError : public std::runtime_error {
public:
    SceneError(std::string where, const std::string& what)
        : std::runtime_error(where.empty() ? what : where + ": " + what), where_(std::move(where)) {}
    const std::string& where() const { return where_; }

private:
    std::string where_;
};

// "a" + ".b", "a" + "[3]".
std::string Member(const std::string& path, std::string_view key);
std::string Item(const std::string& path, std::size_t index);

// Parses the whole text strictly (nothing but white space after the value). An object that gives a key twice
// is refused with a SceneError at the key's path ("objects[2].polygons: the key is given twice (line 14)");
// a syntax error raises the JSON library's parse error, a number too large for a double its out_of_range
// error with the number's path and line appended ("... number overflow parsing '1e400' at objects[0].matrix
// (line 7)").
Json ParseJsonText(std::string_view text);
// A member name as a path shows it: cut after 40 bytes.
std::string ShownKey(const std::string& key);
// The line (from 1) of text[offset].
std::size_t LineOf(std::string_view text, std::size_t offset);

// The text's deepest nesting of arrays and objects is at most `max_depth`; otherwise a SceneError naming the
// line and column where it goes deeper. Strings are skipped; the text need not be valid JSON.
void CheckNestingDepth(std::string_view text, int max_depth);

// Refuses every member of `j` (an object) whose key is not in `keys`.
void CheckKeys(const Json& j, const std::string& path, std::initializer_list<std::string_view> keys);
// The member, or null when absent.
const Json* Find(const Json& j, std::string_view key);

Int32 ReadInt32(const Json& j, const std::string& path);
Int64 ReadInt64(const Json& j, const std::string& path);
// A number, or one of the texts "nan", "inf", "-inf".
Float ReadReal(const Json& j, const std::string& path);
bool ReadBool(const Json& j, const std::string& path);
std::string ReadText(const Json& j, const std::string& path);
Vector ReadVector(const Json& j, const std::string& path);
// {"off", "v1", "v2", "v3"}; a missing member keeps the identity's.
Matrix ReadMatrix(const Json& j, const std::string& path);

// Non-finite numbers as "nan", "inf", "-inf".
Json WriteReal(Float v);
Json WriteVector(const Vector& v);
Json WriteMatrix(const Matrix& m);

// A stream's values: [{"int32": 1}, {"real": 2.5}, {"bool": true}, {"vector": [...]}, ...].
std::vector<HyperValue> ReadHyperValues(const Json& j, const std::string& path);
Json WriteHyperValues(const std::vector<HyperValue>& values);

// Container entries: each entry read is set over what `container` holds, in the kind the entry of the same
// id has in `reference` (the container itself when null), else in the kind `described` gives the id; another
// kind is refused. At most kMaxSceneContainerEntries entries.
void ReadEntries(const Json& j, const std::string& path, BaseContainer& container, int depth,
                 const BaseContainer* reference = nullptr,
                 const std::vector<DescParameter>* described = nullptr);
// False entries cannot be written: a SceneError names them.
Json WriteEntries(const BaseContainer& container, const std::string& path, int depth);

// Indented text; an array or object that fits on one line of at most 100 characters stays on one line.
std::string Print(const Json& j);

}  // namespace cinema::scene
