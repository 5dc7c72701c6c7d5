/*
 * Turns JSON text into the host's containers, custom data and plain values, and turns them back
 * into JSON that Print lays out. ParseJsonText builds the tree; CheckNestingDepth works on raw
 * text and is not called by it, so a caller that wants the depth limit runs it first. ReadEntries
 * and ReadEntryValue call each other to fill nested containers, and WriteEntries recurses to write
 * them out. Each step passes along the path of the value in hand, such as data[2].container.id, so
 * that a SceneError can name the place. Reading never converts a value to fit: one of the wrong
 * kind or range is refused.
 */
#include "scene_json.h"

#include "scene_limits.h"
#include "scene_links.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

#include "host/hyper_file.h"
#include "host/plugins.h"
#include "host/scene_file.h"

namespace cinema::scene {

namespace {

// Text of up to 60 bytes is shown whole; longer text is cut to 57 bytes plus three dots, so an
// error message never carries a whole document.
std::string Quote(const Json& j) {
    std::string text = j.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// Being noreturn lets the readers below end with a call to this and no return statement after it.
[[noreturn]] void Expected(const std::string& path, std::string_view what, const Json& got) {
    throw SceneError(path, std::string(what) + " expected, got " + Quote(got));
}

// The disk level registered with a plugin of the kind, 0 when it is not registered.
Int32 RegisteredLevel(PluginKind kind, Int32 id) {
    const auto plugin = PluginRegistry::Instance().Find(kind, id);
    return plugin ? plugin->version : 0;
}

// Checks the type first, then unpacks the values into a HyperFile that ReadCustomData decodes.
// Only "type" is required.
GeData ReadCustom(const Json& j, const std::string& path) {
    if (!j.is_object()) Expected(path, "{\"type\", \"level\", \"values\"}", j);
    CheckKeys(j, path, {"type", "level", "values"});
    const Json* type = Find(j, "type");
    if (!type) throw SceneError(path, "\"type\" missing");
    const Int32 type_id = ReadInt32(*type, Member(path, "type"));
    if (!FindCustomDataTypeClass(type_id) && !IsStoredHostDataType(type_id)) {
        throw SceneError(Member(path, "type"),
                         "no custom data type " + std::to_string(type_id) + " is registered");
    }
    const Json* level = Find(j, "level");
    const Json* values = Find(j, "values");
    // A missing "values" gives an empty file and a missing "level" gives level 0; whether that is
    // enough is left to ReadCustomData.
    HyperFile file(values ? ReadHyperValues(*values, Member(path, "values")) : std::vector<HyperValue>{},
                   level ? ReadInt32(*level, Member(path, "level")) : 0);
    GeData value;
    if (!ReadCustomData(type_id, file, value)) throw SceneError(path, "the custom data does not read");
    return value;
}

// The counterpart of ReadCustom: it applies the same test to the type and writes the three members
// that ReadCustom accepts.
Json WriteCustom(const CustomData& custom, const GeData& value, const std::string& path) {
    if (!custom.type_class && !IsStoredHostDataType(custom.type_id)) {
        throw SceneError(path, "custom data of type " + std::to_string(custom.type_id) + " cannot be stored");
    }
    HyperFile file;
    // The level goes in before WriteCustomData runs, and "level" below is taken from the file
    // afterwards. A type without a registered plugin gets 0, which is also what ReadCustom assumes
    // when the member is absent.
    file.SetLevel(RegisteredLevel(PluginKind::CustomDataType, custom.type_id));
    if (!WriteCustomData(value, file)) throw SceneError(path, "the custom data cannot be written");
    Json out = Json::object();
    out["type"] = custom.type_id;
    out["level"] = file.GetLevel();
    out["values"] = WriteHyperValues(file.Values());
    return out;
}

// The member name of an entry picks the reader. The kind "bool" is accepted here although
// WriteEntries never writes it. `previous` matters only for containers, where it supplies the
// kinds of the nested entries.
GeData ReadEntryValue(std::string_view kind, const Json& v, const std::string& path, int depth,
                      const GeData* previous) {
    if (kind == "int32") return GeData(ReadInt32(v, path));
    if (kind == "int64") return GeData(ReadInt64(v, path));
    if (kind == "real") return GeData(ReadReal(v, path));
    if (kind == "bool") return GeData(ReadBool(v, path));
    if (kind == "vector") return GeData(ReadVector(v, path));
    if (kind == "matrix") return GeData(ReadMatrix(v, path));
    if (kind == "string") return GeData(String(ReadText(v, path)));
    if (kind == "filename") return GeData(Filename(ReadText(v, path)));
    if (kind == "custom") return ReadCustom(v, path);
    // Only checks that the value is a text; the link is made pending and nothing here looks for
    // its target.
    if (kind == "link") return GeData(BaseLink::Pending(ReadText(v, path)));
    if (kind == "container") {
        if (!v.is_object()) Expected(path, "{\"id\", \"data\"}", v);
        CheckKeys(v, path, {"id", "data"});
        const Json* id = Find(v, "id");
        // The new container starts empty and receives only the entries listed in the JSON.
        // `before` lends it kinds to check against, not values.
        BaseContainer sub(id ? ReadInt32(*id, Member(path, "id")) : 0);
        // The entries of a container that replaces a default one take the kinds of the default's.
        const BaseContainer* before =
            previous && previous->GetType() == DataType::Container ? previous->GetContainer() : nullptr;
        if (const Json* data = Find(v, "data"))
            ReadEntries(*data, Member(path, "data"), sub, depth + 1, before);
        return GeData(sub);
    }
    throw SceneError(path, "unknown kind \"" + std::string(kind) + "\"");
}

// The names carry their article because CheckEntryKind puts them straight into a sentence, "holds
// a real, not an int32".
const char* DataTypeName(DataType type) {
    switch (type) {
        case DataType::Int32:
            return "an int32";
        case DataType::Int64:
            return "an int64";
        case DataType::Float:
            return "a real";
        case DataType::Vector:
            return "a vector";
        case DataType::Matrix:
            return "a matrix";
        case DataType::String:
            return "a string";
        case DataType::Filename:
            return "a filename";
        case DataType::Container:
            return "a container";
        case DataType::Custom:
            return "custom data";
        case DataType::Link:
            return "a link";
        default:
            return "nothing";
    }
}

// The kind a described parameter holds; None for a group or button, which hold no value of their own.
DataType DescribedType(const DescParameter& parameter) {
    // Cycle and Bool parameters are held as Int32, and a Gradient as custom data, so several
    // described kinds share one stored type.
    switch (parameter.kind) {
        case DescKind::Real:
            return DataType::Float;
        case DescKind::Integer:
        case DescKind::Cycle:
        case DescKind::Bool:
            return DataType::Int32;
        case DescKind::Text:
            return DataType::String;
        case DescKind::Filename:
            return DataType::Filename;
        case DescKind::Colour:
        case DescKind::Vector:
            return DataType::Vector;
        case DescKind::Link:
            return DataType::Link;
        case DescKind::Custom:
        case DescKind::Gradient:
            return DataType::Custom;
        default:
            return DataType::None;
    }
}

std::string CustomTypeName(Int32 type) {
    return "custom data of type " + std::to_string(type);
}

// Refuses a value whose kind is not the one parameter `id` holds: that of `previous` (its default, or an
// earlier entry), else that of its description.
void CheckEntryKind(Int32 id, const GeData& value, const GeData* previous,
                    const std::vector<DescParameter>* described, const std::string& path) {
    // Stays empty until a mismatch is found; each accepted case returns early, so reaching the end
    // means refusal. Kinds must match exactly: if parameter 5 holds a real, the entry {"id": 5,
    // "int32": 1} fails with "parameter 5 holds a real, not an int32".
    std::string expected;
    // A previous value of type None says nothing about the kind, so the description decides
    // instead.
    if (previous && previous->GetType() != DataType::None) {
        if (previous->GetType() == value.GetType()) {
            // For custom data the same DataType is not enough: the type ids have to match too.
            if (value.GetType() != DataType::Custom) return;
            const Int32 want = previous->GetCustomData()->type_id;
            if (value.GetCustomData()->type_id == want) return;
            expected = CustomTypeName(want);
        } else {
            expected = previous->GetType() == DataType::Custom
                           ? CustomTypeName(previous->GetCustomData()->type_id)
                           : DataTypeName(previous->GetType());
        }
    } else if (described) {
        const auto it = std::find_if(described->begin(), described->end(),
                                     [id](const DescParameter& p) { return p.id == id; });
        // An id that the description does not list is accepted with any kind.
        if (it == described->end()) return;
        const DataType want = DescribedType(*it);
        // A group or button (None) accepts any kind. The order of the inner tests matters:
        // GetCustomData is reached only when `want` is Custom, and then the value is custom data
        // as well. A custom_type of 0 accepts every custom type.
        if (want == DataType::None || want == value.GetType()) {
            if (want != DataType::Custom || it->custom_type == 0 ||
                value.GetCustomData()->type_id == it->custom_type)
                return;
            expected = CustomTypeName(it->custom_type);
        } else {
            expected = want == DataType::Custom && it->custom_type != 0 ? CustomTypeName(it->custom_type)
                                                                        : DataTypeName(want);
        }
    } else {
        return;
    }
    const std::string got = value.GetType() == DataType::Custom
                                ? CustomTypeName(value.GetCustomData()->type_id)
                                : DataTypeName(value.GetType());
    throw SceneError(path, "parameter " + std::to_string(id) + " holds " + expected + ", not " + got);
}

}  // namespace

// An empty path stands for the root, so Member("", "a") is "a" without a leading dot, and
// Member("a", "b") is "a.b".
std::string Member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Indexes count from 0, as in "data[0]".
std::string Item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
    const std::string_view read = text.substr(0, std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
}

// Keeps a very long key from flooding an error path: 40 bytes are shown whole, and from 41 on the
// first 40 are followed by three dots.
std::string ShownKey(const std::string& key) {
    constexpr std::size_t kShownKeyBytes = 40;
    return key.size() > kShownKeyBytes ? key.substr(0, kShownKeyBytes) + "..." : key;
}

namespace {

// The characters of a text, each step recorded in `cursor`, so that the reader knows where the parser is.
class CountedChars {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // A default-constructed iterator has no cursor and must not be incremented.
    CountedChars() = default;
    CountedChars(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
    reference operator*() const { return *at_; }
    // The position is written through the pointer, so copies of the iterator made by the parser
    // all report to the same cursor. It then points just past the last character consumed.
    CountedChars& operator++() {
        *cursor_ = ++at_;
        return *this;
    }
    CountedChars operator++(int) {
        CountedChars before = *this;
        ++*this;
        return before;
    }
    // Compares positions only, which is what lets the end iterator stop the parse.
    bool operator==(const CountedChars& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    const char** cursor_ = nullptr;
};

// Builds the tree as the JSON library's own builder does, refusing a key that its object already holds.
class CheckedTreeBuilder {
public:
    // Keeps a reference, a view and a pointer, so the root, the text and the cursor must outlive
    // the builder. The cursor is a pointer to the parser's pointer because its value is needed at
    // the moment an error occurs.
    CheckedTreeBuilder(Json& root, std::string_view text, const char* const* cursor)
        : root_(root), text_(text), cursor_(cursor) {}

    // Every event returns true, which tells the parser to go on; failures leave by exception
    // instead.
    bool null() { return Place(nullptr); }
    bool boolean(bool v) { return Place(v); }
    bool number_integer(Json::number_integer_t v) { return Place(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Place(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Place(v); }
    bool string(Json::string_t& v) { return Place(v); }
    bool binary(Json::binary_t& v) { return Place(std::move(v)); }
    bool start_object(std::size_t) { return Open(Json::value_t::object); }
    bool start_array(std::size_t) { return Open(Json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    // Inserts the name with a null placeholder, so one lookup both detects a duplicate and
    // reserves the place that Add fills with the value. In {"a": 1, "a": 2} the second "a" is
    // refused before its value is read.
    bool key(Json::string_t& name) {
        Frame& frame = open_.back();
        auto& members = frame.value->get_ref<Json::object_t&>();
        const auto [placed, added] = members.emplace(name, nullptr);
        if (!added) {
            // The parser has read up to the key's closing quote.
            throw SceneError(PendingPath(&name), "the key is given twice (line " +
                                                     std::to_string(Line(*cursor_ - text_.data())) + ")");
        }
        // Both pointers lead into the object itself. They hold while the value is read, because
        // the object gains no other member before the next key.
        frame.key = &placed->first;
        member_ = &placed->second;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& error) {
        // The parser raises this type for a number too large for a double, such as 1e999.
        if constexpr (std::is_same_v<Exception, nlohmann::detail::out_of_range>) {
            // The library's text names the number only: its place is appended.
            std::string text = error.what();
            // The caught text starts with a bracketed library prefix, and create() adds one again,
            // so the old prefix is cut off first.
            const std::size_t start = text.find("] ");
            text = text.substr(start == std::string::npos ? 0 : start + 2);
            const std::string path = PendingPath(nullptr);
            const std::string line = std::to_string(Line(position));
            text += path.empty() ? " at line " + line : " at " + path + " (line " + line + ")";
            throw Json::out_of_range::create(error.id, text, nullptr);
        } else {
            throw error;
        }
    }

private:
    struct Frame {
        // Points into the parent value. It stays valid while the frame is open, since the parent
        // receives nothing more until this frame is closed.
        Json* value;
        std::size_t items = 0;             // arrays: the items read
        const std::string* key = nullptr;  // objects: the member being read
    };

    std::size_t Line(std::ptrdiff_t offset) const { return LineOf(text_, static_cast<std::size_t>(offset)); }

    // Puts a value where the parser stands: at the root when nothing is open, at the end of the
    // innermost array, or in the member reserved by key(). Returns its address so that Open can
    // make it the next frame. Given a value_t, it creates an empty object or array.
    template <typename V>
    Json* Add(V&& v) {
        if (open_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Frame& frame = open_.back();
        if (frame.value->is_array()) {
            auto& items = frame.value->get_ref<Json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            ++frame.items;
            return &items.back();
        }
        *member_ = Json(std::forward<V>(v));
        return member_;
    }
    template <typename V>
    bool Place(V&& v) {
        Add(std::forward<V>(v));
        return true;
    }
    bool Open(Json::value_t kind) {
        // Add runs before the push, so it still sees the parent as the innermost frame and places
        // the new container there.
        open_.push_back(Frame{Add(kind)});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    // The path of the value being read: the next item of the innermost array, or the member `name` (when
    // given) or the member being read of the innermost object.
    std::string PendingPath(const std::string* name) const {
        std::string path;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Frame& frame = open_[i];
            const bool innermost = i + 1 == open_.size();
            if (frame.value->is_array()) {
                // Add has already counted a child container that is open, so outer arrays use
                // items - 1, while the innermost points at the item still to come. After "[[1, 2,"
                // the path is "[0][2]".
                path = Item(path, innermost ? frame.items : frame.items - 1);
            } else if (const std::string* key = innermost && name ? name : frame.key) {
                // When key() refuses a duplicate, frame.key still names the member before it, so
                // the name passed in takes precedence. An object that has no key yet adds nothing
                // to the path.
                path = Member(path, ShownKey(*key));
            }
        }
        return path;
    }

    Json& root_;
    std::string_view text_;
    const char* const* cursor_;
    std::vector<Frame> open_;
    // Shared by all levels: a nested object leaves it pointing at its own last member. That does
    // no harm, because the outer object takes its next value only after another key() has set it
    // again.
    Json* member_ = nullptr;
};

}  // namespace

// Drives the library's event parser with CheckedTreeBuilder in place of its own builder. The
// result of sax_parse can be ignored because the builder throws on every error. Anything but
// whitespace after the first complete value is an error too.
Json ParseJsonText(std::string_view text) {
    Json root;
    const char* cursor = text.data();
    CheckedTreeBuilder builder(root, text, &cursor);
    Json::sax_parse(CountedChars(text.data(), &cursor), CountedChars(text.data() + text.size(), &cursor),
                    &builder);
    return root;
}

void CheckNestingDepth(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    std::size_t line = 1, column = 0;
    for (const char c : text) {
        ++column;
        if (c == '\n') {
            // Line and column both count from 1: the reset to 0 makes the first byte of the next
            // line column 1. Columns count bytes.
            ++line;
            column = 0;
        }
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                // The character after a backslash is skipped whatever it is, so an escaped quote
                // does not end the string and the second of two backslashes does not escape what
                // follows.
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) {
                throw SceneError("line " + std::to_string(line) + ", column " + std::to_string(column),
                                 "nested deeper than " + std::to_string(max_depth) + " levels");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A surplus closing bracket leaves the depth at 0, so it cannot buy extra levels for
            // later brackets.
            --depth;
        }
    }
}

// Refuses members outside the list, which catches misspelt names. Absent members pass; callers
// look for those with Find.
void CheckKeys(const Json& j, const std::string& path, std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const std::string_view k : keys) known = known || key == k;
        if (!known) throw SceneError(Member(path, key), "unknown member");
    }
}

// The pointer leads into `j` and lives no longer than it. A value that is not an object gives
// null, like a missing member.
const Json* Find(const Json& j, std::string_view key) {
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Accepts whole numbers only: 1.0 is stored as a floating-point number and is refused.
Int32 ReadInt32(const Json& j, const std::string& path) {
    if (j.is_number_integer()) {
        // The range is tested at 64 bits before narrowing; otherwise 4294967297 would silently
        // become 1.
        if (j.is_number_unsigned()) {
            if (j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Int32>::max()))
                return j.get<Int32>();
        } else {
            const Int64 v = j.get<Int64>();
            if (v >= std::numeric_limits<Int32>::min() && v <= std::numeric_limits<Int32>::max()) {
                return static_cast<Int32>(v);
            }
        }
    }
    Expected(path, "a 32-bit integer", j);
}

// The library keeps large positive numbers as unsigned, so 9223372036854775808 arrives as a valid
// number. It is refused here because it would turn negative as an Int64.
Int64 ReadInt64(const Json& j, const std::string& path) {
    if (j.is_number_integer()) {
        if (!j.is_number_unsigned() ||
            j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Int64>::max())) {
            return j.get<Int64>();
        }
    }
    Expected(path, "a 64-bit integer", j);
}

// JSON has no literal for NaN or the infinities, so these three texts stand for them, matching
// WriteReal. Integers are accepted as well.
Float ReadReal(const Json& j, const std::string& path) {
    if (j.is_number()) return j.get<Float>();
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<Float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<Float>::infinity();
        if (s == "-inf") return -std::numeric_limits<Float>::infinity();
    }
    Expected(path, "a number", j);
}

// Numbers are not taken for truth values: 0 and 1 are refused.
bool ReadBool(const Json& j, const std::string& path) {
    if (!j.is_boolean()) Expected(path, "true or false", j);
    return j.get<bool>();
}

std::string ReadText(const Json& j, const std::string& path) {
    if (!j.is_string()) Expected(path, "a text", j);
    return j.get<std::string>();
}

// Exactly three components; a bad one is reported under its own index, such as "off[1]".
Vector ReadVector(const Json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Expected(path, "[x, y, z]", j);
    return {ReadReal(j[0], Item(path, 0)), ReadReal(j[1], Item(path, 1)), ReadReal(j[2], Item(path, 2))};
}

// Each of the four vectors is optional, and one left out keeps the value a default-constructed
// Matrix has.
Matrix ReadMatrix(const Json& j, const std::string& path) {
    if (!j.is_object()) Expected(path, "{\"off\", \"v1\", \"v2\", \"v3\"}", j);
    CheckKeys(j, path, {"off", "v1", "v2", "v3"});
    Matrix m;
    if (const Json* v = Find(j, "off")) m.off = ReadVector(*v, Member(path, "off"));
    if (const Json* v = Find(j, "v1")) m.v1 = ReadVector(*v, Member(path, "v1"));
    if (const Json* v = Find(j, "v2")) m.v2 = ReadVector(*v, Member(path, "v2"));
    if (const Json* v = Find(j, "v3")) m.v3 = ReadVector(*v, Member(path, "v3"));
    return m;
}

// The library would write a non-finite number as null, which ReadReal refuses, so these go out as
// the texts it knows.
Json WriteReal(Float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

Json WriteVector(const Vector& v) {
    return Json::array({WriteReal(v.x), WriteReal(v.y), WriteReal(v.z)});
}

Json WriteMatrix(const Matrix& m) {
    Json out = Json::object();
    out["off"] = WriteVector(m.off);
    out["v1"] = WriteVector(m.v1);
    out["v2"] = WriteVector(m.v2);
    out["v3"] = WriteVector(m.v3);
    return out;
}

// Each item is an object whose single member names the kind, as in [{"int32": 1}, {"string":
// "a"}]. Order is kept, since a HyperFile is a plain sequence of values. Fewer kinds are known
// here than for container entries.
std::vector<HyperValue> ReadHyperValues(const Json& j, const std::string& path) {
    if (!j.is_array()) Expected(path, "a list of values", j);
    std::vector<HyperValue> values;
    values.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = Item(path, i);
        const Json& v = j[i];
        // The size test has to come first, as begin() on an empty object could not be
        // dereferenced.
        if (!v.is_object() || v.size() != 1) Expected(at, "{KIND: value}", v);
        const auto member = v.begin();
        const std::string& kind = member.key();
        const Json& value = member.value();
        const std::string where = Member(at, kind);
        if (kind == "int32") {
            values.emplace_back(ReadInt32(value, where));
        } else if (kind == "int64") {
            values.emplace_back(ReadInt64(value, where));
        } else if (kind == "real") {
            values.emplace_back(ReadReal(value, where));
        } else if (kind == "bool") {
            values.emplace_back(ReadBool(value, where));
        } else if (kind == "vector") {
            values.emplace_back(ReadVector(value, where));
        } else if (kind == "string") {
            values.emplace_back(String(ReadText(value, where)));
        } else {
            throw SceneError(at, "unknown kind \"" + kind + "\"");
        }
    }
    return values;
}

Json WriteHyperValues(const std::vector<HyperValue>& values) {
    Json out = Json::array();
    for (const HyperValue& v : values) {
        Json item = Json::object();
        // The names written here are the ones ReadHyperValues compares against, so a new kind has
        // to be added in both places.
        switch (KindOf(v)) {
            case HyperValueKind::Int32:
                item["int32"] = std::get<Int32>(v);
                break;
            case HyperValueKind::Int64:
                item["int64"] = std::get<Int64>(v);
                break;
            case HyperValueKind::Float64:
                item["real"] = WriteReal(std::get<Float>(v));
                break;
            case HyperValueKind::Bool:
                item["bool"] = std::get<bool>(v);
                break;
            case HyperValueKind::Vector:
                item["vector"] = WriteVector(std::get<Vector>(v));
                break;
            case HyperValueKind::String:
                item["string"] = std::get<String>(v).Utf8();
                break;
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Sets the entries one at a time into `container`, over whatever it already holds, so a throw
// midway leaves the earlier ones set. Kinds are judged by `reference` when there is one, else by
// the container's own values and then by `described`.
void ReadEntries(const Json& j, const std::string& path, BaseContainer& container, int depth,
                 const BaseContainer* reference, const std::vector<DescParameter>* described) {
    if (depth > kMaxSceneJsonDepth) throw SceneError(path, "containers nested too deep");
    if (!j.is_array()) Expected(path, "a list of entries", j);
    if (j.size() > kMaxSceneContainerEntries) {
        throw SceneError(
            path, "more than " + std::to_string(kMaxSceneContainerEntries) + " entries in one container");
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string at = Item(path, i);
        const Json& e = j[i];
        if (!e.is_object()) Expected(at, "{\"id\": N, KIND: value}", e);
        const Json* id = Find(e, "id");
        if (!id) throw SceneError(at, "\"id\" missing");
        const Int32 entry_id = ReadInt32(*id, Member(at, "id"));
        // With "id" already found, a size of 2 leaves exactly one other member, so the loop below
        // reads a single value.
        if (e.size() != 2) throw SceneError(at, "an entry holds its \"id\" and exactly one value");
        // An entry that sets over a default (or an earlier entry) adds nothing to the container.
        if (!container.GetDataPointer(entry_id)) CountSceneEntry(at);
        for (const auto& [kind, value] : e.items()) {
            if (kind == "id") continue;
            const std::string where = Member(at, kind);
            // With a reference, an id given twice is compared with the reference both times, not
            // with its earlier entry. Without one, `previous` may point into `container`, so
            // SetData comes last, when the pointer is no longer used.
            const GeData* previous = (reference ? reference : &container)->GetDataPointer(entry_id);
            GeData read = ReadEntryValue(kind, value, where, depth, previous);
            // The description is withheld when there is a reference, so an id that the reference
            // lacks is accepted with any kind.
            CheckEntryKind(entry_id, read, previous, reference ? nullptr : described, where);
            container.SetData(entry_id, std::move(read));
        }
    }
}

// Applies the same depth and size limits as ReadEntries, so that a container too large to be read
// back is refused on writing.
Json WriteEntries(const BaseContainer& container, const std::string& path, int depth) {
    if (depth > kMaxSceneJsonDepth) throw SceneError(path, "containers nested too deep");
    if (container.Size() > kMaxSceneContainerEntries) {
        throw SceneError(
            path, "more than " + std::to_string(kMaxSceneContainerEntries) + " entries in one container");
    }
    Json out = Json::array();
    for (std::size_t i = 0; i < container.Size(); ++i) {
        const GeData& v = *container.GetIndexData(i);
        // Uses the number of entries written, not `i`, because entries of type None are left out:
        // if entry 0 is None, entry 1 is reported as [0], its place in the output.
        const std::string at = Item(path, out.size());
        Json e = Json::object();
        e["id"] = container.GetIndexId(i);
        switch (v.GetType()) {
            case DataType::None:
                // Continues the for loop, so the push_back after the switch is skipped and the
                // entry is dropped.
                continue;
            case DataType::Int32:
                e["int32"] = v.GetInt32();
                break;
            case DataType::Int64:
                e["int64"] = v.GetInt64();
                break;
            case DataType::Float:
                e["real"] = WriteReal(v.GetFloat());
                break;
            case DataType::Vector:
                e["vector"] = WriteVector(v.GetVector());
                break;
            case DataType::Matrix:
                e["matrix"] = WriteMatrix(v.GetMatrix());
                break;
            case DataType::String:
                e["string"] = v.GetString().Utf8();
                break;
            case DataType::Filename:
                e["filename"] = v.GetFilename().Utf8();
                break;
            case DataType::Container: {
                const BaseContainer* sub = v.GetContainer();
                Json c = Json::object();
                c["id"] = sub->GetId();
                // The path repeats the nesting of the output, as in "[0].container.data", and the
                // depth grows by one for each container.
                c["data"] = WriteEntries(*sub, Member(Member(at, "container"), "data"), depth + 1);
                e["container"] = std::move(c);
                break;
            }
            case DataType::Custom:
                e["custom"] = WriteCustom(*v.GetCustomData(), v, Member(at, "custom"));
                break;
            case DataType::Link:
                e["link"] = LinkElementPath(*v.GetBaseLink());
                break;
        }
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

// On one line, with a blank after each colon and comma.
std::string Flat(const Json& j) {
    // PrintTo calls this only for scalars and empty containers, so the bare brackets never stand
    // in for real content.
    if (!j.is_structured()) return j.dump();
    return j.is_object() ? "{}" : "[]";
}

// Appends the one-line form of `j` to `out`; false as soon as `out` grows beyond `room` characters (then
// `out` holds a part of it), so a large document is never flattened whole.
bool FlatWithin(const Json& j, std::size_t room, std::string& out) {
    if (!j.is_structured()) {
        out += j.dump();
        return out.size() <= room;
    }
    const bool object = j.is_object();
    out += object ? "{" : "[";
    bool first = true;
    for (const auto& [key, value] : j.items()) {
        if (!first) out += ", ";
        first = false;
        // Dumping the key as a JSON string adds the quotes and escapes what needs escaping.
        if (object) out += Json(key).dump() + ": ";
        // `room` limits the whole of `out`, which all levels of the recursion share, so it is
        // passed down unchanged.
        if (out.size() > room || !FlatWithin(value, room, out)) return false;
    }
    out += object ? "}" : "]";
    return out.size() <= room;
}

// Covers a value and its indent; a key before the value and a comma after it come on top.
constexpr std::size_t kLineWidth = 100;

// Prints a value on one line if it fits and otherwise one member or item per line, deciding again
// for each child. The caller has already written the indent of the first line. At indent 4 a value
// of up to 96 characters stays on one line.
void PrintTo(const Json& j, int indent, std::string& out) {
    if (!j.is_structured() || j.empty()) {
        out += Flat(j);
        return;
    }
    // Kept apart from `out` because a failed attempt leaves a partial text that has to be thrown
    // away.
    std::string flat;
    const auto used = static_cast<std::size_t>(indent);
    // The first test guards the subtraction: both sides are unsigned, so an indent of 102 would
    // wrap to an enormous room.
    if (used <= kLineWidth && FlatWithin(j, kLineWidth - used, flat)) {
        out += flat;
        return;
    }
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    const bool object = j.is_object();
    out += object ? "{\n" : "[\n";
    std::size_t n = 0;
    for (const auto& [key, value] : j.items()) {
        out += pad;
        if (object) out += Json(key).dump() + ": ";
        PrintTo(value, indent + 2, out);
        // The count tells the last child apart, since JSON allows no comma after it.
        out += ++n < j.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

// The text ends with exactly one newline, which PrintTo itself never adds after a value.
std::string Print(const Json& j) {
    std::string out;
    PrintTo(j, 0, out);
    out += "\n";
    return out;
}

}  // namespace cinema::scene
