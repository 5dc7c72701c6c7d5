// Which projector handle lies under the mouse: the gauge, the handle icons, the lens-shift pad with its
// icon strip and the body, in that order; on a press also the capture of the drag and a click on a gauge
// bar. The screen geometry here (icon points, the own camera's fixed points, the body box, the gauge bars)
// is shared with the drawing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "math/calc_input_rules.h"
#include "math/handle_icons.h"
#include "math/optics_solver.h"
#include "math/throw_ratio_gauge.h"
#include "preferences.h"
#include "projector/object/consistency.h"
#include "projector/object/lookups.h"
#include "projector/object/names.h"
#include "projector/object/projector_generator.h"
#include "projector/object/shift_pad.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Used for both the focal length and the aperture, so a camera without data gets a ratio of 1: the
// view is as wide as the distance to it.
constexpr Float kCameraLensDefault = 36.0;
// Lower bound for both lens values; BankingHandleScreenPoint divides by the focal length.
constexpr Float kCameraMinimum = 0.001;
constexpr Float kDoubleClickMs = 400.0;
// Floor for lengths and throw ratios before they are divided by or multiplied, and the limit under
// which a computed length is rejected.
constexpr Float kLengthFloor = 0.001;
constexpr double kUnitsPerMetre = 100.0;

// The slot of a handle in the icon layout; -1 for handles without an icon.
Int32 IconSlotOf(Int32 id) {
    for (Int32 slot = 0; slot < kHandleIconSlots; ++slot) {
        if (kHandleIconHandles[slot] == id) return slot;
    }
    return -1;
}

// Pixel edges of a view as floats, so that a centre may fall on half a pixel. All zeros stand for
// a missing view, which is why users of the width clamp it to at least 1.
struct ViewFrame {
    Float left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    Float CentreX() const { return (left + right) / 2.0; }
    Float CentreY() const { return (top + bottom) / 2.0; }
    Float Width() const { return right - left; }
};

ViewFrame FrameOf(const BaseDraw* view) {
    ViewFrame f;
    if (!view) return f;
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    f.left = l;
    f.top = t;
    f.right = r;
    f.bottom = b;
    return f;
}

// The edges count as inside. An all-zero rectangle would therefore contain the point 0, 0, so
// callers check that the gauge is valid first.
bool Inside(const GaugeRect& r, Float x, Float y) {
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

}  // namespace

// Both outputs are set before anything can fail, so a null camera or one without a container still
// yields usable values and callers need no error path.
void ProjectorCameraLens(const BaseObject* camera, Float& focal, Float& aperture) {
    focal = aperture = kCameraLensDefault;
    const BaseContainer* bc = camera ? camera->GetDataInstance() : nullptr;
    if (!bc) return;
    focal = std::max(bc->GetFloat(kCameraFocus, kCameraLensDefault), kCameraMinimum);
    aperture = std::max(bc->GetFloat(kCameraAperture, kCameraLensDefault), kCameraMinimum);
}

namespace {

// Whether a click on the banking handle is the second of a double click: then the banking is reset.
bool BankingDoubleClick(ProjectorGenerator& g, BaseObject* op, BaseContainer* bc) {
    // The first click only stores its time and arms the pair; a second one less than 400 ms later
    // resets. Clicks at 1000 and 1300 ms reset the banking, while clicks at 1000 and 1500 ms make
    // the second one the start of a new pair. On true the callers return without capturing, so no
    // drag starts from the reset.
    const Float now = GeGetTimer();
    HandleDragState& s = g.drag_state;
    if (s.banking_clicked && now - s.banking_click_time < kDoubleClickMs) {
        bc->SetFloat(kProjectorBank, 0.0);
        // Disarmed, so that a quick third click starts a new pair instead of resetting again.
        s.banking_clicked = false;
        op->SetDirty(DirtyFlags::Data);
        EventAdd();
        return true;
    }
    s.banking_click_time = now;
    s.banking_clicked = true;
    return false;
}

}  // namespace

// The camera is looked up in the generated cache and compared by pointer with the view's scene
// camera, so the answer is false as long as the cache holds no such camera.
bool IsOwnCameraView(const BaseObject* object, const BaseDraw* view) {
    if (!object || !view) return false;
    const BaseObject* camera = FindProjectorCamera(object->GetCache());
    return camera && view->GetSceneCamera(object->GetDocument()) == camera;
}

// Seen through the projector's own camera, these two handles get fixed screen points instead of
// projected ones. In a frame of 1920 x 1080 at the origin the target is at 960, 540 and the width
// handle 110 pixels higher at 960, 430. When the result is false the point is left untouched and
// the caller has to project the handle itself.
bool CameraViewHandlePoint(const BaseObject* object, const BaseDraw* view, Int32 id, Vector& point) {
    if ((id != kHandleTarget && id != kHandleScreenWidth) || !IsOwnCameraView(object, view)) return false;
    const ViewFrame f = FrameOf(view);
    point = Vector(f.CentreX(), f.CentreY() - (id == kHandleScreenWidth ? 110.0 : 0.0), 0.0);
    return true;
}

// Walks the siblings in a loop and the children by recursion. Results are appended, so the caller
// supplies an empty list; a null first object adds nothing.
void CollectBodyObjects(BaseObject* first, std::vector<BaseObject*>& out) {
    for (BaseObject* o = first; o; o = o->GetNext()) {
        // The exact name is the only mark of a body part, so the generated objects must keep it or
        // they drop out of the hit test. Nothing below a match is searched.
        if (o->GetName().Utf8() == "Body") {
            out.push_back(o);
        } else {
            CollectBodyObjects(o->GetDown(), out);
        }
    }
}

// Returns an index into gauge.slots, or -1. Coordinates are first turned into along and across the
// axis, so that one loop serves both the horizontal and the vertical gauge.
Int32 FindGaugeBarAt(const TrGaugeLayout& gauge, Float x, Float y) {
    if (!gauge.valid) return -1;
    const Float along = gauge.horizontal ? x : y;
    const Float across = gauge.horizontal ? y : x;
    Float best = 1e9;
    Int32 found = -1;
    for (std::size_t i = 0; i < gauge.slots.size(); ++i) {
        const GaugeRect& r = gauge.slots[i].rect;
        const Float a0 = gauge.horizontal ? r.x0 : r.y0, a1 = gauge.horizontal ? r.x1 : r.y1;
        const Float c0 = gauge.horizontal ? r.y0 : r.x0, c1 = gauge.horizontal ? r.y1 : r.x1;
        // Extra reach at both ends of a bar. A fixed bar drawn from 300 to 302 reacts from 295 to
        // 307, which keeps narrow bars clickable.
        const Float widen = gauge.slots[i].fixed ? 5.0 : 1.0;
        if (along < a0 - widen || along > a1 + widen) continue;
        const Float distance = std::abs(across - (c0 + c1) / 2.0);
        // Half the spacing is added on either side: a bar 10 pixels thick with a spacing of 4
        // reacts up to 7 pixels from its centre line. The nearest centre wins, and at equal
        // distance the later bar, since only a larger distance is rejected.
        if (distance > (c1 - c0 + gauge.bar_spacing) / 2.0 || distance > best) continue;
        best = distance;
        found = static_cast<Int32>(i);
    }
    return found;
}

// The axis's pixel ends: a at the low throw ratio, b at the high one.
static void GaugeAxisEnds(const TrGaugeLayout& gauge, Float& a, Float& b) {
    // Screen y grows downwards, so on a vertical gauge the low ratio lies at the bottom edge and a
    // is greater than b. Code that needs an ordered range or a length has to allow for that.
    a = gauge.horizontal ? gauge.track.x0 : gauge.track.y1;
    b = gauge.horizontal ? gauge.track.x1 : gauge.track.y0;
}

// Interpolates between the logarithms of the range ends, so equal distances on the gauge are equal
// factors. With a range of 0.5 to 8 the middle of the track gives 2, not 4.25. Positions beyond
// the track yield the nearest end.
Float GaugeThrowRatioAtPosition(const TrGaugeLayout& gauge, Float position) {
    Float a = 0.0, b = 0.0;
    GaugeAxisEnds(gauge, a, b);
    // A track without length gives the low end instead of a division by zero.
    Float t = std::abs(b - a) > 1e-6 ? std::min((position - a) / (b - a), 1.0) : 0.0;
    // Written as a negated comparison so that a NaN also ends up at 0, along with negative values.
    if (!(t > 0.0)) t = 0.0;
    const Float lo = std::log(std::max(gauge.range_lo, 1e-6));
    const Float hi = std::log(std::max(gauge.range_hi, 1e-6));
    return std::exp(lo + t * (hi - lo));
}

Float SnapGaugeThrowRatio(const TrGaugeLayout& gauge, Float throw_ratio) {
    Float a = 0.0, b = 0.0;
    GaugeAxisEnds(gauge, a, b);
    // The axis length is passed as an absolute value because b - a is negative on a vertical
    // gauge.
    return common_ketra::GaugeSnapThrowRatio(gauge.windows, throw_ratio, gauge.range_lo, gauge.range_hi,
                                             std::abs(b - a), 6.0);
}

bool ProjectorGenerator::BankingHandleScreenPoint(BaseObject* op, BaseDraw* view, const BaseContainer* bc,
                                                  const HandleInfo& banking, Vector& point,
                                                  Float& angle) const {
    // Projects the handle by hand instead of through view->WS: it builds a camera frame looking
    // from the eye to the ring's centre and scales offsets from that centre to pixels. It works
    // only for the own camera's view. Point and angle are written only when the result is true.
    if (!op || !view || !bc || !IsOwnCameraView(op, view)) return false;
    const BaseObject* camera = FindProjectorCamera(op->GetCache());
    const Matrix global = GetObjectGlobalMatrix(op);
    // While the projector is held, the held position replaces the camera's, and the anchor, if
    // valid, replaces the ring's centre.
    const Vector eye = held ? held_position : camera->GetMg().off;
    const Vector look = held && anchor_valid ? anchor : global * banking.center;
    const Float length = (look - eye).GetLength();
    if (length < kLengthFloor) return false;
    const Vector forward = (look - eye) * (1.0 / length);
    Vector right = Cross(Vector(0.0, 1.0, 0.0), forward);
    // Looking straight up or down makes the cross product vanish; a fixed x axis then stands in
    // for a vector that could not be normalized.
    right = right.GetSquaredLength() < 1e-9 ? Vector(1.0, 0.0, 0.0) : right.GetNormalized();
    const Vector up = Cross(forward, right).GetNormalized();
    Float focal = 0.0, aperture = 0.0;
    ProjectorCameraLens(camera, focal, aperture);
    const ViewFrame f = FrameOf(view);
    // Scene units per pixel at the distance of the look point. At a distance of 400 with equal
    // focal length and aperture and a frame 800 pixels wide, k is 0.5, so a point 50 units to the
    // right lands 100 pixels right of the centre.
    const Float k = length * aperture / focal / std::max(f.Width(), 1.0);
    if (k < 1e-9) return false;
    const Vector p = global * banking.position;
    point = Vector(f.CentreX() + Dot(p - look, right) / k, f.CentreY() - Dot(p - look, up) / k, 0.0);
    angle = 0.0;
    BankingRingGeometry ring;
    if (BankingRing(op, bc, ring)) {
        // The same quarter turn as in GetHandle, which puts a banking of 0 at the top of the ring.
        // The tangent is the derivative of the ring point by this angle, so both places must
        // change together.
        const Float b = bc->GetFloat(kProjectorBank) + std::numbers::pi / 2.0;
        const Vector tangent = ring.u1 * -std::sin(b) + ring.u2 * std::cos(b);
        // Transforming a shifted point and subtracting p cancels the translation and leaves only
        // the direction.
        const Vector t = global * (banking.position + tangent) - p;
        angle = std::atan2(-Dot(t, up) / k, Dot(t, right) / k);
    }
    return true;
}

// Collects the screen points of the handles that GetHandle does not report as invalid, lets
// LayoutHandleIconOffsets spread them, and stores the moved points. Slots that were skipped stay
// absent, so readers check present or displaced before using a point.
HandleIconLayout ProjectorGenerator::LayoutHandleIcons(BaseObject* op, BaseDraw* view,
                                                       const BaseContainer* bc, bool own_camera) const {
    HandleIconLayout icons;
    if (!view || !op || !bc) return icons;
    // GetHandle is not const, hence the cast.
    auto& self = const_cast<ProjectorGenerator&>(*this);
    const Matrix global = GetObjectGlobalMatrix(op);
    // The last slot is left out in the own camera's view.
    const Int32 slots = own_camera ? kHandleIconSlots - 1 : kHandleIconSlots;
    std::array<common_ketra::HandleIcon, kHandleIconSlots> placed{};
    for (Int32 slot = 0; slot < slots; ++slot) {
        const Int32 id = kHandleIconHandles[slot];
        HandleInfo info;
        self.GetHandle(op, id, info);
        if (info.type == HANDLECONSTRAINTTYPE::INVALID) continue;
        Vector point;
        Float angle = 0.0;
        // Slot 1 is taken for the banking handle, so the order of kHandleIconHandles matters here.
        // The first two branches are empty because their conditions already fill the point; the
        // last one projects it normally.
        if (slot == 1 && BankingHandleScreenPoint(op, view, bc, info, point, angle)) {
        } else if (slot != 1 && CameraViewHandlePoint(op, view, id, point)) {
        } else {
            point = view->WS(global * info.position);
        }
        icons.present[slot] = true;
        icons.point[slot] = point;
        // The layout works with y upwards; the sign is turned back when the moved points are read
        // below.
        placed[slot] = {true, point.x, -point.y};
    }
    const std::array<common_ketra::HandleIcon, kHandleIconSlots> spread =
        common_ketra::LayoutHandleIconOffsets(placed, ProjectorPreferences::GetReal1010());
    for (Int32 slot = 0; slot < kHandleIconSlots; ++slot) {
        if (!icons.present[slot]) continue;
        const Vector moved(spread[slot].x, -spread[slot].y, icons.point[slot].z);
        // Moves of up to half a pixel do not count. For a displaced icon DetectHandle tests the
        // icon's square instead of the handle's own point.
        icons.displaced[slot] =
            std::hypot(moved.x - icons.point[slot].x, moved.y - icons.point[slot].y) > 0.5;
        icons.point[slot] = moved;
    }
    return icons;
}

// Tests the upright screen rectangle around each body's projected bounding box, so a point just
// beside the visible outline can still hit. The first matching body decides.
bool ProjectorGenerator::BodyHitTest(BaseObject* op, BaseDraw* view, Float x, Float y) const {
    if (!op || !view) return false;
    std::vector<BaseObject*> bodies;
    CollectBodyObjects(op->GetCache(), bodies);
    for (const BaseObject* body : bodies) {
        const Vector rad = body->GetRad();
        // A body without extent would give a rectangle of a single point.
        if (rad.GetSquaredLength() < 1e-12) continue;
        const Matrix mg = body->GetMg();
        const Vector mp = body->GetMp();
        // Starts with an inverted rectangle, so the first corner sets all four sides.
        Float x0 = std::numeric_limits<Float>::max(), y0 = x0;
        Float x1 = -x0, y1 = -x0;
        for (Int32 corner = 0; corner < 8; ++corner) {
            // The three bits of the index choose the signs: corner 5, binary 101, is +x, -y, +z.
            const Vector local(mp.x + ((corner & 1) ? rad.x : -rad.x), mp.y + ((corner & 2) ? rad.y : -rad.y),
                               mp.z + ((corner & 4) ? rad.z : -rad.z));
            const Vector s = view->WS(mg * local);
            x0 = std::min(x0, s.x);
            x1 = std::max(x1, s.x);
            y0 = std::min(y0, s.y);
            y1 = std::max(y1, s.y);
        }
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) return true;
    }
    return false;
}

// Stores the mouse, the view size, the panel's offset and the gauge's settings at the press,
// giving the drag fixed starting values. Both calls come after CaptureDragState; a click on a bar
// afterwards replaces the starting axis position.
void ProjectorGenerator::BeginGaugeDrag(BaseDraw* view, Int32 x, Int32 y) {
    const ViewFrame f = FrameOf(view);
    HandleDragState& s = drag_state;
    // At least 1, so that the sizes can be divided by even when the frame is empty.
    s.gauge_view_width = std::max(f.right - f.left, 1.0);
    s.gauge_view_height = std::max(f.bottom - f.top, 1.0);
    s.gauge_start_x = x;
    s.gauge_start_y = y;
    s.gauge_first_move = false;
    s.gauge_offset_x = tr_gauge.panel.x0 - f.left;
    s.gauge_offset_y = tr_gauge.panel.y0 - f.top;
    s.gauge_start_length = ProjectorPreferences::GaugeLengthFraction();
    s.gauge_start_thickness = ProjectorPreferences::GaugeBarThickness();
    s.gauge_start_axis = tr_gauge.pos;
    s.gauge_axis_lo = tr_gauge.range_lo;
    s.gauge_axis_hi = tr_gauge.range_hi;
    s.gauge_drag_active = true;
}

// Outside mode 2 the distance is kept and the width follows the new ratio: at a distance of 600,
// going from ratio 2 to 3 takes the width from 300 to 200. In mode 2 this step leaves the width
// alone and writes only the ratio.
void ProjectorGenerator::ApplyGaugeThrowRatio(BaseObject* op, BaseContainer* bc, Float throw_ratio) {
    if (!op || !bc) return;
    const Int32 mode = bc->GetInt32(kProjectorCalcMode);
    if (!common_ketra::GaugeTrChangeApplies(common_ketra::CalculationModeIndex(mode), throw_ratio,
                                            bc->GetFloat(kProjectorThrowRatio))) {
        return;
    }
    if (mode != 2) {
        const Float width = std::max(bc->GetFloat(kProjectorScreenWidth), kLengthFloor);
        // A projector free from its target passes 0 as measured distance, just as GetHandle does
        // without an anchor.
        const Float distance = common_ketra::ScreenDistance(
            bc->GetBool(kProjectorFreeFromTarget) ? 0.0 : bc->GetFloat(kProjectorSceneDistance), width,
            std::max(bc->GetFloat(kProjectorThrowRatio), kLengthFloor), kLengthFloor);
        const common_ketra::TargetDistanceOptics optics =
            common_ketra::OpticsFromTargetDistance(1, distance, width, throw_ratio, kUnitsPerMetre);
        // Leaves before the first write, so an unusable result changes no parameter.
        if (!optics.valid || optics.screen_width <= kLengthFloor) return;
        bc->SetFloat(kProjectorWidthRequest, optics.screen_width);
        bc->SetFloat(kProjectorScreenWidth, optics.screen_width);
    }
    bc->SetFloat(kProjectorThrowRatio, throw_ratio);
    // Needs the new ratio in the container. The record is fetched only afterwards, so that it
    // matches the lens the pick has left there.
    PickLensForThrowRatio(op, bc, true);
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    NormalizeProjectorParameters(op, record);
    UpdateProjectorOptics(op, record, false);
}

// Bars without a lens id do nothing. The ratio is moved first if the pick asks for it, and that
// step may already choose a lens; the clicked lens is then set explicitly if it is not the current
// one.
void ProjectorGenerator::ApplyGaugeLensPick(BaseObject* op, BaseContainer* bc, const GaugeSlot& bar) {
    if (bar.lens_id <= 0 || !op || !bc) return;
    common_ketra::LensWindow window;
    window.lens_id = bar.lens_id;
    window.tr_min = bar.tr_min;
    window.tr_max = bar.tr_max;
    const common_ketra::GaugePickResult pick =
        common_ketra::GaugeLensPick(window, bc->GetFloat(kProjectorThrowRatio), bc->GetInt32(kProjectorLens));
    if (pick.move_tr) ApplyGaugeThrowRatio(op, bc, pick.tr);
    if (bc->GetInt32(kProjectorLens) == bar.lens_id) return;
    bc->SetInt32(kProjectorLens, bar.lens_id);
    build_hold_frame.pending_lens_id = bar.lens_id;
    // Drops the cached record before the next lookup, which would otherwise still describe the
    // previous lens.
    InvalidateModelRecord();
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    KeepAxisOnBuildChange(op, record);
    NormalizeProjectorParameters(op, record);
    UpdateProjectorOptics(op, record, false);
    RefreshProjectorAutoName(op, false);
}

// Returns the handle's id or -1, the first matching test winning. Without a press it only reports
// what lies under the mouse; with a press it also captures the drag, so the order of the tests
// decides what a click changes.
Int32 ProjectorGenerator::DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) {
    if (!op || !view) return -1;
    const bool press = (qualifier & QUALIFIER_MOUSEHIT) != 0;
    const auto capture = [&](Int32 id) {
        CaptureDragState(op, id);
        op->SetDirty(DirtyFlags::Data);
    };
    // With Ctrl only the gauge panel and the body react: the grip resizes the gauge, the rest of
    // the panel moves it, and the body starts a drag that copies.
    if (qualifier & QUALIFIER_CTRL) {
        if (tr_gauge.valid && Inside(tr_gauge.panel, x, y)) {
            const Int32 id = Inside(tr_gauge.grip, x, y) ? kHandleGaugeResize : kHandleGaugeMove;
            if (press) {
                CaptureDragState(op, id);
                BeginGaugeDrag(view, x, y);
                op->SetDirty(DirtyFlags::Data);
            }
            return id;
        }
        if (!BodyHitTest(op, view, x, y)) return -1;
        if (press) {
            capture(kHandleProjector);
            // Set after the capture, so that nothing in the capture can overwrite it.
            drag_state.copy_on_drag = true;
        }
        return kHandleProjector;
    }
    BaseContainer* bc = op->GetDataInstance();
    if (!bc) return -1;
    const bool own_camera = IsOwnCameraView(op, view);

    // The whole panel belongs to the throw ratio handle, also between the bars. A press beside the
    // bars starts the drag from the current axis position without changing a value.
    if (tr_gauge.editable && tr_gauge.valid && Inside(tr_gauge.panel, x, y)) {
        if (press) {
            const Int32 bar = FindGaugeBarAt(tr_gauge, x, y);
            CaptureDragState(op, kHandleGaugeThrowRatio);
            BeginGaugeDrag(view, x, y);
            if (bar >= 0) {
                // A copy, because the updates triggered by the pick work on the same generator and
                // the bar's values must stay as clicked.
                const GaugeSlot slot = tr_gauge.slots[bar];
                ApplyGaugeLensPick(op, bc, slot);
                Float a = tr_gauge.horizontal ? tr_gauge.track.x0 : tr_gauge.track.y1;
                Float b = tr_gauge.horizontal ? tr_gauge.track.x1 : tr_gauge.track.y0;
                // std::clamp needs ordered limits, and on a vertical gauge a is the greater one.
                if (a > b) std::swap(a, b);
                // The pick may have changed the ratio, so the drag has to start from the value now
                // in the container and not from the position stored by BeginGaugeDrag.
                drag_state.gauge_start_axis = std::clamp(
                    TrGaugeLogPosition(tr_gauge, std::max(bc->GetFloat(kProjectorThrowRatio), kLengthFloor)),
                    a, b);
            }
            op->SetDirty(DirtyFlags::Data);
            EventAdd();
        }
        return kHandleGaugeThrowRatio;
    }

    const HandleIconLayout icons = LayoutHandleIcons(op, view, bc, own_camera);
    const Float k = ProjectorPreferences::GetReal1010();
    const Matrix global = GetObjectGlobalMatrix(op);
    for (Int32 id = 0; id < GetHandleCount(op); ++id) {
        // The lens shift is tested on its pad below, and the gauge handles were tested above.
        if (id == kHandleLensShift || id >= kHandleGaugeThrowRatio) continue;
        // Not offered as points in the own camera's view; the projector can still be caught there
        // through its body at the end.
        if (own_camera && (id == kHandleProjector || id == kHandleReserved || id == kHandleAxisCentre))
            continue;
        HandleInfo info;
        GetHandle(op, id, info);
        if (info.type == HANDLECONSTRAINTTYPE::INVALID) continue;
        const Int32 slot = IconSlotOf(id);
        Vector point;
        Float angle = 0.0;
        bool hit = false;
        if (slot >= 0 && icons.displaced[slot]) {
            // Half the icon plus a margin of 4: with k at 20 the icon reacts up to 14 pixels from
            // its centre.
            hit = std::abs(x - icons.point[slot].x) <= k / 2.0 + 4.0 &&
                  std::abs(y - icons.point[slot].y) <= k / 2.0 + 4.0;
        } else if (CameraViewHandlePoint(op, view, id, point)) {
            const Float range = id == kHandleScreenWidth ? 22.0 : 14.0;
            hit = std::abs(x - point.x) <= range && std::abs(y - point.y) <= range;
        } else if (id == kHandleBanking && BankingHandleScreenPoint(op, view, bc, info, point, angle)) {
            hit = std::abs(x - point.x) <= 16.0 && std::abs(y - point.y) <= 16.0;
        } else {
            hit = view->PointInRange(view->WS(global * info.position), x, y, 10);
        }
        // The first hit ends the search, so among overlapping handles the lower id wins.
        if (!hit) continue;
        if (press) {
            if (id == kHandleBanking && BankingDoubleClick(*this, op, bc)) return id;
            capture(id);
        }
        return id;
    }

    const ShiftPadLayout pad = LayoutShiftPad(op, view);
    if (bc->GetBool(kShowShiftPad) && !shift_zone_points.empty() && pad.valid) {
        // Stored on hover as well as on a press; SetHandle divides mouse pixels by it to get the
        // shift.
        drag_state.pad_scale = pad.scale;
        const ShiftPadRect r = ShiftPadImageRect(pad, bc->GetFloat(kProjectorShiftH),
                                                 bc->GetFloat(kProjectorShiftV), shift_zone_aspect);
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            if (press) capture(kHandleLensShift);
            return kHandleLensShift;
        }
        if (bc->GetBool(kShowPadStrip)) {
            const HandleStripLayout strip =
                LayoutHandleStrip(pad.centre_x, pad.centre_y, pad.mean_radius, true);
            const Float half = strip.icon_size / 2.0;
            if (std::abs(y - strip.icon_y) <= half) {
                for (Int32 i = 0; i < kHandleStripSlots; ++i) {
                    // Icon centres are one size plus one gap apart. With size 24, gap 6 and the
                    // first at 100 they lie at 100, 130 and 160, each reacting 12 pixels either
                    // way; a point in a gap falls through to the body test.
                    if (std::abs(x - (strip.first_icon_x + i * (strip.icon_size + strip.gap))) > half)
                        continue;
                    const Int32 id = kHandleStripHandles[i];
                    if (press) {
                        // Uses the same click state as the handle in the scene, so a click on one
                        // and then on the other also counts as a double click.
                        if (id == kHandleBanking && BankingDoubleClick(*this, op, bc)) return id;
                        capture(id);
                    }
                    return id;
                }
            }
        }
    }

    // Tested last, because the body often lies behind the handles and would otherwise take their
    // clicks.
    if (!BodyHitTest(op, view, x, y)) return -1;
    if (press) capture(kHandleProjector);
    return kHandleProjector;
}

}  // namespace cinema
