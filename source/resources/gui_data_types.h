// The three custom data types of the projector's attribute manager: their records (plain blocks the host
// copies byte for byte), defaults, comparison and stored format, and the classes that tell the host about
// them. The projector object keeps the values in its parameters 6100 (info sheet), 2015 (calculation block)
// and 2017 (throw-ratio scale).
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "host/container.h"
#include "host/hyper_file.h"
#include "host/memory.h"
#include "host/plugins.h"
#include "host/types.h"

namespace cinema {

inline constexpr Int32 kInfoSheetDataTypeId = 1070179;
inline constexpr Int32 kInfoSheetGuiId = 1070180;
inline constexpr Int32 kCalcBlockDataTypeId = 1069936;
inline constexpr Int32 kCalcBlockGuiId = 1070178;
inline constexpr Int32 kTrScaleDataTypeId = 1070177;
inline constexpr Int32 kTrScaleGuiId = 1070175;

inline constexpr Int32 kInfoSheetDiskLevel = 1;
inline constexpr Int32 kCalcBlockDiskLevel = 0;
inline constexpr Int32 kTrScaleDiskLevel = 0;

struct InfoSheetData : CustomDataType {
    Int32 projector_id = 0;  // catalogue projector (parameter 1002); 0 or less: not a catalogue projector
    Int32 lens_id = 0;       // catalogue lens (parameter 1003)
    Int32 frame_choice = 0;  // catalogue frame accessory when above 0; -1 custom frame; 0 no frame
};

inline constexpr int kCalcBlockValueCount = 9;

// Values, in scene units (cm), mm and lux: 0 screen width in the scene, 1 distance needed, 2 pixel size,
// 3 illuminance, 4 requested screen width, 5 requested pixel size, 6 requested illuminance, 7 distance from
// target, 8 screen height.
struct CalcBlockData : CustomDataType {
    Int32 input_mode = 1;  // 1 screen width, 2 distance from target, 3 pixel size, 4 illuminance
    Float values[kCalcBlockValueCount] = {};
};

inline constexpr int kTrScaleMaxBands = 24;
inline constexpr int kTrScaleLabelBytes = 64;

struct TrScaleBand {
    Float low = 0.0;
    Float high = 0.0;
    Float red = 1.0;
    Float green = 1.0;
    Float blue = 1.0;
    Int32 flag = 0;  // 1 marks the active window
};

struct TrScaleData : CustomDataType {
    Float throw_ratio = 1.0;
    Float axis_min = 0.5;
    Float axis_max = 2.0;
    Int32 editable = 0;  // 1 when the throw ratio may be set on the scale
    Int32 band_count = 0;
    TrScaleBand bands[kTrScaleMaxBands] = {};
    char label[kTrScaleLabelBytes] = {};  // NUL-terminated within its 64 bytes
};

static_assert(std::is_trivially_copyable_v<InfoSheetData>);
static_assert(std::is_trivially_copyable_v<CalcBlockData>);
static_assert(std::is_trivially_copyable_v<TrScaleData>);

// The label written as "%s" into the 64 bytes: cut to 63 bytes (never inside a UTF-8 sequence) and
// NUL-terminated.
void SetTrScaleLabel(TrScaleData& data, const char* text);

// Compare: 0 when equal, else -1 or +1 (doubles by equality, a NaN never equal).
Int32 CompareInfoSheetData(const InfoSheetData& left, const InfoSheetData& right);
Int32 CompareCalcBlockData(const CalcBlockData& left, const CalcBlockData& right);
Int32 CompareTrScaleData(const TrScaleData& left, const TrScaleData& right);

// Stored format. Writing stops at the first failing call. Reading at a level below 0 reads nothing and
// succeeds; otherwise the stored fields are read and set only when every read succeeded.
bool WriteInfoSheetData(const InfoSheetData& data, HyperFile& file);
bool ReadInfoSheetData(InfoSheetData& data, HyperFile& file, Int32 level);
bool WriteCalcBlockData(const CalcBlockData& data, HyperFile& file);
bool ReadCalcBlockData(CalcBlockData& data, HyperFile& file, Int32 level);
bool WriteTrScaleData(const TrScaleData& data, HyperFile& file);
bool ReadTrScaleData(TrScaleData& data, HyperFile& file, Int32 level);

// The operations shared by the three data-type classes: records from the host allocator with the record's
// defaults, copied byte for byte, compared, written and read by the functions above.
template <typename Record, Int32 (*CompareRecords)(const Record&, const Record&),
          bool (*WriteRecord)(const Record&, HyperFile&), bool (*ReadRecord)(Record&, HyperFile&, Int32)>
class PlainRecordDataType : public CustomDataTypeClass {
public:
    CustomDataType* AllocData() override {
        void* block = AllocateHostMemory(sizeof(Record));
        return block ? new (block) Record() : nullptr;
    }
    void FreeData(CustomDataType* data) override { FreeHostMemory(data); }
    bool CopyData(const CustomDataType* source, CustomDataType* destination) const override {
        if (!source || !destination) return false;
        std::memcpy(static_cast<void*>(destination), source, sizeof(Record));
        return true;
    }
    Int32 Compare(const CustomDataType* left, const CustomDataType* right) const override {
        if (!left || !right) return 0;
        return CompareRecords(*static_cast<const Record*>(left), *static_cast<const Record*>(right));
    }
    bool WriteData(const CustomDataType* data, HyperFile* file) const override {
        return data && file && WriteRecord(*static_cast<const Record*>(data), *file);
    }
    bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) override {
        return data && file && ReadRecord(*static_cast<Record*>(data), *file, level);
    }
};

// The data-type classes. Each carries no state of its own.
class InfoSheetDataType final
    : public PlainRecordDataType<InfoSheetData, CompareInfoSheetData, WriteInfoSheetData, ReadInfoSheetData> {
public:
    Int32 GetId() const override { return kInfoSheetDataTypeId; }
    const char* GetResourceSym() const override { return "QZINFOSHEET"; }
};

class CalcBlockDataType final
    : public PlainRecordDataType<CalcBlockData, CompareCalcBlockData, WriteCalcBlockData, ReadCalcBlockData> {
public:
    Int32 GetId() const override { return kCalcBlockDataTypeId; }
    const char* GetResourceSym() const override { return "QZCALCBLOCK"; }
};

class TrScaleDataType final
    : public PlainRecordDataType<TrScaleData, CompareTrScaleData, WriteTrScaleData, ReadTrScaleData> {
public:
    Int32 GetId() const override { return kTrScaleDataTypeId; }
    const char* GetResourceSym() const override { return "QZTRSCALE"; }
};

// The record of a value of the type, or null when the value holds no such custom data.
template <typename Record>
const Record* GetCustomRecord(const GeData& value, Int32 type_id) {
    return static_cast<const Record*>(value.GetCustomDataType(type_id));
}

}  // namespace cinema
