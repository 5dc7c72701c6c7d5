// Plain records of the projector catalogue: one row of one catalogue table each. Field names are the
// catalogue's column names. A number the catalogue does not publish is held as a negative value (usually -1),
// an absent reference as 0 and an absent text as the empty text; the defaults below are those of an absent or
// NULL column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace common_ketra {

// The catalogue schema version, kept in `PRAGMA user_version` as major x 1000 + minor.
struct SchemaVersion {
    std::int32_t major = 1;
    std::int32_t minor = 0;

    // A user_version of 0 or below reads as 1.0.
    static SchemaVersion FromUserVersion(std::int64_t user_version);
    // Major in the low 32 bits, minor in the high 32 bits.
    std::uint64_t Packed() const;
    static SchemaVersion FromPacked(std::uint64_t packed);

    bool operator==(const SchemaVersion&) const = default;
};

// Brands, chassis colours, lens mountings, chip technologies, lamp types, lens and accessory types, frame types.
struct LookupRow {
    std::int32_t Id = 0;
    std::string Label;
};

struct SeriesRow {
    std::int32_t IdSerie = 0;
    std::int32_t IdBrand = 0;
    std::string Label;
};

struct ProjectorRecord {
    std::int32_t IdProjector = 0;
    std::int32_t IdBrand = 0;
    std::string Label;
    std::string Ref;
    std::int32_t MatrixH = 0;
    std::int32_t MatrixV = 0;
    double Width = 0.0;
    double Height = 0.0;
    double Depth = 0.0;
    std::string Model3DName;
    std::int32_t StackMaxWNF = 0;
    double StackHeightWNF = -1.0;
    // Identifiers kept as stored text; `ParseId` turns them into numbers for the lookups.
    std::string IdChipTechnology;
    double ChipSizeD = -1.0;
    double ChipSizeL = -1.0;
    std::string IdLampType;
    double LumensNormalISO = -1.0;
    double LumensNormalANSI = -1.0;
    double LumensEcoISO = -1.0;
    double LumensEcoANSI = -1.0;
    double ImageRatioH = 0.0;
    double ImageRatioV = 0.0;
    double Weight = -1.0;
    double PowerNormal220 = -1.0;
    double PowerEco220 = -1.0;
    bool HasQuadPixelDrive = false;
    std::int32_t IdPbrMaterial = 0;
    double RefreshRate = -1.0;
    std::int32_t ContrastRatio = -1;
    double VInclination = -1.0;
    double HInclination = -1.0;
    double PowerStrike220 = -1.0;
    std::int32_t IdChassisColor = 0;
    std::int32_t IdLensMounting = 0;
    std::int32_t IdSerie = 0;
};

struct LensRecord {
    std::int32_t IdLens = 0;
    std::string Ref;
    std::string Label;
    std::string Model3DName;
    std::int32_t IdBrand = 0;
    double Weight = -1.0;
    std::int32_t IdPbrMaterial = 0;
    std::int32_t IdLensType = 0;
    double MinFValue = 0.0;
    double MaxFValue = 0.0;
    // The single light-loss value (percent) of the oldest layouts; 0 when not given.
    double LuminosityLoss = 0.0;
};

struct ImageCirclePoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const ImageCirclePoint&) const = default;
};

struct RelationRecord {
    std::int32_t IdProjector = 0;
    std::int32_t IdLens = 0;
    double CommercialRatioMin = 0.0;
    double CommercialRatioMax = 0.0;
    // Throw-ratio formulas at the wide (W) and tele (T) end, in terms of the screen width SW or distance L.
    std::string FormulaRatioLWSW;
    std::string FormulaRatioLTSW;
    std::string FormulaRatioLWL;
    std::string FormulaRatioLTL;
    // The image-circle outline as stored (a JSON array of {x, y}) and its parsed points.
    std::string ImageCirclePolygon;
    std::vector<ImageCirclePoint> ImageCirclePoints;
    bool IsDefault = false;
    double CenterLensX = 0.0;
    double CenterLensY = 0.0;
    // Rank of the lens among the projector's lenses, lower first; 0 when missing or below 1.
    std::int32_t PriorityLensesRange = 0;
    // Light loss in percent at the wide and the tele end; -1 when unknown.
    double LuminosityLossW = -1.0;
    double LuminosityLossT = -1.0;
};

// The throw-ratio window of a relation: its commercial range ordered, the minimum at least 0.01 and the maximum
// at least the minimum.
struct CommercialWindow {
    double min = 0.01;
    double max = 0.01;
};
inline CommercialWindow CommercialThrowWindow(const RelationRecord& relation) {
    const double low = std::max(std::min(relation.CommercialRatioMin, relation.CommercialRatioMax), 0.01);
    return {low, std::max(std::max(relation.CommercialRatioMin, relation.CommercialRatioMax), low)};
}

// The lumens a projector publishes: LumensNormalISO when above 0, else LumensNormalANSI when above 0, else 0.
inline double PublishedLumens(const ProjectorRecord& projector) {
    return projector.LumensNormalISO > 0.0    ? projector.LumensNormalISO
           : projector.LumensNormalANSI > 0.0 ? projector.LumensNormalANSI
                                              : 0.0;
}

struct AccessoryRecord {
    std::int32_t IdAccessory = 0;
    std::string Label;
    std::string Ref;
    std::int32_t IdAccessoryType = 0;
    std::int32_t IdBrand = 0;
    std::string Model3DName;
    std::int32_t IdPbrMaterial = 0;
    double Weight = -1.0;
};

// The accessory is offered for that projector-lens pair.
struct RelationAccessoryRow {
    std::int32_t IdProjector = 0;
    std::int32_t IdLens = 0;
    std::int32_t IdAccessory = 0;
};

// The accessory is offered for that projector.
struct ProjectorAccessoryRow {
    std::int32_t IdProjector = 0;
    std::int32_t IdAccessory = 0;
};

// An accessory that is a frame.
struct AccessoryFrameRow {
    std::int32_t IdAccessory = 0;
    std::int32_t IdFrameType = 0;
    std::int32_t StackMaxTableMount = -1;
    std::int32_t StackMaxCeilingMount = -1;
    double StackHeight = -1.0;
};

inline constexpr std::int32_t kShadowConflict = 1;
inline constexpr std::int32_t kBodyConflict = 2;

struct ConflictRow {
    std::int32_t IdProjector = 0;
    std::int32_t IdLens = 0;
    std::int32_t IdAccessory = 0;
    // kShadowConflict or kBodyConflict.
    std::int32_t ConflictType = 0;
};

// Texture ids name rows of `Texture`; 0 or below names none. Colour texts stay as stored.
struct PbrMaterialRecord {
    std::int32_t IdPbrMaterial = 0;
    std::string Label;
    std::int32_t AlbedoTextureId = 0;
    std::string AlbedoColor;
    std::int32_t NormalTextureId = 0;
    std::int32_t RoughnessTextureId = 0;
    double RoughnessValue = -1.0;
    std::int32_t MetalnessTextureId = 0;
    double MetalnessValue = -1.0;
    std::int32_t OcclusionTextureId = 0;
    std::int32_t EmissiveTextureId = 0;
    std::string EmissiveColor;
    double EmissiveIntensity = 1.0;
};

// One material slot of a 3D model: its material at rest and while the projector is lit.
struct Model3DMaterialRow {
    std::string Model3DName;
    std::int32_t SlotIndex = 0;
    std::string SlotName;
    std::int32_t IdPbrMaterial = 0;
    std::int32_t IdPbrMaterialOn = 0;
};

// One file of the `Texture` table.
struct TextureBlob {
    std::string file_name;
    std::string mime_type;
    std::vector<std::uint8_t> bytes;
};

// Every record list of a catalogue, in the row order of its table.
struct CatalogueTables {
    std::vector<LookupRow> brands;
    std::vector<SeriesRow> series;
    std::vector<LookupRow> chassis_colors;
    std::vector<LookupRow> lens_mountings;
    std::vector<LookupRow> chip_technologies;
    std::vector<LookupRow> lamp_types;
    std::vector<LookupRow> lens_types;
    std::vector<LookupRow> accessory_types;
    std::vector<ProjectorRecord> projectors;
    std::vector<LensRecord> lenses;
    std::vector<RelationRecord> relations;
    std::vector<AccessoryRecord> accessories;
    std::vector<RelationAccessoryRow> relation_accessories;
    std::vector<ProjectorAccessoryRow> projector_accessories;
    std::vector<LookupRow> frame_types;
    std::vector<AccessoryFrameRow> accessory_frames;
    std::vector<ConflictRow> conflicts;
    std::vector<PbrMaterialRecord> pbr_materials;
    std::vector<Model3DMaterialRow> model_materials;
};

}  // namespace common_ketra
