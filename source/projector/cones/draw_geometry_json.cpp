/*
 * Builds the JSON description of what a projector's drawing shows: its frame, screen and far
 * rectangles, the cones of stacked units and the markers for the ends of the throw range. The
 * container is first reduced to a screen width, throw ratio, pixel matrix and shifts. From these
 * come the optics, the cone frame and one screen distance, which the rectangles, unit cones and
 * markers then share. The throw range is settled separately and feeds the reported limits and the
 * markers. Lengths stay in the host's centimetres.
 */
#include "projector/cones/draw_geometry_json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "function_catalogue/parity_json.h"
#include "math/lens_window.h"
#include "math/projected_rect.h"
#include "projector/cones/cone_description.h"
#include "projector/object/projector_generator.h"
#include "projector/object/projector_params.h"
#include "projector/object/screen_drawing.h"
#include "projector/object/stack.h"
#include "projector/object/stack_frame.h"
#include "projector/optics/optics_update.h"

namespace cinema {

namespace {

constexpr double kLengthFloor = 0.001;  // cm; also the smallest throw ratio
constexpr double kCustomRangeFloor = 0.01;
constexpr double kRefusedShift = 1e-9;
constexpr Int32 kUnresolvedColumns = 1920;
constexpr Int32 kUnresolvedRows = 1080;

// A NaN value also yields the floor, because the comparison is false; std::max(value, floor) would
// pass the NaN on.
double AtLeast(double value, double floor) {
    return value > floor ? value : floor;
}

// Keeps the aspect division away from zero and negative sides: a matrix of 0 by 0 gives 1 / 1.
double MatrixSide(Int32 pixels) {
    return pixels < 2 ? 1.0 : static_cast<double>(pixels);
}

nlohmann::json RectQuadJson(const common_ketra::ProjectedRect& rect) {
    return WriteQuadJson(MirrorCornersToHost(rect));
}

// The throw-ratio range the drawing shows: the start values, a trusted resolved range, then the mounted
// lens's window of an unlocked catalogue lens.
void DrawRange(const BaseContainer& bc, const ResolvedProjector* record, double sw, Int32 columns, Int32 rows,
               double& tr_min, double& tr_max) {
    const bool custom = IsCustomProjector(&bc);
    if (custom) {
        tr_min = AtLeast(bc.GetFloat(kCustomTrMin), kCustomRangeFloor);
        tr_max = AtLeast(bc.GetFloat(kCustomTrMax), kCustomRangeFloor);
    } else if (record) {
        tr_min = record->tr_min;
        tr_max = record->tr_max;
    } else {
        tr_min = 0.8;
        tr_max = 1.5;
    }
    Float lo = 0.0;
    Float hi = 0.0;
    // A range found here replaces the start values for custom projectors too. On failure lo and hi
    // are ignored and the start values remain.
    if (ResolveOpticsRangeOnObject(&bc, record, sw, lo, hi)) {
        tr_min = lo;
        tr_max = hi;
    }
    // A custom projector has no catalogue lens to look up, and a locked lens keeps the range
    // settled so far.
    if (custom || bc.GetBool(kProjectorLensLock)) return;
    std::vector<common_ketra::LensWindow> windows;
    CollectObjectLensWindows(&bc, sw, columns, rows, windows);
    const Int32 lens = bc.GetInt32(kProjectorLens);
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [&](const common_ketra::LensWindow& w) { return w.lens_id == lens; });
    // A lens that is not in the list, or a window with a limit of 0 or less, leaves the earlier
    // range in place. The upper limit is raised to the lower one if needed, so a window of 1.2 to
    // 0.9 becomes 1.2 to 1.2.
    if (it != windows.end() && it->tr_min > 0.0 && it->tr_max > 0.0) {
        tr_min = it->tr_min;
        tr_max = std::max(it->tr_max, it->tr_min);
    }
}

}  // namespace

nlohmann::json WriteQuadJson(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    return nlohmann::json::array({WriteVec3Json(a), WriteVec3Json(b), WriteVec3Json(c), WriteVec3Json(d)});
}

nlohmann::json WriteQuadJson(const std::array<Vector, 4>& quad) {
    return WriteQuadJson(quad[0], quad[1], quad[2], quad[3]);
}

nlohmann::json ProjectorGenerator::WriteDrawGeometryJson(BaseObject* object, const BaseContainer* container) {
    // The container must not be null, as it is dereferenced here without a check.
    const BaseContainer& bc = *container;
    const bool custom = IsCustomProjector(container);
    // The record counts as resolved just when it came from the database; a null record selects the
    // fallbacks below.
    const ResolvedProjector* record = model_record.from_database ? &model_record : nullptr;
    const double sw = AtLeast(bc.GetFloat(kProjectorScreenWidth), kLengthFloor);
    const double t = AtLeast(bc.GetFloat(kProjectorThrowRatio), kLengthFloor);

    Int32 columns = kUnresolvedColumns;
    Int32 rows = kUnresolvedRows;
    if (custom) {
        columns = bc.GetInt32(kCustomMatrixWidth);
        rows = bc.GetInt32(kCustomMatrixHeight);
    } else if (record) {
        columns = record->matrix_h;
        rows = record->matrix_v;
    }
    // Height over width, so the unresolved 1920 by 1080 matrix gives 0.5625.
    const double aspect = MatrixSide(rows) / MatrixSide(columns);
    const common_ketra::ConeOptics optics{t, aspect, sw,
                                          bc.GetFloat(kProjectorShiftH) + bc.GetFloat(kProjectorLensCentreX),
                                          bc.GetFloat(kProjectorShiftV) + bc.GetFloat(kProjectorLensCentreY)};

    ConeSource source = ReadConeSource(object);
    // The given container replaces the one the source was read with, so the frame and distance
    // follow the same settings as the rest of the output. This has to happen before ConeFrameOf.
    source.container = container;
    const Matrix frame = ConeFrameOf(source);
    const double d = ConeScreenDistance(source, frame.off, sw, t);

    double tr_min = 0.0;
    double tr_max = 0.0;
    DrawRange(bc, record, sw, columns, rows, tr_min, tr_max);

    nlohmann::json out;
    out["draw_mat"] = WriteMatrixJson(frame);
    out["d_scr"] = d;
    out["tr_min"] = tr_min;
    out["tr_max"] = tr_max;
    out["screen"] = RectQuadJson(common_ketra::ProjectedScreenAt(optics, d));
    const std::array<Vector, 4> far = MirrorCornersToHost(common_ketra::ProjectedRectAt(optics, d));
    out["far"] = WriteQuadJson(far);

    nlohmann::json apexes = nlohmann::json::array();
    const StackFrameInfo stack = ResolveStackFrame(container, record);
    // Each count is raised to at least 1 before multiplying, so 2 units with a cross count of 0
    // still make 2. A single projector gets an empty "apexes" array.
    if (stack.stacked && std::max(stack.units, 1) * std::max(stack.units_cross, 1) >= 2) {
        // A missing parameter counts as fitting; GetBool alone could not tell it from a stored
        // false.
        const bool fits = bc.Contains(kProjectorRigFits) ? bc.GetBool(kProjectorRigFits) : true;
        std::vector<StackUnitPlacement> placements;
        ListStackUnitPlacements(container, record, stack, sw, fits, placements);
        for (const StackUnitPlacement& p : placements) {
            // Marks a unit whose shift was corrected in either direction. The 1e-9 threshold keeps
            // rounding noise from counting as a correction.
            const bool own =
                std::fabs(p.correction_h) > kRefusedShift || std::fabs(p.correction_v) > kRefusedShift;
            // The lens centre is added to the unit's shifts just as it is for the main optics, so
            // both cones use the same reference.
            const std::array<Vector, 4> c =
                StackUnitConeOnObject(p.offset, p.shift_h + bc.GetFloat(kProjectorLensCentreX),
                                      p.shift_v + bc.GetFloat(kProjectorLensCentreY), t, aspect, d, far, own);
            apexes.push_back(
                {{"apex", WriteVec3Json(Vector(p.offset.x, p.offset.y, 0.0))}, {"c", WriteQuadJson(c)}});
        }
    }
    out["apexes"] = std::move(apexes);

    // Both marker pairs use the same optics, range limits and distance and differ in the
    // hold_distance flag alone.
    const auto markers = [&](bool hold_distance) {
        const std::array<common_ketra::ProjectedRect, 2> f =
            common_ketra::LensChangeFrames(optics, tr_min, tr_max, hold_distance, d);
        return nlohmann::json::array({RectQuadJson(f[0]), RectQuadJson(f[1])});
    };
    out["markers_width"] = markers(false);
    out["markers_l"] = markers(true);
    return out;
}

}  // namespace cinema
