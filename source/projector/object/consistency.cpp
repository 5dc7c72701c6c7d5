/*
 * Repairs a projector's stored parameters so that they agree with each other. The normalising pass
 * migrates old shift limits first, then takes a custom or a catalogue branch, because the later
 * clamps read the migrated values. Clamps write the held value back into the container and note
 * what was asked for beside it. The frame functions share one stored body size as the baseline
 * from which later changes are measured. Switching the target on or off works on the generator's
 * own state and the object's world matrix, and keeps the pivot and the beam direction through the
 * change.
 */
#include "projector/object/consistency.h"

#include <algorithm>
#include <cmath>

#include "database_access.h"
#include "host/description.h"
#include "host_frames.h"
#include "image/test_card_params.h"
#include "math/aim_geometry.h"
#include "math/calc_input_rules.h"
#include "math/image_circle.h"
#include "math/stack_grid.h"
#include "model/casing_spec.h"
#include "projector/object/aim.h"
#include "projector/object/config_dialog.h"
#include "projector/object/drawn_items.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/range_and_cover.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/held_asks.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

constexpr double kCmPerMetre = 100.0;
// Floor for the screen width and the throw ratio when a target is placed, so that an entry of 0 or
// below still enters the distance calculation as a small positive number.
constexpr Float kLengthFloor = 0.001;
constexpr Float kFrameFactor = 1.2;
constexpr Float kMinimumFrameSide = 1.0;
// Length in centimetres of the difference between two body sizes below which they count as the
// same body, so that rounding noise does not trigger a refit.
constexpr Float kSameBody = 1e-6;
constexpr Float kFixedCasingDepth = 1.1;  // metres; the casing clamp does not read the depth
constexpr Float kFixedLensL3 = 0.15;      // metres
constexpr Int32 kShiftLimits[] = {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight};
const Vector kDefaultBody(80.0, 40.0, 110.0);

namespace card = common_ketra::card_id;

// 5102-5104, each side not above 0 replaced by the default body's.
Vector CustomBody(const BaseContainer& bc) {
    const Vector body(bc.GetFloat(kCustomBodyWidth), bc.GetFloat(kCustomBodyHeight),
                      bc.GetFloat(kCustomBodyDepth));
    return Vector(body.x > 0.0 ? body.x : kDefaultBody.x, body.y > 0.0 ? body.y : kDefaultBody.y,
                  body.z > 0.0 ? body.z : kDefaultBody.z);
}

// Gathers the four limits and the matrix size into one travel. The migration uses only its aspect,
// while the shift hold uses the whole travel, so both see the same matrix ratio.
common_ketra::ShiftTravel CustomShiftTravel(const BaseContainer& bc) {
    return common_ketra::CustomShiftTravelRaw(
        bc.GetFloat(kCustomShiftUp), bc.GetFloat(kCustomShiftDown), bc.GetFloat(kCustomShiftLeft),
        bc.GetFloat(kCustomShiftRight), bc.GetInt32(kCustomMatrixWidth), bc.GetInt32(kCustomMatrixHeight));
}

// Stores the clamped metres in centimetres only when the clamp changed them.
void StoreClampedLength(BaseContainer& bc, Int32 id, double entered_metres, double clamped_metres) {
    // The comparison is exact on purpose: a length the clamp left alone is not sent through the
    // division and multiplication by 100, which could alter its last digits and make an untouched
    // field look edited.
    if (clamped_metres != entered_metres) bc.SetFloat(id, kCmPerMetre * clamped_metres);
}

// The casing clamp works in metres and the container in centimetres, so the fields are converted
// on the way in and only changed ones are converted back. Body width and height are inputs to the
// clamp and are not stored again here.
void ClampCustomCasingOnObject(BaseContainer& bc) {
    common_ketra::BodySpec body;
    body.width = bc.GetFloat(kCustomBodyWidth) / kCmPerMetre;
    body.height = bc.GetFloat(kCustomBodyHeight) / kCmPerMetre;
    body.depth = kFixedCasingDepth;
    body.offsetX = bc.GetFloat(kCustomLensOffsetX) / kCmPerMetre;
    body.offsetY = bc.GetFloat(kCustomLensOffsetY) / kCmPerMetre;
    common_ketra::LensSpec lens;
    lens.type = bc.GetInt32(kCustomLensType);
    lens.diameter = bc.GetFloat(kCustomLensDiameter) / kCmPerMetre;
    lens.l1 = bc.GetFloat(kCustomLensL1) / kCmPerMetre;
    lens.l2 = bc.GetFloat(kCustomLensL2) / kCmPerMetre;
    lens.l3 = kFixedLensL3;
    lens.rotationDeg = 0.0;
    // Copies taken before the clamp, which changes body and lens in place; without them there
    // would be nothing to compare the results with.
    const common_ketra::BodySpec entered_body = body;
    const common_ketra::LensSpec entered_lens = lens;
    common_ketra::ClampCustomCasingSpec(body, lens);
    StoreClampedLength(bc, kCustomLensDiameter, entered_lens.diameter, lens.diameter);
    StoreClampedLength(bc, kCustomLensOffsetX, entered_body.offsetX, body.offsetX);
    StoreClampedLength(bc, kCustomLensOffsetY, entered_body.offsetY, body.offsetY);
    // L1 is written back only for lens type 1 and L2 only for type 2, so a length belonging to
    // another type keeps what the user typed while that type is not selected.
    if (lens.type == 1) StoreClampedLength(bc, kCustomLensL1, entered_lens.l1, lens.l1);
    if (lens.type == 2) StoreClampedLength(bc, kCustomLensL2, entered_lens.l2, lens.l2);
}

// Stores a shift a clamp left and remembers the ask it held.
void StoreHeldShift(BaseContainer& bc, Int32 id, double asked, double held) {
    bc.SetFloat(id, held);
    // Any id other than the horizontal shift is noted as the vertical one, so callers must pass
    // one of these two ids.
    NoteFigureHold(bc, id == kProjectorShiftH ? HeldFigure::ShiftH : HeldFigure::ShiftV, asked, held, true);
}

void HoldCustomShiftOnObject(BaseContainer& bc) {
    const double asked_h = bc.GetFloat(kProjectorShiftH);
    const double asked_v = bc.GetFloat(kProjectorShiftV);
    double h = asked_h;
    double v = asked_v;
    // Both components go into the hold together, since it works on the pair in place. The asked
    // values are kept apart so that the note can record each ask next to what was held.
    common_ketra::HoldCustomShiftInZone(CustomShiftTravel(bc), h, v);
    StoreHeldShift(bc, kProjectorShiftH, asked_h, h);
    StoreHeldShift(bc, kProjectorShiftV, asked_v, v);
}

// A catalogue lens's shift limits: the box of the shifts at which the picture can lie inside its image
// circle. False for a record without a usable circle, or one the picture does not fit.
bool CatalogueShiftBox(const BaseContainer& bc, const ResolvedProjector& record,
                       common_ketra::FeasibleBox& box) {
    const common_ketra::ImageCirclePolygon zone = GetShiftZonePolygon(&bc, &record);
    if (!zone.IsValid()) return false;
    // The first two arguments are half the picture's width and height in the polygon's own units.
    // With an aspect of 0.5625 and a matrix width of 1 they are 0.5 and 0.28125.
    box = common_ketra::FeasibleBoxOf(0.5 * zone.matrix_width, 0.5 * zone.aspect * zone.matrix_width, zone,
                                      0.0);
    return box.valid;
}

// The throw ratio is held only while the lens is locked; the shifts are held in either case,
// provided the lens yields a valid box. Without a box the shifts stay as stored and no hold is
// noted for them.
void ClampCatalogueOptics(BaseContainer& bc, const ResolvedProjector& record) {
    if (bc.GetBool(kProjectorLensLock)) {
        // Starting bounds, handed over by reference for the lens's range to be resolved into.
        Float lo = 0.01;
        Float hi = 100.0;
        const Float width = bc.GetFloat(kProjectorScreenWidth);
        ResolveOpticsRangeOnObject(&bc, &record, width > 0.0 ? width : 5.0, lo, hi);
        const Float stored = bc.GetFloat(kProjectorThrowRatio);
        const Float ratio = stored > 0.0 ? stored : lo;
        // With a range of 1.2 to 1.8, a stored 2.5 becomes 1.8 and a stored 0.9 becomes 1.2. A
        // stored 0 starts from the lower bound and also gives 1.2, but is not counted as an ask.
        const Float held = std::max(lo, std::min(hi, ratio));
        bc.SetFloat(kProjectorThrowRatio, held);
        // A ratio not given is no ask.
        NoteFigureHold(bc, HeldFigure::ThrowRatio, stored, held, stored > 0.0, lo, hi);
    }
    common_ketra::FeasibleBox box;
    if (!CatalogueShiftBox(bc, record, box)) return;
    const Float h = bc.GetFloat(kProjectorShiftH);
    const Float v = bc.GetFloat(kProjectorShiftV);
    // Each axis is clamped on its own against the box: with x limits of -0.3 and 0.3, a shift of
    // 0.5 is stored as 0.3 and the vertical shift is not affected by that.
    StoreHeldShift(bc, kProjectorShiftH, h, std::max(box.x_min, std::min(box.x_max, h)));
    StoreHeldShift(bc, kProjectorShiftV, v, std::max(box.y_min, std::min(box.y_max, v)));
}

// The world beam frame of the last build in look-along form (X right, Y up, Z forward, unit axes); the
// object's own axes while no build recorded one.
Matrix WorldBeamLookAlong(const Matrix& global, const Matrix& beam_frame) {
    // The recorded frame is local to the object, so the global matrix carries it into the world. A
    // forward axis shorter than 1e-6 counts as no recorded frame. The result has no translation,
    // and normalising the axes removes any scale of the object.
    const common_ketra::BeamFrame frame = BeamFrameFromHostMatrix(global * beam_frame);
    const Matrix along = frame.forward.SquaredLength() < 1e-12
                             ? Matrix(Vector(), global.v1, global.v2, global.v3)
                             : LookAlongFromBeamFrame(frame);
    return Matrix(Vector(), along.v1.GetNormalized(), along.v2.GetNormalized(), along.v3.GetNormalized());
}

}  // namespace

void MigrateLegacyShiftLimits(BaseContainer* container) {
    if (!container ||
        !(container->Contains(kLegacyShiftMarker) || container->Contains(kLegacyShiftMarkerB))) {
        return;
    }
    // A limit of 60 is read as a percentage, becomes 0.6 and is stored as 1.2; a limit of 0.5
    // becomes 1.0. The negated test also turns a value that is not a number into 0.
    for (Int32 id : kShiftLimits) {
        Float limit = container->GetFloat(id);
        if (!(limit > 0.0)) limit = 0.0;
        if (limit > 2.0) limit /= 100.0;
        container->SetFloat(id, 2.0 * limit);
    }
    if (IsCustomProjector(container)) {
        container->SetFloat(kProjectorShiftV,
                            container->GetFloat(kProjectorShiftV) * CustomShiftTravel(*container).aspect);
    }
    // The markers go last and are what prevents a second run, which would otherwise double the
    // limits and scale the vertical shift again.
    container->RemoveData(kLegacyShiftMarker);
    container->RemoveData(kLegacyShiftMarkerB);
}

void NormalizeProjectorParameters(BaseObject* object, const ResolvedProjector* record) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    // Must come before the clamps: holding a custom shift against limits that are not yet doubled
    // would cut it too far.
    MigrateLegacyShiftLimits(bc);
    if (bc->GetInt32(kProjectorKind) != kCatalogueProjector) {
        HoldStackCountsOnObject(bc, nullptr);
        NormalizeCustomThrowRangeOnObject(bc);
        ClampCustomCasingOnObject(*bc);
        HoldCustomShiftOnObject(*bc);
        return;
    }
    // The resolved pointer may refer to this local record, so the release has to stay after its
    // last use. When no record resolves, the stack counts are still held, with a null record, and
    // the optics are left alone.
    ResolvedProjector local;
    const ResolvedProjector* resolved = CatalogueRecordInUse(bc, record, local);
    HoldStackCountsOnObject(bc, resolved);
    if (resolved && resolved->relation_found) ClampCatalogueOptics(*bc, *resolved);
    local.Release();
}

bool ApplyModelPickResetsOnObject(BaseObject* object, bool reset_choices) {
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return false;
    if (IsCustomProjector(bc)) return ApplyModelPickResets(object, nullptr, reset_choices);
    // The handle stays in a local variable so that the catalogue remains held until the resets
    // have returned; only a raw pointer is passed on.
    const auto database = AcquireProjectorDatabase();
    return ApplyModelPickResets(object, database.get(), reset_choices);
}

void FitCustomFrameToBody(BaseContainer* container, const ResolvedProjector* record) {
    if (!container) return;
    const Vector custom = CustomBody(*container);
    const Vector body = record && record->from_database ? record->body_size : custom;
    double width = 0.0, height = 0.0, depth = 0.0;
    // The default body of 80 x 40 x 110 gives a frame of 96 x 48 x 132.
    common_ketra::ScaleDimensions(body.x, body.y, body.z, kFrameFactor, width, height, depth);
    container->SetFloat(kCustomFrameWidth, width);
    container->SetFloat(kCustomFrameHeight, height);
    container->SetFloat(kCustomFrameDepth, depth);
    // Stores the custom body even when the frame was sized from a catalogue body, because the
    // refit compares this baseline with the custom body.
    container->SetVector(kFrameFittedBody, custom);
}

bool RefitCustomFrameToBody(BaseContainer* container) {
    if (!container || !IsCustomProjector(container) || EffectiveFrameChoice(container) != 1) return false;
    const Vector body = CustomBody(*container);
    const Vector fitted = container->GetVector(kFrameFittedBody);
    // Without a positive baseline on every side no ratio can be formed, so the present body
    // becomes the baseline and the frame stays as it is.
    if (!(fitted.x > 0.0) || !(fitted.y > 0.0) || !(fitted.z > 0.0)) {
        container->SetVector(kFrameFittedBody, body);
        return false;
    }
    // The baseline is left untouched here, so several tiny changes add up against the same old
    // body until they exceed the tolerance.
    if ((body - fitted).GetLength() < kSameBody) return false;
    common_ketra::BoxDimensions frame{container->GetFloat(kCustomFrameWidth),
                                      container->GetFloat(kCustomFrameHeight),
                                      container->GetFloat(kCustomFrameDepth)};
    // The frame follows the body side by side: a baseline width of 80, a body width of 100 and a
    // frame width of 96 give a new width of 120, which preserves a margin the user chose.
    common_ketra::RefitCustomFrame({fitted.x, fitted.y, fitted.z}, {body.x, body.y, body.z}, frame,
                                   kMinimumFrameSide);
    container->SetFloat(kCustomFrameWidth, frame.width);
    container->SetFloat(kCustomFrameHeight, frame.height);
    container->SetFloat(kCustomFrameDepth, frame.depth);
    container->SetVector(kFrameFittedBody, body);
    return true;
}

// Call it once per change of the switch, after the new state is stored: the scaling starts from
// the current strokes, so a repeated call would scale them again.
void ScaleTestCardForQuadPixel(BaseObject* object, const BaseContainer* container,
                               const ResolvedProjector* record) {
    if (!object || !container) return;
    const BaseContainer& defaults = TestPatternDefaults();
    const auto mirror = [](Int32 id) { return kTestCardMirror + id; };
    // The strokes as the object mirrors them from its card.
    const auto read = [&](Int32 id) {
        GeData value;
        if (!object->GetParameter(DescID(mirror(id)), value) || value.GetType() == DataType::None)
            return defaults.GetData(id);
        return value;
    };
    common_ketra::TestCardStrokes strokes;
    strokes.lineWidth = read(card::kLineWidth).GetFloat();
    strokes.gridStep = read(card::kGridStep).GetInt32();
    strokes.markerSize = read(card::kMarkerSize).GetInt32();
    strokes.markerOutline = read(card::kMarkerOutline).GetFloat();
    const bool drives = record && record->from_database && record->quad_pixel_drive;
    const common_ketra::TestCardStrokes scaled =
        common_ketra::ScaleTestCardStrokes(strokes, container->GetBool(kProjectorQuadPixel), drives);
    object->SetParameter(DescID(mirror(card::kLineWidth)), GeData(scaled.lineWidth));
    object->SetParameter(DescID(mirror(card::kGridStep)), GeData(scaled.gridStep));
    object->SetParameter(DescID(mirror(card::kMarkerSize)), GeData(scaled.markerSize));
    object->SetParameter(DescID(mirror(card::kMarkerOutline)), GeData(scaled.markerOutline));
}

bool OpenConfigDialogJob() {
    // The panel's answer is dropped, so the job reports true whether or not the panel opened.
    OpenProjectorConfigDialog(nullptr);
    return true;
}

// Switches between shining along the object's own axis and aiming at a target. The held position
// is released before the matrix is read, and the beam and pivot are taken before anything turns,
// because both branches must start from the pose being left.
void ProjectorGenerator::ApplyFreeFromTarget(BaseObject* object, bool free) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    ReleaseHeldPosition(object);
    hold_mode = 0;
    const Matrix global = GetObjectGlobalMatrix(object);
    const Matrix beam = WorldBeamLookAlong(global, RecordedBeamFrame());
    // The pivot lies at minus the axis offset in object space.
    const Vector pivot = global * -axis_offset;
    if (free) {
        // A free projector shines along its own Z axis with its own Y up: the object takes the beam's frame,
        // and its origin moves so that the pivot stays.
        ApplyWorldAimRotation(object, beam);
        const Matrix turned = GetObjectGlobalMatrix(object);
        // Solves for the origin that puts the pivot back after the turn. With an offset of (0, 0,
        // 10) and the object unturned at the world origin, the pivot is (0, 0, -10); if its Z axis
        // then points along world X, the new origin is (10, 0, -10).
        const Vector origin = pivot + turned.TransformDirection(axis_offset);
        if ((origin - turned.off).GetSquaredLength() > 0.0) {
            SetObjectGlobalPosition(object, origin);
            last_position = origin;
            last_position_valid = true;
            moved_by_build = true;
        }
    } else {
        const Float distance = common_ketra::NominalThrowDistance(
            std::max(bc->GetFloat(kProjectorScreenWidth), kLengthFloor),
            std::max(bc->GetFloat(kProjectorThrowRatio), kLengthFloor), kCmPerMetre);
        // The new target lies on the present beam, ahead of the pivot by the nominal throw, so
        // that aiming at it keeps the direction.
        anchor = pivot + beam.v3 * distance;
        anchor_valid = true;
        const common_ketra::BeamFrame frame{ToKetraDir(beam.v3), ToKetraDir(beam.v1), ToKetraDir(beam.v2)};
        common_ketra::AimState state;
        // The up vector is resolved from a fresh aim state, and the bank is the beam's roll
        // measured against it. Storing both lets the aimed projector keep the roll it had.
        const common_ketra::Vector3D up = common_ketra::ResolveAimUp(frame.forward, state);
        WriteAimState(bc, state);
        bc->SetFloat(kProjectorBank, common_ketra::BankAngleFromFrame(frame, up));
    }
    object->SetDirty(DirtyFlags::Data);
    // Comes last so that the axis hold is stored from the finished pose and parameters.
    StoreAxisHold(object, bc);
}

}  // namespace cinema
