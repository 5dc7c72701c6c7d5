/*
 * Turns a parsed JSON document into catalogue rows, one array per table. The small value helpers
 * at the top give each column its fallback, the row readers build one record from one object, and
 * ReadArray walks an array and appends what the row reader returns. Reading is lenient: an absent
 * key or a value of another type yields a fallback or 0 and no error, and neither duplicate ids
 * nor links between tables are checked here. The vectors are appended to, so reading a second
 * document into the same tables adds to the first one's rows.
 */
#include "db/catalogue_document.h"

#include "db/catalogue_json.h"
#include "db/image_circle_text.h"

namespace common_ketra {

namespace {

using nlohmann::json;

// The fallback covers only an absent or null value. A text that starts no number reads as 0, so
// with a fallback of -1 a missing weight gives -1 but "abc" gives 0.
double Number(const json& row, const char* key, double fallback) { return JsonNumberOr(JsonMember(row, key), fallback); }

// Goes through a double, then drops the fraction and clamps to the int32 range: 12.9 gives 12, and
// 3000000000 gives 2147483647. An int32 fallback passes through a double unchanged.
std::int32_t Integer(const json& row, const char* key, std::int32_t fallback) {
    return TruncateToInt32(JsonNumberOr(JsonMember(row, key), fallback));
}

// Numbers are accepted as well: 7 becomes "7" and 3.9 becomes "3". An absent key, null, a boolean,
// an array or an object gives an empty text.
std::string Text(const json& row, const char* key) { return JsonText(JsonMember(row, key), std::string()); }

// True for any value that reads as a number other than 0, so true, 1 and "1" set the flag, while
// "0", an absent key and null leave it off.
bool Flag(const json& row, const char* key) {
    const json* value = JsonMember(row, key);
    if (!value || value->is_null()) return false;
    return JsonNumberOr(value, 0.0) != 0.0;
}

// Calls `read` for each object of the array under `key`; a key that is absent or no array is ignored.
template <typename Row, typename Read>
void ReadArray(const json& document, const char* key, std::vector<Row>& rows, Read read) {
    const json* array = JsonMember(document, key);
    if (!array || !array->is_array()) return;
    for (const json& row : *array) {
        // Skipped entries leave no gap, so a row's index in `rows` can differ from its index in
        // the JSON array.
        if (row.is_object()) rows.push_back(read(row));
    }
}

void ReadLookupArray(const json& document, const char* key, const char* id_key, std::vector<LookupRow>& rows) {
    // Only the name of the id key differs between the lookup tables; the lambda binds it so that
    // one row reader serves them all.
    ReadArray(document, key, rows, [id_key](const json& row) { return ReadLookupRowJson(row, id_key); });
}

}  // namespace

LookupRow ReadLookupRowJson(const json& row, const char* id_key) {
    // The initialisers here and in the other braced rows are positional: they must follow the
    // order in which the struct declares its fields, since two swapped integer ids would still
    // compile.
    return LookupRow{Integer(row, id_key, 0), Text(row, "label")};
}

SeriesRow ReadSeriesRowJson(const json& row) {
    return SeriesRow{Integer(row, "id_serie", 0), Integer(row, "id_brand", 0), Text(row, "label")};
}

// The fallbacks come in two kinds. Ids, dimensions and ratios fall back to 0, while figures such
// as weight, lumens or power fall back to -1, which keeps "not given" apart from a given 0.
// Changing a fallback changes what an absent key means to the code that uses the record.
ProjectorRecord ReadProjectorJson(const json& row) {
    ProjectorRecord p;
    p.IdProjector = Integer(row, "id_projector", 0);
    p.IdBrand = Integer(row, "id_brand", 0);
    p.Label = Text(row, "label");
    p.Ref = Text(row, "ref");
    p.MatrixH = Integer(row, "matrix_h", 0);
    p.MatrixV = Integer(row, "matrix_v", 0);
    p.Width = Number(row, "width", 0);
    p.Height = Number(row, "height", 0);
    p.Depth = Number(row, "depth", 0);
    p.Model3DName = Text(row, "model_name");
    p.StackMaxWNF = Integer(row, "stack_max", 0);
    // The key differs in style from its neighbours but has to match the document exactly; a key
    // that is not found raises no error and simply reads as -1.
    p.StackHeightWNF = Number(row, "hauteur_stack_sf", -1);
    p.IdChipTechnology = Text(row, "chip_technology");
    p.ChipSizeD = Number(row, "chip_size_d", -1);
    p.ChipSizeL = Number(row, "chip_size_l", -1);
    p.IdLampType = Text(row, "lamp_type");
    p.LumensNormalISO = Number(row, "lumens_normal_iso", -1);
    p.LumensNormalANSI = Number(row, "lumens_normal_ansi", -1);
    p.LumensEcoISO = Number(row, "lumens_eco_iso", -1);
    p.LumensEcoANSI = Number(row, "lumens_eco_ansi", -1);
    p.ImageRatioH = Number(row, "image_ratio_h", 0);
    p.ImageRatioV = Number(row, "image_ratio_v", 0);
    p.Weight = Number(row, "weight", -1);
    p.PowerNormal220 = Number(row, "power_normal_220", -1);
    p.PowerEco220 = Number(row, "power_eco_220", -1);
    p.HasQuadPixelDrive = Flag(row, "has_quad_pixel_drive");
    p.IdPbrMaterial = Integer(row, "id_pbr_material", 0);
    p.RefreshRate = Number(row, "refresh_rate", -1);
    p.ContrastRatio = Integer(row, "contrast_ratio", -1);
    p.VInclination = Number(row, "v_inclination", -1);
    p.HInclination = Number(row, "h_inclination", -1);
    p.PowerStrike220 = Number(row, "power_strike_220", -1);
    p.IdChassisColor = Integer(row, "id_chassis_color", 0);
    p.IdLensMounting = Integer(row, "id_lens_mounting", 0);
    p.IdSerie = Integer(row, "id_serie", 0);
    return p;
}

LensRecord ReadLensJson(const json& row) {
    LensRecord l;
    l.IdLens = Integer(row, "id_lens", 0);
    l.Ref = Text(row, "ref");
    l.Label = Text(row, "label");
    l.Model3DName = Text(row, "model_name");
    // The brand id of a lens is under "brand", whereas projectors, series and accessories use
    // "id_brand".
    l.IdBrand = Integer(row, "brand", 0);
    l.Weight = Number(row, "weight", -1);
    l.IdPbrMaterial = Integer(row, "id_pbr_material", 0);
    l.IdLensType = Integer(row, "id_lens_type", 0);
    l.MinFValue = Number(row, "min_f_value", 0);
    l.MaxFValue = Number(row, "max_f_value", 0);
    return l;
}

RelationRecord ReadRelationJson(const json& row) {
    RelationRecord r;
    // Relations name the projector "id_projo", as the accessory links and conflicts do, not
    // "id_projector" as in the projector rows.
    r.IdProjector = Integer(row, "id_projo", 0);
    r.IdLens = Integer(row, "id_lens", 0);
    r.CommercialRatioMin = Number(row, "commercial_ratio_min", 0);
    r.CommercialRatioMax = Number(row, "commercial_ratio_max", 0);
    r.FormulaRatioLWSW = Text(row, "formula_ratio_lw_sw");
    r.FormulaRatioLTSW = Text(row, "formula_ratio_lt_sw");
    r.FormulaRatioLWL = Text(row, "formula_ratio_lw_l");
    r.FormulaRatioLTL = Text(row, "formula_ratio_lt_l");
    r.IsDefault = Flag(row, "is_default");
    r.CenterLensX = Number(row, "center_lens_x", 0);
    r.CenterLensY = Number(row, "center_lens_y", 0);
    r.PriorityLensesRange = Integer(row, "priority_lenses_range", 0);
    r.LuminosityLossW = Number(row, "luminosity_loss_w", -1);
    r.LuminosityLossT = Number(row, "luminosity_loss_t", -1);
    return r;
}

// Builds on ReadRelationJson, so a column added there is read for both kinds of relation.
RelationRecord ReadSourceRelationJson(const json& row) {
    RelationRecord r = ReadRelationJson(row);
    // The image-circle outline: an array of {"x": N, "y": N} points in image widths, or its text as the
    // catalogue stores it.
    if (const json* circle = JsonMember(row, "image_circle_polygon")) {
        if (circle->is_array()) {
            // The array is stored as compact text with the keys of each object in sorted order:
            // [{"y": 0.5, "x": 0}] becomes [{"x":0,"y":0.5}].
            r.ImageCirclePolygon = circle->dump();
        } else if (circle->is_string()) {
            r.ImageCirclePolygon = circle->get<std::string>();
        }
        // The points are derived from the text just stored, so both forms of the source take the
        // same path and the text and the points come from one value.
        ParseImageCircleText(r.ImageCirclePolygon, r.ImageCirclePoints);
    }
    return r;
}

void ReadCoreCatalogueTables(const json& document, CatalogueTables& t, bool image_circles) {
    ReadLookupArray(document, "brands", "id_brand", t.brands);
    ReadArray(document, "series", t.series, ReadSeriesRowJson);
    ReadLookupArray(document, "chassis_colors", "id_chassis_color", t.chassis_colors);
    ReadLookupArray(document, "lens_mountings", "id_lens_mounting", t.lens_mountings);
    ReadLookupArray(document, "chip_technologies", "id_chip_technology", t.chip_technologies);
    ReadLookupArray(document, "lamp_types", "id_lamp_type", t.lamp_types);
    ReadLookupArray(document, "lens_types", "id_lens_type", t.lens_types);
    ReadArray(document, "projectors", t.projectors, ReadProjectorJson);
    ReadArray(document, "lenses", t.lenses, ReadLensJson);
    // Both readers have the same signature, so the flag picks a function once, before the array is
    // walked, and not per row.
    ReadArray(document, "relations", t.relations, image_circles ? ReadSourceRelationJson : ReadRelationJson);
}

// Independent of ReadCoreCatalogueTables: the two fill different vectors, so either can run first
// or alone.
void ReadFurtherCatalogueTables(const json& document, CatalogueTables& t) {
    ReadLookupArray(document, "accessory_types", "id_accessory_type", t.accessory_types);
    ReadLookupArray(document, "frame_types", "id_frame_type", t.frame_types);
    ReadArray(document, "accessories", t.accessories, [](const json& row) {
        return AccessoryRecord{Integer(row, "id_accessory", 0), Text(row, "label"),
                               Text(row, "ref"),                Integer(row, "id_accessory_type", 0),
                               Integer(row, "id_brand", 0),     Text(row, "model_name"),
                               Integer(row, "id_pbr_material", 0), Number(row, "weight", -1)};
    });
    ReadArray(document, "relation_accessories", t.relation_accessories, [](const json& row) {
        return RelationAccessoryRow{Integer(row, "id_projo", 0), Integer(row, "id_lens", 0),
                                    Integer(row, "id_accessory", 0)};
    });
    ReadArray(document, "projector_accessories", t.projector_accessories, [](const json& row) {
        return ProjectorAccessoryRow{Integer(row, "id_projo", 0), Integer(row, "id_accessory", 0)};
    });
    ReadArray(document, "accessory_frames", t.accessory_frames, [](const json& row) {
        // An absent stack limit or height reads as -1, so that it differs from a limit of 0.
        return AccessoryFrameRow{Integer(row, "id_accessory", 0), Integer(row, "id_frame_type", 0),
                                 Integer(row, "stack_max_table_mount", -1), Integer(row, "stack_max_ceiling_mount", -1),
                                 Number(row, "stack_height", -1)};
    });
    ReadArray(document, "conflicts", t.conflicts, [](const json& row) {
        return ConflictRow{Integer(row, "id_projo", 0), Integer(row, "id_lens", 0), Integer(row, "id_accessory", 0),
                           Integer(row, "conflict_type", 0)};
    });
    // Filled field by field because the fallbacks vary: texture ids fall back to 0, roughness and
    // metalness to -1, and the emissive intensity to 1.
    ReadArray(document, "pbr_materials", t.pbr_materials, [](const json& row) {
        PbrMaterialRecord m;
        m.IdPbrMaterial = Integer(row, "id_pbr_material", 0);
        m.Label = Text(row, "label");
        m.AlbedoTextureId = Integer(row, "albedo_texture_id", 0);
        m.AlbedoColor = Text(row, "albedo_color");
        m.NormalTextureId = Integer(row, "normal_texture_id", 0);
        m.RoughnessTextureId = Integer(row, "roughness_texture_id", 0);
        m.RoughnessValue = Number(row, "roughness_value", -1);
        m.MetalnessTextureId = Integer(row, "metalness_texture_id", 0);
        m.MetalnessValue = Number(row, "metalness_value", -1);
        m.OcclusionTextureId = Integer(row, "occlusion_texture_id", 0);
        m.EmissiveTextureId = Integer(row, "emissive_texture_id", 0);
        m.EmissiveColor = Text(row, "emissive_color");
        m.EmissiveIntensity = Number(row, "emissive_intensity", 1);
        return m;
    });
    ReadArray(document, "model_material_slots", t.model_materials, [](const json& row) {
        // A slot carries two material ids, each read as 0 when its key is absent.
        return Model3DMaterialRow{Text(row, "model_name"), Integer(row, "slot_index", 0), Text(row, "slot_name"),
                                  Integer(row, "id_pbr_material", 0), Integer(row, "id_pbr_material_on", 0)};
    });
}

// Models are returned apart from CatalogueTables, with their documents as JSON text that is not
// examined here.
std::vector<CatalogueModelDocument> ReadCatalogueModels(const json& document) {
    std::vector<CatalogueModelDocument> models;
    ReadArray(document, "models", models, [](const json& row) {
        const json* body = JsonMember(row, "document");
        // The body is serialised whatever its type, so a document given as a JSON string keeps its
        // quotes and escapes. An absent or null body gives an empty text, and the row is still
        // returned.
        return CatalogueModelDocument{Text(row, "model_name"), Text(row, "file_format"),
                                      body && !body->is_null() ? body->dump() : std::string()};
    });
    return models;
}

}  // namespace common_ketra
