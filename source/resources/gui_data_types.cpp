/*
 * Compares the three records, moves them to and from the host's file stream, and fills the scale's
 * label. The data-type classes take these functions as template arguments and rule out null
 * records and files before calling them. Each reader asks for the fields in its writer's order, so
 * the two must change together. For the calculation block and the scale, comparison covers more
 * fields than storage: two records can differ in a field that is not written.
 */
#include "resources/gui_data_types.h"

#include <algorithm>
#include <cstring>

namespace cinema {

namespace {

// -1 when the left is smaller, else +1; only for a pair known to differ.
template <typename T>
Int32 Order(T left, T right) {
    // A NaN on either side answers +1, because the comparison is then false.
    return left < right ? -1 : 1;
}

bool SameBand(const TrScaleBand& a, const TrScaleBand& b) {
    return a.low == b.low && a.high == b.high && a.red == b.red && a.green == b.green && a.blue == b.blue &&
           a.flag == b.flag;
}

// Character by character, at most the whole buffer, stopping after a NUL both share.
bool SameLabel(const char (&a)[kTrScaleLabelBytes], const char (&b)[kTrScaleLabelBytes]) {
    for (int i = 0; i < kTrScaleLabelBytes; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

bool SameTrScale(const TrScaleData& a, const TrScaleData& b) {
    if (!(a.throw_ratio == b.throw_ratio && a.axis_min == b.axis_min && a.axis_max == b.axis_max &&
          a.editable == b.editable && a.band_count == b.band_count)) {
        return false;
    }
    // Clamping keeps the loop inside the array: a count of 30 compares 24 bands, a count of -1
    // none. Bands past the count are ignored.
    const int bands = std::clamp(a.band_count, 0, kTrScaleMaxBands);
    for (int i = 0; i < bands; ++i) {
        if (!SameBand(a.bands[i], b.bands[i])) return false;
    }
    return SameLabel(a.label, b.label);
}

}  // namespace

void SetTrScaleLabel(TrScaleData& data, const char* text) {
    // Zeroing the whole buffer first supplies the NUL after the copied bytes and leaves an empty
    // label for a null text.
    std::memset(data.label, 0, sizeof(data.label));
    if (!text) return;
    std::size_t length = std::strlen(text);
    if (length >= sizeof(data.label)) {
        // text[length] is now the first byte dropped. With a two-byte character at bytes 62 and
        // 63, length steps back from 63 to 62 and the character is left out whole.
        length = sizeof(data.label) - 1;
        // Never keep the head of a UTF-8 sequence without its tail.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(data.label, text, length);
}

Int32 CompareInfoSheetData(const InfoSheetData& left, const InfoSheetData& right) {
    if (left.projector_id != right.projector_id) return Order(left.projector_id, right.projector_id);
    if (left.lens_id != right.lens_id) return Order(left.lens_id, right.lens_id);
    if (left.frame_choice != right.frame_choice) return Order(left.frame_choice, right.frame_choice);
    return 0;
}

Int32 CompareCalcBlockData(const CalcBlockData& left, const CalcBlockData& right) {
    if (left.input_mode != right.input_mode) return Order(left.input_mode, right.input_mode);
    for (int i = 0; i < kCalcBlockValueCount; ++i) {
        if (!(left.values[i] == right.values[i])) return Order(left.values[i], right.values[i]);
    }
    return 0;
}

Int32 CompareTrScaleData(const TrScaleData& left, const TrScaleData& right) {
    if (SameTrScale(left, right)) return 0;
    // The sign follows the throw ratio alone; records that differ only elsewhere still answer
    // nonzero.
    return Order(left.throw_ratio, right.throw_ratio);
}

bool WriteInfoSheetData(const InfoSheetData& data, HyperFile& file) {
    return file.WriteInt32(data.projector_id) && file.WriteInt32(data.lens_id) &&
           file.WriteInt32(data.frame_choice);
}

bool ReadInfoSheetData(InfoSheetData& data, HyperFile& file, Int32 level) {
    if (level < 0) return true;
    // Starting from a copy lets a level 0 record, which is read without a frame choice, keep the
    // one already in data.
    InfoSheetData read = data;
    if (!file.ReadInt32(&read.projector_id) || !file.ReadInt32(&read.lens_id)) return false;
    if (level > 0 && !file.ReadInt32(&read.frame_choice)) return false;
    data = read;
    return true;
}

bool WriteCalcBlockData(const CalcBlockData& data, HyperFile& file) {
    if (!file.WriteInt32(data.input_mode)) return false;
    for (int i = 0; i < 4; ++i) {
        if (!file.WriteFloat64(data.values[i])) return false;
    }
    return true;
}

bool ReadCalcBlockData(CalcBlockData& data, HyperFile& file, Int32 level) {
    if (level < 0) return true;
    // Values 4 to 8 are not read from the file, so they keep what the record held before.
    CalcBlockData read = data;
    if (!file.ReadInt32(&read.input_mode)) return false;
    for (int i = 0; i < 4; ++i) {
        if (!file.ReadFloat64(&read.values[i])) return false;
    }
    data = read;
    return true;
}

bool WriteTrScaleData(const TrScaleData& data, HyperFile& file) {
    // The throw ratio is the one stored field; axis, bands, label and editable flag are left as
    // they are on reading.
    return file.WriteFloat64(data.throw_ratio);
}

bool ReadTrScaleData(TrScaleData& data, HyperFile& file, Int32 level) {
    if (level < 0) return true;
    Float throw_ratio = 0.0;
    if (!file.ReadFloat64(&throw_ratio)) return false;
    data.throw_ratio = throw_ratio;
    return true;
}

}  // namespace cinema
