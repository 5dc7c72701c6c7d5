/*
 * Writes the projector's viewport geometry as JSON, built from the same image, range and rig
 * helpers that the drawing uses. WriteDrawGeometryJson first fixes the image parameters, the cone
 * frame and one screen distance, then derives the screen, the far rectangle, the cones of a rig
 * and the lens-change markers from them. The quads pass through WriteQuadJson, so they share one
 * form, and rectangles are mirrored to host axes first.
 */
#include "projector/object/draw_geometry_json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "json/parity_json.h"
#include "math/projected_rect.h"
#include "projector/object/cone_description.h"
#include "projector/object/draw_image.h"
#include "projector/object/projector_generator.h"
#include "projector/object/screen_drawing.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

// A rig unit whose shift corrections both stay within this size counts as uncorrected.
constexpr double kRefusedShift = 1e-9;

nlohmann::json RectQuadJson(const common_ketra::ProjectedRect& rect) {
    return WriteQuadJson(MirrorCornersToHost(rect));
}

}  // namespace

nlohmann::json WriteQuadJson(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    return nlohmann::json::array({WriteVec3Json(a), WriteVec3Json(b), WriteVec3Json(c), WriteVec3Json(d)});
}

nlohmann::json WriteQuadJson(const std::array<Vector, 4>& quad) {
    return WriteQuadJson(quad[0], quad[1], quad[2], quad[3]);
}

nlohmann::json ProjectorGenerator::WriteDrawGeometryJson(BaseObject* object, const BaseContainer* container) {
    const BaseContainer& bc = *container;
    // Null stands for a projector without a catalogue model; the range call below can take the
    // member itself because ResolveDrawThrowRange tests from_database before reading its bounds.
    const ResolvedProjector* record = model_record.from_database ? &model_record : nullptr;
    const DrawImage image = ReadDrawImage(bc, record);
    const double sw = image.width;
    const double t = image.throw_ratio;
    const double aspect = image.optics.aspect;
    const common_ketra::ConeOptics& optics = image.optics;

    ConeSource source = ReadConeSource(object);
    // The container passed in replaces the one found on the object before frame and distance are
    // computed, so both follow the same parameters as the image.
    source.container = container;
    const Matrix frame = ConeFrameOf(source);
    const double d = ConeScreenDistance(source, frame.off, sw, t);

    const DrawThrowRange range = ResolveDrawThrowRange(bc, &model_record, image);
    const double tr_min = range.lo;
    const double tr_max = range.hi;

    nlohmann::json out;
    out["draw_mat"] = WriteMatrixJson(frame);
    out["d_scr"] = d;
    out["tr_min"] = tr_min;
    out["tr_max"] = tr_max;
    out["screen"] = RectQuadJson(common_ketra::ProjectedScreenAt(optics, d));
    const std::array<Vector, 4> far = MirrorCornersToHost(common_ketra::ProjectedRectAt(optics, d));
    out["far"] = WriteQuadJson(far);

    // The array is written even for a single projector, where it stays empty, so the key is
    // present in each result.
    nlohmann::json apexes = nlohmann::json::array();
    const StackFrameInfo stack = ResolveStackFrame(container, record);
    if (stack.IsMultiUnit()) {
        // A container without this entry counts as fitting.
        const bool fits = bc.Contains(kProjectorRigFits) ? bc.GetBool(kProjectorRigFits) : true;
        std::vector<StackUnitPlacement> placements;
        ListStackUnitPlacements(container, record, stack, sw, fits, placements);
        for (const StackUnitPlacement& p : placements) {
            const bool own =
                std::fabs(p.correction_h) > kRefusedShift || std::fabs(p.correction_v) > kRefusedShift;
            // The lens centre is added to each unit's shift here, just as ReadDrawImage adds it to
            // the shifts of the whole image.
            const std::array<Vector, 4> c =
                StackUnitConeOnObject(p.offset, p.shift_h + bc.GetFloat(kProjectorLensCentreX),
                                      p.shift_v + bc.GetFloat(kProjectorLensCentreY), t, aspect, d, far, own);
            apexes.push_back(
                {{"apex", WriteVec3Json(Vector(p.offset.x, p.offset.y, 0.0))}, {"c", WriteQuadJson(c)}});
        }
    }
    out["apexes"] = std::move(apexes);

    // Yields two frames, for the ends of the throw-ratio range; the flag selects whether the
    // distance d is held between them.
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
