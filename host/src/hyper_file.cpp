/*
 * Keeps a typed sequence of values in memory and stores custom data in it. Writes append to the
 * list and reads take the next value, which must have the type asked for. Both pass through Admit,
 * and the first error sticks, so later calls fail too. WriteCustomData and ReadCustomData handle
 * gradients here and pass registered types to their type class.
 */
#include "host/hyper_file.h"

#include "host/container.h"
#include "host/gradient.h"
#include "host/plugins.h"

namespace cinema {

// Keeps the first error, since later ones are mostly its consequences, and returns false so that
// callers can return it directly.
bool HyperFile::Fail(HyperFileError error) {
    if (error_ == HyperFileError::None) error_ = error;
    return false;
}

// Counts the call and answers whether it may go on.
bool HyperFile::Admit() {
    // Refused calls are counted too, so the count covers attempts and not successes.
    ++calls_;
    if (error_ != HyperFileError::None) return false;
    if (fail_at_ != 0 && calls_ == fail_at_) return Fail(HyperFileError::Refused);
    return true;
}

void HyperFile::FailAtCall(int n) {
    // The target is absolute: after 5 calls, n = 2 makes call 7 fail. Zero or less turns this off.
    fail_at_ = n > 0 ? calls_ + n : 0;
}

bool HyperFile::Append(HyperValue value) {
    if (!Admit()) return false;
    values_.push_back(std::move(value));
    return true;
}

bool HyperFile::WriteInt32(Int32 value) {
    return Append(value);
}
bool HyperFile::WriteInt64(Int64 value) {
    return Append(value);
}
bool HyperFile::WriteFloat64(Float value) {
    return Append(value);
}
bool HyperFile::WriteBool(bool value) {
    return Append(value);
}
bool HyperFile::WriteVector(const Vector& value) {
    return Append(value);
}
bool HyperFile::WriteString(const String& value) {
    return Append(value);
}

// On failure neither the read position nor the caller's value changes, but the error is kept, so a
// second try with another type fails as well.
template <typename T>
bool HyperFile::Read(T* value) {
    if (!Admit()) return false;
    if (!value) return Fail(HyperFileError::Refused);
    if (read_ >= values_.size()) return Fail(HyperFileError::End);
    // The stored type must match exactly: a value written as Int32 cannot be read as Int64.
    const T* next = std::get_if<T>(&values_[read_]);
    if (!next) return Fail(HyperFileError::WrongType);
    *value = *next;
    ++read_;
    return true;
}

bool HyperFile::ReadInt32(Int32* value) {
    return Read(value);
}
bool HyperFile::ReadInt64(Int64* value) {
    return Read(value);
}
bool HyperFile::ReadFloat64(Float* value) {
    return Read(value);
}
bool HyperFile::ReadBool(bool* value) {
    return Read(value);
}
bool HyperFile::ReadVector(Vector* value) {
    return Read(value);
}
bool HyperFile::ReadString(String* value) {
    return Read(value);
}

namespace {

// Gradients: the knot count, each knot's colour, brightness, position, bias, index and interpolation, then
// the mode property.
constexpr Int32 kMaxStoredKnots = 4096;

// The order of the writes is the format, so any change here must be made in ReadGradient too.
// After a failed write the loop stops.
bool WriteGradient(const Gradient& g, HyperFile& file) {
    bool ok = file.WriteInt32(g.GetKnotCount());
    for (Int32 i = 0; ok && i < g.GetKnotCount(); ++i) {
        const GradientKnot k = g.GetKnot(i);
        ok = file.WriteVector(k.col) && file.WriteFloat64(k.brightness) && file.WriteFloat64(k.pos) &&
             file.WriteFloat64(k.bias) && file.WriteInt32(k.index) && file.WriteInt32(k.interpolation);
    }
    return ok && file.WriteInt32(g.GetData(kGradientPropertyMode).GetInt32(0));
}

bool ReadGradient(HyperFile& file, GeData& value) {
    Gradient g;
    Int32 count = 0;
    // The limit keeps a damaged count from driving the loop.
    if (!file.ReadInt32(&count) || count < 0 || count > kMaxStoredKnots) return false;
    for (Int32 i = 0; i < count; ++i) {
        GradientKnot k;
        if (!file.ReadVector(&k.col) || !file.ReadFloat64(&k.brightness) || !file.ReadFloat64(&k.pos) ||
            !file.ReadFloat64(&k.bias) || !file.ReadInt32(&k.index) || !file.ReadInt32(&k.interpolation))
            return false;
        g.InsertKnot(k);
    }
    Int32 mode = 0;
    if (!file.ReadInt32(&mode)) return false;
    // Mode 0 is left unset, which reads the same because WriteGradient falls back to 0 for a
    // missing mode.
    if (mode != 0) g.SetData(kGradientPropertyMode, GeData(mode));
    value = MakeGradientData(g);
    return true;
}

}  // namespace

bool IsStoredHostDataType(Int32 type_id) {
    return type_id == CUSTOMDATATYPE_GRADIENT;
}

bool WriteCustomData(const GeData& value, HyperFile& file) {
    const CustomData* custom = value.GetCustomData();
    if (!custom || !custom->data) return false;
    // Values without a type class are the host's own types. Of these only gradients are written;
    // for others GetGradient gives null and the result is false.
    if (!custom->type_class) {
        const Gradient* g = GetGradient(value);
        return g && WriteGradient(*g, file);
    }
    return custom->type_class->WriteData(static_cast<const CustomDataType*>(custom->data.get()), &file);
}

bool ReadCustomData(Int32 type_id, HyperFile& file, GeData& value) {
    value = GeData();
    if (type_id == CUSTOMDATATYPE_GRADIENT) {
        if (ReadGradient(file, value)) return true;
        // A failed read may have got through some knots, so the value becomes a default gradient
        // instead of a partial one.
        value = MakeGradientData();
        return false;
    }
    GeData read = MakeRegisteredCustomData(type_id);
    CustomData* custom = read.GetCustomDataWritable();
    if (!custom || !custom->type_class) return false;
    const bool ok = custom->type_class->ReadData(static_cast<CustomDataType*>(custom->data.get()), &file,
                                                 file.GetLevel());
    // ReadData may have filled part of the object before failing, so that object is dropped and a
    // newly made one is returned. For an unknown type the value stays empty.
    value = ok ? std::move(read) : MakeRegisteredCustomData(type_id);
    return ok;
}

}  // namespace cinema
