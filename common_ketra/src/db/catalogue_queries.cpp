/*
 * Answers questions about catalogue records held in memory: sorted pick lists, the lens and throw
 * ratio that suit a projector, a flat description, accessory offers, and helpers for spec values
 * and point lists. Database methods look records up by id and turn a missing one into a default
 * result, such as 0, an empty list or a found flag left false. Lens choice comes before ratio
 * choice, because the throw range belongs to the projector-lens relation and not to either record
 * alone.
 */
#include "db/catalogue_queries.h"

#include <algorithm>
#include <unordered_set>

#include "db/catalogue_json.h"
#include "db/model_materials.h"

namespace common_ketra {

namespace {

// The shared empty text is allocated once and not deleted, so the returned reference stays usable
// even while the process shuts down.
const std::string& LabelOr(const LookupRow* row) {
    static const std::string* empty = new std::string();
    return row ? row->Label : *empty;
}

}  // namespace

std::vector<CatalogueEntry> SortEntriesByLabel(std::vector<CatalogueEntry> entries) {
    // Capitals sort before small letters, so "Zeta" comes before "alpha". Entries with equal
    // labels keep the order in which the caller collected them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.label < b.label; });
    return entries;
}

std::vector<CatalogueEntry> ListBrands(const ProjectorDatabase& db) {
    std::vector<CatalogueEntry> entries;
    entries.reserve(db.Brands().size());
    for (const LookupRow& brand : db.Brands()) entries.push_back({brand.Id, brand.Label});
    return SortEntriesByLabel(std::move(entries));
}

std::vector<CatalogueEntry> ProjectorDatabase::ListProjectors(std::int32_t id_brand) const {
    std::vector<CatalogueEntry> entries;
    for (const ProjectorRecord& p : tables_.projectors) {
        // An id of 0 or below switches the filter off and lists the projectors of all brands.
        if (id_brand > 0 && p.IdBrand != id_brand) continue;
        // The fallback is chosen before sorting, so a projector without a label is placed by its
        // Ref, or under "Projector" when both are empty.
        entries.push_back({p.IdProjector, !p.Label.empty() ? p.Label : !p.Ref.empty() ? p.Ref : "Projector"});
    }
    return SortEntriesByLabel(std::move(entries));
}

std::int32_t ProjectorDatabase::DefaultLensOfProjector(std::int32_t id_projector) const {
    if (const RelationRecord* relation = DefaultRelation(id_projector)) {
        // A relation may name a lens that has no record. It is then passed over and the
        // projector's lens list decides.
        if (FindLens(relation->IdLens)) return relation->IdLens;
    }
    const std::vector<const LensRecord*> lenses = LensesOfProjector(id_projector);
    return lenses.empty() ? 0 : lenses.front()->IdLens;
}

// With no usable lens the default relation is still asked, so a ratio can come back together with
// lens 0. The ratio is the stored CommercialRatioMin, without the ordering and 0.01 floor of
// CommercialThrowWindow.
void ProjectorDatabase::DefaultLensAndRatio(std::int32_t id_projector, std::int32_t& id_lens, double& throw_ratio) const {
    id_lens = DefaultLensOfProjector(id_projector);
    const RelationRecord* relation = id_lens > 0 ? FindRelation(id_projector, id_lens) : DefaultRelation(id_projector);
    throw_ratio = relation ? relation->CommercialRatioMin : 0.0;
}

// The lens used may differ from the one asked for, so callers must read lens_id from the result.
// On an early return lens_id is still the requested lens and throw_ratio is 0.
ModelPickResult ProjectorDatabase::ResolveThrowRatio(std::int32_t id_projector, std::int32_t id_lens,
                                                     double wanted_ratio) const {
    ModelPickResult result;
    result.lens_id = id_lens;
    result.projector_found = FindProjector(id_projector) != nullptr;
    if (!result.projector_found) return result;
    const std::int32_t lens = ResolveLensOfProjector(id_projector, id_lens);
    if (lens <= 0) return result;
    const RelationRecord* relation = FindRelation(id_projector, lens);
    if (!relation) return result;
    result.relation_found = true;
    result.lens_id = lens;
    const CommercialWindow window = CommercialThrowWindow(*relation);
    result.throw_ratio = window.min;
    // For a window of 1.2 to 1.8, a wanted 2.5 gives 1.8 and a wanted 1.0 gives 1.2. A wanted
    // ratio of 0 or below means no wish and keeps the minimum, 1.2.
    if (wanted_ratio > 0.0) result.throw_ratio = std::min(window.max, std::max(window.min, wanted_ratio));
    return result;
}

// Filled in three stages, projector, lens and relation, each with its own found flag. Both ids are
// echoed even when nothing is found, and the lens is taken as given, without falling back to a
// default.
ProjectorDescription ProjectorDatabase::DescribeProjector(std::int32_t id_projector, std::int32_t id_lens,
                                                          bool quad_pixel_on) const {
    ProjectorDescription d;
    d.projector_id = id_projector;
    d.lens_id = id_lens;
    const ProjectorRecord* p = FindProjector(id_projector);
    if (!p) return d;
    d.found = true;
    d.brand = LabelOr(FindBrand(p->IdBrand));
    if (const SeriesRow* series = FindSeries(p->IdSerie)) d.series = series->Label;
    d.label = p->Label;
    d.ref = p->Ref;
    d.model_3d_name = p->Model3DName;
    d.display_name = p->Label.empty() ? p->Ref : p->Label;
    d.chip_technology = LabelOr(FindChipTechnology(ParseId(p->IdChipTechnology)));
    d.lamp_type = LabelOr(FindLampType(ParseId(p->IdLampType)));
    d.matrix_h = p->MatrixH;
    d.matrix_v = p->MatrixV;
    d.has_quad_pixel = p->HasQuadPixelDrive;
    // A request for quad pixel counts only on a projector that has the drive.
    d.quad_pixel_on = p->HasQuadPixelDrive && quad_pixel_on;
    // An unpublished width is copied as it stands, since doubling would turn the marker -1 into
    // -2.
    if (p->MatrixH <= 0) {
        d.resolution_h = p->MatrixH;
        d.resolution_v = p->MatrixV;
    } else {
        // A 1920 x 1200 matrix with the drive gives a quad resolution of 3840 x 2400, and
        // resolution_h and resolution_v take those values only while quad pixel is on. If the
        // height is unknown neither side is doubled, so the pair stays consistent.
        const bool quad_known = p->MatrixV > 0;
        if (p->HasQuadPixelDrive && quad_known) {
            d.quad_resolution_h = 2 * p->MatrixH;
            d.quad_resolution_v = 2 * p->MatrixV;
        }
        const bool doubled = d.quad_pixel_on && quad_known;
        d.resolution_h = doubled ? 2 * p->MatrixH : p->MatrixH;
        d.resolution_v = doubled ? 2 * p->MatrixV : p->MatrixV;
    }
    d.image_ratio_h = p->ImageRatioH;
    d.image_ratio_v = p->ImageRatioV;
    d.chip_size_d = p->ChipSizeD;
    d.chip_size_l = p->ChipSizeL;
    d.refresh_rate = p->RefreshRate;
    d.contrast_ratio = p->ContrastRatio;
    d.lumens_normal_iso = p->LumensNormalISO;
    d.lumens_normal_ansi = p->LumensNormalANSI;
    d.lumens_eco_iso = p->LumensEcoISO;
    d.lumens_eco_ansi = p->LumensEcoANSI;
    d.published_lumens = PublishedLumens(*p);
    d.width = p->Width;
    d.height = p->Height;
    d.depth = p->Depth;
    d.weight = p->Weight;
    d.chassis_color = LabelOr(FindChassisColor(p->IdChassisColor));
    d.lens_mounting = LabelOr(FindLensMounting(p->IdLensMounting));
    d.power_normal = p->PowerNormal220;
    d.power_eco = p->PowerEco220;
    d.power_strike = p->PowerStrike220;
    d.vertical_inclination = p->VInclination;
    d.horizontal_inclination = p->HInclination;
    d.stack_max = p->StackMaxWNF;
    d.stack_height = p->StackHeightWNF;

    if (id_lens <= 0) return d;
    if (const LensRecord* lens = FindLens(id_lens)) {
        d.lens_found = true;
        d.lens_display_name = lens->Label.empty() ? lens->Ref : lens->Label;
        d.lens_label = lens->Label;
        d.lens_ref = lens->Ref;
        d.lens_model_3d_name = lens->Model3DName;
        d.lens_type = LabelOr(FindLensType(lens->IdLensType));
        d.min_f_value = lens->MinFValue;
        d.max_f_value = lens->MaxFValue;
        d.lens_weight = lens->Weight;
    }
    // Looked up apart from the lens record, so relation_found can be true while lens_found is
    // false.
    if (const RelationRecord* relation = FindRelation(id_projector, id_lens)) {
        d.relation_found = true;
        // The commercial pair is only put in order, while the throw pair is also floored: stored
        // values 0 and 0 give 0 to 0 here and 0.01 to 0.01 below.
        d.commercial_min = std::min(relation->CommercialRatioMin, relation->CommercialRatioMax);
        d.commercial_max = std::max(relation->CommercialRatioMin, relation->CommercialRatioMax);
        const CommercialWindow window = CommercialThrowWindow(*relation);
        d.throw_ratio_min = window.min;
        d.throw_ratio_max = window.max;
        d.light_loss_wide = relation->LuminosityLossW;
        d.light_loss_tele = relation->LuminosityLossT;
    }
    return d;
}

// Projector offers come first, then those of the lens relation. An accessory listed in both tables
// appears twice, told apart by its source.
std::vector<AccessoryOffer> ProjectorDatabase::AccessoriesWithConflicts(std::int32_t id_projector,
                                                                       std::int32_t id_lens) const {
    std::vector<AccessoryOffer> offers;
    if (id_projector <= 0) return offers;
    for (const ProjectorAccessoryRow* row : ProjectorAccessories(id_projector)) {
        // Conflicts are recorded per projector, lens and accessory, so without a lens there is
        // nothing to look up.
        const std::int32_t conflict = id_lens > 0 ? ConflictType(id_projector, id_lens, row->IdAccessory) : 0;
        offers.push_back({row->IdAccessory, kOfferedForProjector, conflict});
    }
    if (id_lens > 0) {
        for (const RelationAccessoryRow* row : RelationAccessories(id_projector, id_lens)) {
            offers.push_back({row->IdAccessory, kOfferedForRelation, 0});
        }
    }
    return offers;
}

// The accessory must be offered for this projector; being a frame is not enough. The result holds
// plain pointers and does not keep the database alive.
ProjectorFrame ProjectorDatabase::FindProjectorFrame(std::int32_t id_projector, std::int32_t id_accessory) const {
    if (id_projector <= 0 || id_accessory <= 0) return {};
    for (const ProjectorAccessoryRow* row : ProjectorAccessories(id_projector)) {
        if (row->IdAccessory != id_accessory) continue;
        const AccessoryRecord* accessory = FindAccessory(id_accessory);
        const AccessoryFrameRow* frame = FindAccessoryFrame(id_accessory);
        if (accessory && frame) return {accessory, frame};
        return {};
    }
    return {};
}

std::vector<std::string> LensModelNamesOfProjector(const ProjectorDatabase& db, std::int32_t id_projector,
                                                   std::int32_t skip_lens) {
    std::vector<std::string> names;
    if (id_projector <= 0) return names;
    std::unordered_set<std::string> seen;
    for (const LensRecord* lens : db.LensesOfProjector(id_projector)) {
        // The lens is left out by id, not by model name, so another lens that shares its model
        // still adds that name.
        if (lens->IdLens == skip_lens || lens->Model3DName.empty()) continue;
        // The set only detects repeats while the vector keeps lens order: models A, B, A give A,
        // B.
        if (seen.insert(lens->Model3DName).second) names.push_back(lens->Model3DName);
    }
    return names;
}

std::int32_t ProjectorDatabase::LoadProjectorModels(std::int32_t id_projector, std::int32_t skip_lens) const {
    std::int32_t found = 0;
    for (const std::string& name : LensModelNamesOfProjector(*this, id_projector, skip_lens)) {
        // Names are distinct, so a model shared by several lenses is requested and counted once.
        if (ModelGeometry(name)) ++found;
    }
    return found;
}

bool IsUnknownSpec(double value, bool zero_too) { return value < 0.0 || (value == 0.0 && zero_too); }

// With a fallback of 5, a value of -1 gives 5, and 0 gives 5 only when zero_too is set, otherwise
// 0.
double SpecValue(double value, double fallback, bool zero_too) {
    return IsUnknownSpec(value, zero_too) ? fallback : value;
}

ModelExtents ComputeModelExtents(const std::vector<Vector3D>& points) {
    ModelExtents extents;
    if (points.empty()) return extents;
    extents.valid = true;
    // Starting from the first point rather than the origin keeps the box tight: x values 2 and 5
    // give a minimum of 2, not 0.
    extents.min = extents.max = points.front();
    for (const Vector3D& p : points) {
        extents.min = {std::min(extents.min.x, p.x), std::min(extents.min.y, p.y), std::min(extents.min.z, p.z)};
        extents.max = {std::max(extents.max.x, p.x), std::max(extents.max.y, p.y), std::max(extents.max.z, p.z)};
    }
    return extents;
}

}  // namespace common_ketra
