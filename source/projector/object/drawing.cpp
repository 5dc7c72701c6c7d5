// What a projector draws in the viewport beyond its built hierarchy: in the object pass the target line, the
// nominal screen, the image cone of the projector or of each rig unit with its beam fade, the dashed lens
// preview, the gauge and the banking ring and the lens-shift pad; in the handles pass the handle icons and
// the pad's icon strip. Draw changes no parameter; the main-thread upkeep runs only on the main thread.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/jobs.h"
#include "math/accessory_choices.h"
#include "math/calc_input_rules.h"
#include "math/handle_icons.h"
#include "math/lens_window.h"
#include "math/projected_rect.h"
#include "preferences.h"
#include "projector/assembly/generated_images.h"
#include "projector/object/draw_image.h"
#include "projector/object/emission.h"
#include "projector/object/lens_collision.h"
#include "projector/object/lookups.h"
#include "projector/object/luma_overlay_query.h"
#include "projector/object/projector_generator.h"
#include "projector/object/screen_drawing.h"
#include "projector/object/viewport_icons.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

constexpr Float kLengthFloor = 0.001;
constexpr Vector kWhite{1.0, 1.0, 1.0};
constexpr Vector kRingColour{0.2, 0.7, 1.0};
constexpr Int32 kRingSegments = 48;

// One image cone in beam-frame coordinates, either the projector's own with its apex at the origin
// or one per rig unit.
struct ConeOutline {
    Vector apex;
    std::array<Vector, 4> corners;
};

struct FadeFace {
    Vector apex, a, b;
    Float depth = 0.0;
};

void DrawLoop(BaseDraw* view, const std::array<Vector, 4>& c) {
    for (int i = 0; i < 4; ++i) view->DrawLine(c[i], c[(i + 1) % 4], 0);
}

// Splits each cone into its four triangular sides and draws them as blended textures. The sides of
// all cones are sorted together, because cones of a rig can overlap and blending needs the far
// faces first. The camera must be given in the same coordinates as the outlines.
void DrawBeamFade(BaseDraw* view, const std::vector<ConeOutline>& outlines, const BaseBitmap* ramp,
                  const Vector& beam, const Vector& camera) {
    std::vector<FadeFace> faces;
    for (const ConeOutline& o : outlines) {
        for (int i = 0; i < 4; ++i) {
            FadeFace f{o.apex, o.corners[i], o.corners[(i + 1) % 4]};
            // Depth is the distance from the camera to the centre of the triangle, one value per
            // face, so intersecting faces are ordered only approximately.
            f.depth = ((f.apex + f.a + f.b) * (1.0 / 3.0) - camera).GetLength();
            faces.push_back(f);
        }
    }
    // The stable sort keeps faces of equal depth in the order they were added, so ties do not swap
    // between redraws.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FadeFace& x, const FadeFace& y) { return x.depth > y.depth; });
    view->SetLightList(-1);
    const std::array<Vector, 4> colours{beam, beam, beam, beam};
    // These pair with the points below, where the apex appears twice to make a triangle out of a
    // quad. The second coordinate runs from 0 at the apex to 1 at the far corners, so the ramp
    // stretches along the beam.
    const std::array<Vector, 4> uvs{Vector(0.5, 0.0, 0.0), Vector(0.5, 0.0, 0.0), Vector(1.0, 1.0, 0.0),
                                    Vector(0.0, 1.0, 0.0)};
    for (const FadeFace& f : faces) {
        const Vector n = Cross(f.a - f.apex, f.b - f.apex).GetNormalized();
        const std::array<Vector, 4> points{f.apex, f.apex, f.b, f.a};
        const std::array<Vector, 4> normals{n, n, n, n};
        view->DrawTexture(ramp, points.data(), colours.data(), normals.data(), uvs.data(), 4,
                          DRAW_ALPHA::NORMAL, DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST);
    }
    view->SetLightList(0);
}

}  // namespace

// Queues a clash check when the watch reports that one is due for the current model, lens and
// fitted accessories. It applies to catalogue projectors only and returns true when a check was
// queued. The watch state lives in lens_watch between calls.
bool ProjectorGenerator::QueueLensClashCheck(BaseObject* op, const BaseContainer* bc) {
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    if (!op || !bc || !record || !record->from_database ||
        bc->GetInt32(kProjectorKind) != kCatalogueProjector) {
        return false;
    }
    const bool fitted = !ChosenAccessoryEntries(bc, record).empty();
    if (!common_ketra::WatchLensForClashingAccessories(lens_watch, bc->GetInt32(kProjectorModel),
                                                       record->id_lens, fitted)) {
        return false;
    }
    WatchProjectorForLensClash(op);
    return true;
}

// Upkeep comes first and drawing second: map cameras, the hidden camera and the clash check are
// handled before the activity and selection tests, so they also run for a projector that then
// draws nothing. The object and handles passes each have their own method; other passes are
// skipped.
DRAWRESULT ProjectorGenerator::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) {
    const bool main_thread = maxon::IsMainThread();
    if (pass == DRAWPASS::OBJECT && op && main_thread) {
        if (ProjectorPreferences::GetFlag1050()) SyncProjectorMapCameras(op);
        if (BaseObject* camera = FindProjectorCamera(op->GetCache())) {
            // The bit is tested first so that an already hidden camera in the cache is not changed
            // on each redraw.
            if (!camera->GetNBit(NBIT_EDITOR_HIDE)) camera->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET);
        }
    }
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!help || !op || !view || !bc) return DRAWRESULT::SKIP;
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    if (pass == DRAWPASS::OBJECT && main_thread) QueueLensClashCheck(op, bc);
    LoadHandleIcons(*this);
    // An unselected projector is drawn only when its parameter asks for it.
    if (!IsProjectorActive(op) || (!bc->GetBool(kShowUnselected) && !op->GetBit(BIT_ACTIVE))) {
        return DRAWRESULT::SKIP;
    }
    if (pass == DRAWPASS::OBJECT) {
        DrawObjectPass(op, view, help, *bc, record);
        return DRAWRESULT::SKIP;
    }
    if (pass == DRAWPASS::HANDLES) {
        DrawHandlesPass(op, view, help, *bc);
        return DRAWRESULT::OK;
    }
    return DRAWRESULT::SKIP;
}

// Works in a beam frame whose origin is the axis point, so the projector's own cone starts at the
// zero vector and world points go through to_frame first. Only the banking ring switches to object
// coordinates and back. Image and distance are worked out once and shared by the screen, cones and
// preview.
void ProjectorGenerator::DrawObjectPass(BaseObject* op, BaseDraw* view, BaseDrawHelp* help, BaseContainer& bc,
                                        const ResolvedProjector* record) {
    const bool lit = IsProjectorLit(op);
    const bool luma = LumaOverlayShown(help->GetDocument(), view);
    const DrawImage image = ReadDrawImage(bc, record);
    const Matrix global = GetObjectGlobalMatrix(op);
    Matrix frame = global * beam_frame;
    // The product with beam_frame supplies the rotation; its offset is replaced because the frame
    // has to start at the axis point.
    frame.off = global * -GetAxisPointLocal(op);
    view->SetMatrix_Matrix(op, frame);
    const Matrix to_frame = Invert(frame);

    if (anchor_valid && !bc.GetBool(kProjectorFreeFromTarget)) {
        view->SetPen(kWhite);
        view->DrawLine(Vector(), to_frame * anchor, 0);
    }
    // Without an anchor the measured length is passed as 0, and the outer maximum keeps the result
    // at 0.001 or more whatever comes back.
    const Float measured = anchor_valid ? (anchor - frame.off).GetLength() : 0.0;
    const Float distance = std::max(
        common_ketra::ScreenDistance(measured, image.width, image.throw_ratio, kLengthFloor), kLengthFloor);

    if (bc.GetBool(kShowNominalScreen)) {
        const std::array<Vector, 4> screen =
            MirrorCornersToHost(common_ketra::ProjectedScreenAt(image.optics, distance));
        // The screen is filled only for a lit projector without the luma overlay; otherwise just
        // its outline is drawn.
        const BaseBitmap* tile = lit && !luma ? ScreenFillTile() : nullptr;
        if (tile) {
            const Vector c = ScreenColourOfProjector(op);
            const std::array<Vector, 4> colours{c, c, c, c};
            const Vector n(0.0, 0.0, 1.0);
            const std::array<Vector, 4> normals{n, n, n, n};
            const std::array<Vector, 4> uvs{Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0),
                                            Vector(1.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0)};
            view->SetLightList(-1);
            view->DrawTexture(tile, screen.data(), colours.data(), normals.data(), uvs.data(), 4,
                              DRAW_ALPHA::NORMAL, DRAW_TEXTUREFLAGS::NONE);
            view->SetLightList(0);
        }
        view->SetPen(kWhite);
        DrawLoop(view, screen);
    }

    if (bc.GetBool(kShowImageCone) || bc.GetBool(kShowLensPreview)) {
        const DrawThrowRange range = ResolveDrawThrowRange(bc, record, image);
        const Float lo = range.lo, hi = range.hi;
        const std::vector<common_ketra::LensWindow>& windows = range.windows;
        const Vector beam = BeamColourOfProjector(op);
        Vector outline = beam;
        // A mounted lens with a known window colours the lines, while the beam fade keeps the beam
        // colour.
        if (range.mounted) {
            const common_ketra::RgbColour c =
                LensWindowSpectralColour(range.mounted->tr_min, range.mounted->tr_max);
            outline = Vector(c.r, c.g, c.b);
        }
        view->SetPen(outline);
        // No windows means nothing is known to rule the ratio out. When windows exist but none
        // covers it, the cone and the preview frames are left out, though the gauge can still be
        // drawn.
        const bool reachable =
            windows.empty() || common_ketra::CountLensesCovering(windows, image.throw_ratio) > 0;
        const std::array<Vector, 4> rect =
            MirrorCornersToHost(common_ketra::ProjectedRectAt(image.optics, distance));

        if (bc.GetBool(kShowImageCone) && reachable) {
            std::vector<ConeOutline> outlines;
            const ResolvedProjector* rig_record = record && record->from_database ? record : nullptr;
            const StackFrameInfo stack = ResolveStackFrame(&bc, rig_record);
            if (stack.IsMultiUnit() && bc.GetBool(kStackUnitCones)) {
                // An absent entry counts as true, the same default the JSON geometry uses.
                const bool skip_fit = !bc.Contains(kProjectorRigFits) || bc.GetBool(kProjectorRigFits);
                std::vector<StackUnitPlacement> placements;
                ListStackUnitPlacements(&bc, rig_record, stack, image.width, skip_fit, placements);
                for (const StackUnitPlacement& p : placements) {
                    const bool own = std::abs(p.correction_h) > 1e-9 || std::abs(p.correction_v) > 1e-9;
                    outlines.push_back(
                        {p.offset,
                         StackUnitConeOnObject(p.offset, p.shift_h + bc.GetFloat(kProjectorLensCentreX),
                                               p.shift_v + bc.GetFloat(kProjectorLensCentreY),
                                               image.throw_ratio, image.optics.aspect, distance, rect, own)});
                }
            }
            // A single projector, a rig with unit cones switched off and a rig that lists no
            // placements all fall back to one cone from the axis point.
            if (outlines.empty()) outlines.push_back({Vector(), rect});
            if (lit && !luma && ProjectorPreferences::BeamFadeEnabled()) {
                BaseDocument* document = help->GetDocument();
                // Negative brightness counts as 0, and without a ramp the fade is left out while
                // the edge lines below are still drawn.
                if (const BaseBitmap* ramp =
                        BeamFadeRamp(document, std::max(bc.GetFloat(kSlideBrightness), 0.0))) {
                    DrawBeamFade(view, outlines, ramp, beam, to_frame * view->GetMg().off);
                    // The outline pen is set again after the textured faces so that the edges get
                    // its colour.
                    view->SetPen(outline);
                }
            }
            for (const ConeOutline& o : outlines) {
                for (const Vector& corner : o.corners) view->DrawLine(o.apex, corner, 0);
            }
        }
        if (bc.GetBool(kShowLensPreview)) {
            if (reachable) {
                // A dimmed, slightly grey form of the outline sets the preview apart: a channel of
                // 1.0 becomes 0.496 in red and green and 0.51 in blue, and black still shows as
                // dark grey.
                view->SetPen(
                    Vector(0.3 * outline.x + 0.196, 0.3 * outline.y + 0.196, 0.3 * outline.z + 0.21));
                // In calculation mode 2 the preview frames for both range ends keep the present
                // distance.
                const bool hold = bc.GetInt32(kProjectorCalcMode) == 2;
                for (const common_ketra::ProjectedRect& f :
                     common_ketra::LensChangeFrames(image.optics, lo, hi, hold, distance)) {
                    const std::array<common_ketra::Vector3D, 4> p = common_ketra::ProjectedCorners(f);
                    const Float edge = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
                    // Dashes are a fifth of the first edge but at least 1: an edge of 200 gives
                    // 40, an edge of 3 gives 1 instead of 0.6.
                    const Float dash = std::max(0.2 * edge, 1.0);
                    const std::array<Vector, 4> q = MirrorCornersToHost(f);
                    for (int i = 0; i < 4; ++i) DrawDashedLine(view, q[i], q[(i + 1) % 4], dash);
                }
                view->SetPen(outline);
            }
            BaseDocument* document = help->GetDocument();
            if (document && !windows.empty() && document->GetActiveObject() == op) {
                // Only the active view draws the gauge. Another view leaves its state alone, since
                // marking it invalid there would undo what the active view has just stored; losing
                // the selection or the windows does invalidate it.
                if (document->GetActiveBaseDraw() == view) DrawTrGaugeOverlay(op, view, bc, windows, frame);
            } else {
                tr_gauge.valid = false;
            }
        }
    }

    BankingRingGeometry ring;
    if (bc.GetBool(kShowBankingRing) && !bc.GetBool(kProjectorFreeFromTarget) && BankingRing(op, &bc, ring)) {
        // The ring is described in object coordinates, so the matrix changes here and the beam
        // frame is put back at the end of the block for the drawing that follows.
        view->SetMatrix_Matrix(op, global);
        view->SetPen(help->IsDraggingHandles() && hold_mode == kHandleBanking
                         ? view->GetViewColor(VIEWCOLOR_ACTIVEHANDLE)
                         : kRingColour);
        // Angle 0 lies on u1 and a quarter turn on u2: with radius 10 they are the points 10 along
        // u1 and 10 along u2 from the centre.
        const auto at = [&](Float a) {
            return ring.centre + ring.u1 * (ring.radius * std::cos(a)) +
                   ring.u2 * (ring.radius * std::sin(a));
        };
        Vector previous = at(0.0);
        // The last step, k = 48, reaches a full turn and closes the ring on its starting point.
        for (Int32 k = 1; k <= kRingSegments; ++k) {
            const Vector next = at(2.0 * std::numbers::pi * k / kRingSegments);
            view->DrawLine(previous, next, 0);
            previous = next;
        }
        // Depth testing is off and the line offset pulled forward for the pointer line alone; both
        // must be restored or later lines would show through geometry.
        view->SetDepth(false);
        view->LineZOffset(-1000);
        // The quarter turn makes a bank of 0 point along u2.
        view->DrawLine(ring.centre, at(bc.GetFloat(kProjectorBank) + std::numbers::pi / 2.0), 0);
        view->LineZOffset(0);
        view->SetDepth(true);
        view->SetMatrix_Matrix(op, frame);
    }
    if (bc.GetBool(kShowShiftPad)) DrawShiftPadOverlay(op, view, help, bc);
    // Resets the view to world coordinates so the beam frame does not leak into whatever is drawn
    // next.
    view->SetMatrix_Matrix(nullptr, Matrix());
}

// Places one icon per visible handle in screen space. The layout is computed once beforehand; each
// handle is projected, then its point may be replaced by the layout, and finally the icon is
// drawn.
void ProjectorGenerator::DrawHandlesPass(BaseObject* op, BaseDraw* view, BaseDrawHelp* help,
                                         BaseContainer& bc) {
    const bool dragging = help->IsDraggingHandles();
    const bool own_camera = IsOwnCameraView(op, view);
    const HandleIconLayout icons = LayoutHandleIcons(op, view, &bc, own_camera);
    const Matrix global = GetObjectGlobalMatrix(op);
    view->SetMatrix_Matrix(op, global);
    const Float size = ProjectorPreferences::GetReal1010();
    // A displaced slot takes the layout's point, any other keeps the given one. The slots are 0
    // target, 1 banking, 2 screen width and 3 axis centre, and must match the order
    // LayoutHandleIcons uses.
    const auto icon_point = [&](Int32 slot, Vector point) {
        if (icons.displaced[slot]) point = icons.point[slot];
        return point;
    };
    for (Int32 id = 0; id < kProjectorHandleCount; ++id) {
        if (id == kHandleLensShift || id >= kHandleGaugeThrowRatio || id == kHandleProjector) continue;
        if (own_camera && (id == kHandleReserved || id == kHandleAxisCentre)) continue;
        if (!bc.GetBool(kShowTargetIcons) && (id == kHandleTarget || id == kHandleScreenWidth)) continue;
        HandleInfo info;
        GetHandle(op, id, info);
        // GetHandle reports a handle that is not available through the INVALID type, so this test
        // has to follow the call.
        if (info.type == HANDLECONSTRAINTTYPE::INVALID || id == kHandleReserved) continue;
        view->SetPen(
            view->GetViewColor(id == hold_mode && dragging ? VIEWCOLOR_ACTIVEHANDLE : VIEWCOLOR_HANDLES));
        const Vector projected = view->WS(global * info.position);
        if (id == kHandleTarget || id == kHandleScreenWidth) {
            Vector point = projected;
            // The camera view may adjust the projected point first; a displaced layout slot then
            // has the last word.
            CameraViewHandlePoint(op, view, id, point);
            point = icon_point(id == kHandleTarget ? 0 : 2, point);
            DrawIconAt(view, op, viewport_icons[id == kHandleTarget ? kIconLensShift : kIconScreenWidth],
                       point.x, point.y, size);
        } else if (id == kHandleBanking) {
            Vector point = projected;
            Float angle = 0.0;
            BankingRingGeometry ring;
            // The angle is derived from the ring only when the helper gives no screen point of its
            // own.
            if (!BankingHandleScreenPoint(op, view, &bc, info, point, angle) && BankingRing(op, &bc, ring)) {
                const Float g = bc.GetFloat(kProjectorBank) + std::numbers::pi / 2.0;
                // This is the ring's direction of travel at the pointer: at bank 0 the angle is a
                // quarter turn and the tangent is -u1.
                const Vector tangent = ring.u2 * std::cos(g) - ring.u1 * std::sin(g);
                const Vector w0 = global * info.position;
                const Vector w1 = global * (info.position + tangent);
                // The unit step is lengthened tenfold in world space, so its projection is long
                // enough to give a steady angle.
                const Vector p1 = view->WS(w0 + (w1 - w0) * 10.0);
                // When the tangent points nearly along the view, both ends project to almost the
                // same spot; the angle then stays 0 rather than following rounding noise.
                if (common_ketra::ExceedsDragThreshold(p1.x - projected.x, p1.y - projected.y)) {
                    angle = std::atan2(p1.y - projected.y, p1.x - projected.x);
                }
            }
            point = icon_point(1, point);
            DrawRotatedIconAt(view, op, viewport_icons[kIconBanking], point.x, point.y, size, angle);
        } else if (id == kHandleAxisCentre) {
            const Vector point = icon_point(3, projected);
            DrawIconAt(view, op, viewport_icons[kIconAxisCentre], point.x, point.y, size);
        }
    }
    if (bc.GetBool(kShowShiftPad)) DrawShiftPadStrip(op, view, help, bc);
    view->SetMatrix_Matrix(nullptr, Matrix());
}

}  // namespace cinema
