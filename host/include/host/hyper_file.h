// The host's typed value stream: node data and custom data types write their stored state into it as a
// sequence of typed values, and read it back in the same order. The stream carries the disk level its values
// were written with. A read of another type than the next value, or past the end, answers false and leaves
// the stream in a lasting error state: every later call answers false too. Scene files keep the values and
// the level.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "host/string.h"
#include "host/types.h"

namespace cinema {

class GeData;

// The kinds of stored values, in the order of the alternatives of HyperValue.
enum class HyperValueKind : Int32 { Int32 = 0, Int64 = 1, Float64 = 2, Bool = 3, Vector = 4, String = 5 };
using HyperValue = std::variant<Int32, Int64, Float, bool, Vector, String>;

inline HyperValueKind KindOf(const HyperValue& value) {
    return static_cast<HyperValueKind>(value.index());
}

enum class HyperFileError : Int32 {
    None = 0,
    WrongType = 1,  // a read asked for another kind than the next value
    End = 2,        // a read past the last value
    Refused = 3,    // an injected failure, or a null destination
};

class HyperFile {
public:
    HyperFile() = default;
    // A stream to read `values` from, written at disk level `level`.
    explicit HyperFile(std::vector<HyperValue> values, Int32 level = 0)
        : values_(std::move(values)), level_(level) {}

    Int32 GetLevel() const { return level_; }
    void SetLevel(Int32 level) { level_ = level; }

    // Appends one value; false (and nothing appended) once the stream is in error or on an injected failure.
    bool WriteInt32(Int32 value);
    bool WriteInt64(Int64 value);
    bool WriteFloat64(Float value);
    bool WriteBool(bool value);
    bool WriteVector(const Vector& value);
    bool WriteString(const String& value);

    // Reads the next value into `*value`, which is left unchanged on failure.
    bool ReadInt32(Int32* value);
    bool ReadInt64(Int64* value);
    bool ReadFloat64(Float* value);
    bool ReadBool(bool* value);
    bool ReadVector(Vector* value);
    bool ReadString(String* value);

    // Every value written or given, in order; the read position is the number of values read.
    const std::vector<HyperValue>& Values() const { return values_; }
    std::size_t ReadPosition() const { return read_; }

    HyperFileError GetError() const { return error_; }
    bool HasError() const { return error_ != HyperFileError::None; }

    // The `n`-th read or write call from now (1 = the next) fails; 0 or less cancels.
    void FailAtCall(int n);

private:
    bool Admit();
    bool Append(HyperValue value);
    template <typename T>
    bool Read(T* value);
    bool Fail(HyperFileError error);

    std::vector<HyperValue> values_;
    std::size_t read_ = 0;
    Int32 level_ = 0;
    HyperFileError error_ = HyperFileError::None;
    int calls_ = 0;
    int fail_at_ = 0;  // call number that fails; 0 = none
};

// A custom data value written through the class of its registered type, or a host type that is stored
// (gradients): false when the value holds no custom data of such a type or the class's WriteData fails.
bool WriteCustomData(const GeData& value, HyperFile& file);
// A value of the registered type `type_id` read through its class at the stream's disk level, or of a stored
// host type. On failure the value is the type's default (never a half-read record) and the answer false;
// None for an unregistered type.
bool ReadCustomData(Int32 type_id, HyperFile& file, GeData& value);
// Whether the host's own data type (not a plugin's) is stored by the two calls above.
bool IsStoredHostDataType(Int32 type_id);

}  // namespace cinema
