// The calculation block of one projector: from its optics input and the block's request, the screen width,
// throw distance and ratio, pixel size, illuminance, lens range and windows, lens count and status, plus the
// operations that keep a width or throw ratio inside the lens ranges. Lengths are in the caller's unit,
// given as units per metre; pixel sizes in millimetres, illuminance in lux.
#pragma once

#include <cstdint>
#include <vector>

#include "db/catalogue_records.h"
#include "math/lens_window.h"

namespace common_ketra {

class ProjectorDatabase;

// Calculation mode indices (the projector stores them as 1 to 4).
inline constexpr int32_t kModeScreenWidth = 0;
inline constexpr int32_t kModeDistance = 1;
inline constexpr int32_t kModePixelSize = 2;
inline constexpr int32_t kModeIlluminance = 3;

// The index of a stored mode: 2, 3 and 4 give 1, 2 and 3; anything else 0.
int32_t CalculationModeIndex(int32_t stored_mode);

struct OpticsInput {
    std::vector<RelationRecord> relations;  // this projector's relations (RelationsOfProjector)
    int32_t id_projector = 0;
    bool db_mode = false;      // a catalogue model, not a custom projector
    bool has_db_data = false;  // db_mode and the catalogue record was found
    int32_t built_lens_id = 0;
    int32_t selected_lens_id = 0;
    bool lens_locked = false;
    bool use_formula_range = false;
    double custom_tr_min = 0.01;
    double custom_tr_max = 1.5;
    int32_t matrix_h = 1920;  // below 2 counts as 1
    int32_t matrix_v = 1080;
    int32_t pixel_scale = 1;  // 2 with quad-pixel drive; below 2 counts as 1
    double lumens = 0.0;
    bool lens_loss_preference = false;
    double units_per_metre = 1.0;  // not above 0 counts as 1

    // Matrix (below 2 becomes 1), lumens (negative becomes 0) and an ordered custom range (a bound not above
    // 0 becomes 0.01 or 1.5; minimum at least 0.01).
    void SetCustom(int32_t columns, int32_t rows, double lumens_value, double custom_minimum,
                   double custom_maximum);
};

struct OpticsRequest {
    int32_t mode = kModeScreenWidth;
    bool target_drag = false;  // the change comes from dragging the target, not from the block
    double sw = 0.0;
    double sw_request = 0.0;
    double distance = 0.0;
    double pixel_mm = 0.0;
    double lux = 0.0;
    double throw_ratio = 0.0;
    double scene_distance = 0.0;  // lens to target surface; 0 when not measured
    int32_t previous_lens_count = -1;
};

struct OpticsResult {
    double sw = 0.0;
    double distance = 0.0;
    double throw_ratio = 0.0;
    double pixel_mm = 0.0;
    double lux = 0.0;
    double height = 0.0;
    double sw_wanted = 0.0;
    double l_needed = 0.0;
    double pixel_request = 0.0;
    double lux_request = 0.0;
    bool store_sw_request = false;
    double sw_request = 0.0;
    double tr_min = 0.01;
    double tr_max = 100.0;
    bool tr_range_trusted = false;
    double dist_low = 0.0;
    double dist_high = 0.0;
    double lumens_out = 0.0;
    double lens_loss_percent = 0.0;
    int32_t lens_count = -1;
    int32_t status = 0;
    int32_t display_h = 0;
    int32_t display_v = 0;
    std::vector<LensWindow> windows;
    int32_t selected_window = -1;
};

struct ResyncedOptics {
    double screen_width = 0.0;
    double throw_ratio = 0.0;
    double distance = 0.0;
    bool has_pixel = false;
    double pixel_mm = 0.0;
    bool has_lux = false;
    double lux = 0.0;
    bool valid = false;
};

struct OptionalThrowRatio {
    double value = 0.0;
    bool valid = false;
};

// Copies of the projector's relations in catalogue order, without their image-circle polygons.
std::vector<RelationRecord> RelationsOfProjector(const ProjectorDatabase& database, int32_t projector_id);

OpticsResult SolveOptics(const OpticsInput& input, const OpticsRequest& request);

// The range of the active (built) lens from the windows at that width and distance.
ThrowRatioRange ResolveOpticsRange(const OpticsInput& input, int32_t mode, double width, double distance);

// The width clamped so that scene distance / width lies in the lens range, then moved out of a gap
// between lens windows.
double ClampScreenWidthToThrow(const OpticsInput& input, int32_t mode, double distance, double width,
                               double scene_distance);

// When scene distance / width falls between the projector's lens windows, the width at which it lies just
// inside the nearest window (the selected lens's preferred); at most 6 re-collections.
double SnapScreenWidthOutOfLensGap(const OpticsInput& input, int32_t mode, double distance, double width,
                                   double scene_distance);

// The optics after the target moved to `target_distance`.
ResyncedOptics ResyncOpticsToTarget(const OpticsInput& input, const OpticsRequest& request,
                                    double target_distance);

// The built lens's light loss in percent at the throw ratio (0 unless the preference asks for it).
double LensLossForRelation(const OpticsInput& input, double throw_ratio);

// -1 unless the lens is locked with a relation; else 1 when the ratio lies in its range (0.01 % margin).
int32_t LockedLensCoverCount(const OpticsInput& input, int32_t mode, double width, double distance,
                             double throw_ratio);

// distance / sw for an unlocked catalogue lens, when both are usable.
OptionalThrowRatio ThrowRatioToReselectLens(const OpticsInput& input, const OpticsRequest& request,
                                            double distance);

int32_t ProjectorPixelScale(bool catalogue_model, bool model_has_quad_pixel, bool quad_pixel_on);

}  // namespace common_ketra
