// Parameter descriptions: the identifiers of parameters (DescID), the flags of the parameter calls, and the
// description of a node's parameters, loaded from the description resources a plugin installs (JSON files
// in the plugin's "res/description" folder).
#pragma once

#include <optional>
#include <type_traits>
#include <vector>

#include "host/container.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

struct DescLevel {
    Int32 id = 0;
    Int32 dtype = 0;
    Int32 creator = 0;
    constexpr DescLevel(Int32 i = 0, Int32 type = 0, Int32 c = 0) : id(i), dtype(type), creator(c) {}
    constexpr bool operator==(const DescLevel& o) const { return id == o.id; }
};

// A parameter identifier: one level per step into a parameter (a vector's component is the second level).
class DescID {
public:
    DescID() = default;
    DescID(Int32 id) : levels_{DescLevel(id)} {}
    DescID(const DescLevel& first) : levels_{first} {}
    DescID(const DescLevel& first, const DescLevel& second) : levels_{first, second} {}

    Int32 GetDepth() const { return static_cast<Int32>(levels_.size()); }
    bool IsEmpty() const { return levels_.empty(); }
    // Level i; an empty level beyond the depth.
    DescLevel operator[](Int32 i) const {
        return i >= 0 && i < GetDepth() ? levels_[static_cast<std::size_t>(i)] : DescLevel();
    }
    bool operator==(const DescID& o) const { return levels_ == o.levels_; }

private:
    std::vector<DescLevel> levels_;
};

enum class DescFlagsGet : Int32 { None = 0, ParameterRead = 1 << 1 };
enum class DescFlagsSet : Int32 { None = 0, ParameterWritten = 1 << 1 };
enum class DescFlagsDesc : Int32 { None = 0, Loaded = 1 << 0 };

template <typename E>
concept DescFlagEnum =
    std::is_same_v<E, DescFlagsGet> || std::is_same_v<E, DescFlagsSet> || std::is_same_v<E, DescFlagsDesc>;
template <DescFlagEnum E>
constexpr E operator|(E a, E b) {
    return static_cast<E>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
template <DescFlagEnum E>
constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}
template <DescFlagEnum E>
constexpr bool HasFlag(E flags, E f) {
    return (static_cast<Int32>(flags) & static_cast<Int32>(f)) != 0;
}

// Kinds of described parameters. A cycle is an integer chosen from a list of entries, a link names another
// node, a custom parameter holds data of a custom data type shown by a custom GUI.
enum class DescKind {
    Group,
    Real,
    Integer,
    Bool,
    Text,
    Filename,
    Colour,
    Gradient,
    Button,
    Cycle,
    Vector,
    Link,
    Custom
};

// One entry of a cycle: the value stored and the text shown.
struct DescCycleEntry {
    Int32 value = 0;
    String text;
    bool operator==(const DescCycleEntry&) const = default;
};

// Per-element settings of the attribute editor.
inline constexpr Int32 kDescIconOn = 1000;   // a toggle's picture when on (an icon identifier)
inline constexpr Int32 kDescIconOff = 1001;  // and when off

struct DescParameter {
    Int32 id = 0;
    DescKind kind = DescKind::Real;
    String name;
    String short_name;    // the name in narrow places; the name when empty
    Int32 parent = 0;     // the group holding it, 0 at the top
    bool hidden = false;  // never shown (the value is still used)
    std::optional<Float> min;
    std::optional<Float> max;
    std::optional<Float> step;
    String unit;          // "percent", "pixels", ... (how the field shows its value)
    bool secret = false;  // the field's text is shown masked
    GeData default_value;
    std::vector<DescCycleEntry> cycle;  // the entries of a cycle, in menu order
    BaseContainer settings;             // per-element settings (kDescIconOn, ...)
    Int32 custom_type = 0;              // custom: the data type's identifier
    Int32 custom_gui = 0;               // custom: the GUI's identifier
    Int32 columns = 1;                  // groups: columns of the layout
    bool scale_horizontally = false;    // the element takes the whole width
    bool animatable = true;
};

class Description {
public:
    // Loads the description registered for the identifier; false when there is none.
    bool LoadDescription(Int32 id);
    bool IsLoaded() const { return loaded_; }
    const std::vector<DescParameter>& GetParameters() const { return parameters_; }
    const DescParameter* FindParameter(Int32 id) const;
    DescParameter* FindParameter(Int32 id);
    // Adds or replaces a parameter (a group added at run time too).
    void SetParameter(const DescParameter& parameter);
    bool SetDefaultValue(Int32 id, const GeData& value);
    // Hides or shows the parameter; false when it is not described.
    bool SetHidden(Int32 id, bool hidden);
    // Sets the name and the short name; false when the parameter is not described.
    bool SetName(Int32 id, const String& name);
    // Replaces the entries of a cycle; false when the parameter is not described.
    bool SetCycle(Int32 id, std::vector<DescCycleEntry> entries);

private:
    bool loaded_ = false;
    std::vector<DescParameter> parameters_;
};

// Loads the description resource "<plugin folder>/res/description/<name>.json" and keeps it for the
// identifier; false when the file is missing or malformed.
bool RegisterDescription(Int32 id, const String& resource_name);
// The parameters of a registered description.
std::optional<std::vector<DescParameter>> RegisteredDescription(Int32 id);
void ClearRegisteredDescriptions();

}  // namespace cinema
