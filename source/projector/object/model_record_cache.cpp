// The projector's cached catalogue record and its lens-shift zone.
#include <filesystem>

#include "database_access.h"
#include "math/image_circle.h"
#include "projector/object/projector_generator.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Exact comparison; NaN never equals.
bool SameColour(const Vector& a, const Vector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

void ProjectorGenerator::SetShiftZone(const std::vector<common_ketra::Point2D>& points, Float scale,
                                      Float aspect) {
    shift_zone_points = points;
    shift_zone_edges.clear();
    const auto n = static_cast<Int32>(points.size());
    for (Int32 i = 0; i < n; ++i) shift_zone_edges.emplace_back(i, (i + 1) % n);
    shift_zone_width = scale;
    shift_zone_aspect = aspect;
}

common_ketra::ImageCirclePolygon ProjectorGenerator::ShiftZonePolygon() const {
    common_ketra::ImageCirclePolygon polygon;
    polygon.points = shift_zone_points;
    polygon.matrix_width = shift_zone_width;
    polygon.aspect = shift_zone_aspect;
    return polygon;
}

const ResolvedProjector* ProjectorGenerator::GetCachedModelRecord(const BaseContainer* container) {
    if (!container) {
        model_record_valid = false;
        return nullptr;
    }
    if (IsCustomProjector(container)) {
        model_record_valid = false;
        RefreshCustomShiftZone(*container);
        return nullptr;
    }
    const Int32 model = container->GetInt32(kProjectorModel);
    const Int32 lens = container->GetInt32(kProjectorLens);
    const Vector colour = container->GetVector(kProjectorCasingColour, Vector(1.0, 1.0, 1.0));
    const Int32 frame = EffectiveFrameChoice(container);
    const Int32 accessory = container->GetInt32(kHandAccessory);

    const auto same_key = [&] {
        return model_record_valid && model_record_stale == 0 && model == model_record_model &&
               lens == model_record_lens && SameColour(colour, model_record_colour) &&
               frame == model_record_frame && accessory == model_record_accessory;
    };
    // Once the pass has checked the catalogue, a record found current for the same catalogue generation
    // needs neither the catalogue nor its file again.
    const UInt64 checked = CheckedCatalogueGeneration();
    if (checked != 0 && checked == model_record_generation && same_key()) return &model_record;

    // One acquisition serves the check and the fill; the file and its write time are the cache's, as it
    // found them (once per evaluation pass), so the file itself is not looked at here.
    const auto database = AcquireProjectorDatabase();
    if (!database) {
        model_record_valid = false;
        return nullptr;
    }
    Int64 file_time = 0;
    const bool same_file = ProjectorDatabaseFileIs(model_record_file, file_time);
    const bool holds = same_file && same_key() && (file_time == 0 || file_time == model_record_file_time);
    if (holds) {
        model_record_generation = CheckedCatalogueGeneration(database.get());
        return &model_record;
    }
    // The time the cache stamped the acquired catalogue with; when the cache moved on to another since, the
    // record filled from the acquired one is filled again next time.
    std::filesystem::path file;
    const bool of_acquired = ProjectorDatabaseFile(file, file_time, database.get());
    if (file.empty()) {
        model_record_valid = false;
        return nullptr;
    }
    const bool time_known = file_time != 0;

    const Int32 previous_model = model_record_model;
    ResolvedProjector fresh;
    fresh.Init();
    if (model > 0) FillResolvedProjectorFromDatabase(container, fresh, database.get());
    model_record = fresh;
    model_record_valid = true;
    model_record_stale = of_acquired ? 0 : 1;
    model_record_model = model;
    model_record_lens = lens;
    model_record_file = file;
    model_record_colour = colour;
    model_record_frame = frame;
    model_record_accessory = accessory;
    if (time_known) model_record_file_time = file_time;
    model_record_generation = of_acquired ? CheckedCatalogueGeneration(database.get()) : 0;
    CopyShiftZoneFromRecord();
    if (model != previous_model && model_record.from_database) {
        PrefetchProjectorModels(model, model_record.id_lens);
    }
    fresh.Release();
    return &model_record;
}

void ProjectorGenerator::CopyShiftZoneFromRecord() {
    shift_zone_points.clear();
    shift_zone_edges.clear();
    shift_zone_width = 0.0;
    if (model_record.image_circle_points.size() < 3) return;
    SetShiftZone(model_record.image_circle_points, 1.0, model_record.aspect);
}

void ProjectorGenerator::RefreshCustomShiftZone(const BaseContainer& container) {
    const common_ketra::ShiftTravel travel = common_ketra::CustomShiftTravelRaw(
        container.GetFloat(kCustomShiftUp), container.GetFloat(kCustomShiftDown),
        container.GetFloat(kCustomShiftLeft), container.GetFloat(kCustomShiftRight),
        container.GetInt32(kCustomMatrixWidth), container.GetInt32(kCustomMatrixHeight));
    const std::vector<common_ketra::Point2D> zone = common_ketra::CustomShiftZone(travel);
    const bool unchanged = zone == shift_zone_points && shift_zone_edges.size() == shift_zone_points.size() &&
                           shift_zone_width == 1.0 && shift_zone_aspect == travel.aspect;
    if (unchanged) return;
    SetShiftZone(zone, 1.0, travel.aspect);
}

}  // namespace cinema
