// The build pass of a projector object. It runs on the host's evaluation threads and changes only its own
// object (a few parameters, its rotation when it aims), its node data and the new hierarchy; it raises
// nothing.
#include "projector/object/build_pass.h"

#include <algorithm>
#include <vector>

#include "host/document.h"
#include "host/render.h"
#include "host/shader.h"
#include "host_frames.h"
#include "math/aim_geometry.h"
#include "math/projection_cone.h"
#include "math/projector_camera.h"
#include "math/stack_grid.h"
#include "preferences.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/hierarchy_build.h"
#include "projector/assembly/projection_light.h"
#include "projector/object/aim.h"
#include "projector/object/consistency.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

// These limits are compared with squared lengths, so no root is taken: 1e-8 stands for a move of
// 0.0001 cm.
constexpr Float kMovedOffset = 1e-8;  // squared cm
constexpr Float kMovedAxis = 1e-10;   // squared difference of an axis
constexpr Float kShortDirection = 1e-20;
constexpr Float kAimFloor = 0.001;  // cm: a shorter line to the anchor does not aim
constexpr Float kShortUp = 1e-12;
constexpr Float kKeyPosition = 1e-6;
constexpr Float kKeyDirection = 1e-10;
constexpr Float kAxisPointFloor = 1e-6;
constexpr Float kClearanceMin = 2.0;
constexpr Float kClearanceMax = 25.0;
constexpr Int32 kTargetHandle = 2;
constexpr Int32 kAxisCentreHandle = 6;
constexpr Int32 kCameraFocusDistanceOn = 1123;
constexpr Int32 kCameraFocusDistance = 1122;
constexpr Int32 kDefaultCardWidth = 1920;

Matrix RotationOf(const Matrix& m) {
    return Matrix(Vector(), m.v1, m.v2, m.v3);
}

common_ketra::Vector3D Plain(const Vector& v) {
    return {v.x, v.y, v.z};
}

// The squared lengths of the three axes are summed, so a frame whose axes are all zero counts as
// not recorded. The offset plays no part.
bool BeamFrameRecorded(const Matrix& frame) {
    return frame.v1.GetSquaredLength() + frame.v2.GetSquaredLength() + frame.v3.GetSquaredLength() > 0.0;
}

void SetProtectionLocks(BaseTag* tag, Int32 value) {
    if (!tag) return;
    for (const Int32 id : {kProtectionPosition, kProtectionRotation, kProtectionScale}) {
        tag->GetDataInstance()->SetInt32(id, value);
    }
}

// The caller owns the camera until it is inserted somewhere. If the tag cannot be made, the camera
// is still returned, only without locks.
BaseObject* NewProjectorCamera() {
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    if (!camera) return nullptr;
    camera->SetName(String("ProjectorCamera"));
    if (BaseTag* tag = camera->MakeTag(kProtectionTagType)) {
        SetProtectionLocks(tag, 1);
        tag->SetBit(BIT_HIDE_IN_MANAGER);
    }
    return camera;
}

// The throw ratio (1 when not positive), the aspect of the matrix (1 when a side is below 1), the shift with
// the lens centre and the clearance: what the camera and the lights of a build share.
struct BeamOptics {
    Float throw_ratio = 1.0;
    Float aspect = 1.0;
    Float shift_h = 0.0;
    Float shift_v = 0.0;
    Float clearance = kClearanceMin;
};

BeamOptics ReadBeamOptics(const BaseContainer& bc) {
    BeamOptics o;
    const Float tr = bc.GetFloat(kProjectorThrowRatio);
    // A NaN throw ratio fails this comparison as well and becomes 1.
    o.throw_ratio = tr > 0.0 ? tr : 1.0;
    const Int32 w = bc.GetInt32(kProjectorMatrixH);
    const Int32 h = bc.GetInt32(kProjectorMatrixV);
    // Height over width: a matrix of 1920 x 1080 gives 0.5625.
    o.aspect = w < 1 || h < 1 ? 1.0 : static_cast<Float>(h) / static_cast<Float>(w);
    o.shift_h = bc.GetFloat(kProjectorShiftH) + bc.GetFloat(kProjectorLensCentreX);
    o.shift_v = bc.GetFloat(kProjectorShiftV) + bc.GetFloat(kProjectorLensCentreY);
    o.clearance = ReadGateClearance(bc);
    return o;
}

// Step 15: the projection light of the whole picture on the root, or one per stack unit (with its map
// camera when cameras map the slides).
void AddProjectionLights(BaseObject* op, BaseDocument* document, BaseObject* root, const BaseContainer& bc,
                         const ResolvedProjector* record, const Vector& beam_direction, const BeamOptics& o,
                         Int32 render_mode, BUILDFLAGS flags) {
    const Int32 card = bc.GetInt32(kProjectorMatrixH);
    const RendererRecord renderer{op, document, 0, card > 0 ? card : kDefaultCardWidth, render_mode};
    // With the standard renderer (mode 0) the pointer stays null, and every light below is built
    // without a renderer record.
    const RendererRecord* gobo = render_mode != 0 ? &renderer : nullptr;
    // The slide brightness affects viewport builds only. A render build uses 1.0 whatever the
    // parameter holds, and a negative setting counts as 0.
    const Float brightness =
        (flags & kBuildFlagsRenderMask) != 0 ? 1.0 : std::max(bc.GetFloat(kSlideBrightness, 1.0), 0.0);
    const ResolvedProjector* catalogue = record && record->from_database ? record : nullptr;
    const StackFrameInfo frame = ResolveStackFrame(&bc, catalogue);
    const bool multi = frame.IsMultiUnit();
    const common_ketra::ProjectionGates plan =
        common_ketra::ProjectionGatePlan(multi, o.throw_ratio, bc.GetBool(kStackGatePerUnit, true));
    if (plan.whole_image) {
        BuildProjectionLight(root, beam_direction, o.throw_ratio, o.aspect, o.shift_h, o.shift_v, o.clearance,
                             gobo, brightness);
    }
    if (!plan.per_unit) return;
    std::vector<StackUnitPlacement> placements;
    // The presence test separates a missing parameter, which counts as true, from a stored false.
    const bool skip_fit = bc.GetDataPointer(kProjectorRigFits) ? bc.GetBool(kProjectorRigFits) : true;
    ListStackUnitPlacements(&bc, catalogue, frame, std::max(bc.GetFloat(kProjectorScreenWidth), 0.001),
                            skip_fit, placements);
    const bool map_cameras = ProjectorPreferences::GetFlag1050() && !bc.GetBool(kProjectorNoCameraMapping);
    for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
        const BaseContainer* data = unit->GetDataInstance();
        // A stack unit is a null object whose container holds a row entry. Presence is tested
        // rather than the value, because row 0 is a valid row. Other children of the root are
        // passed over.
        if (unit->GetType() != kNullObjectType || !data || !data->GetDataPointer(kStackUnitRow)) continue;
        const Int32 row = data->GetInt32(kStackUnitRow);
        const Int32 column = data->GetInt32(kStackUnitColumn);
        const auto placement = std::find_if(placements.begin(), placements.end(), [&](const auto& p) {
            return p.unit_index == row && p.cross_index == column;
        });
        // A unit for which the placement list has no matching row and column gets neither a light
        // nor a map camera.
        if (placement == placements.end()) continue;
        // The unit's own shift takes the place of the projector's shift, so the lens centre that
        // ReadBeamOptics added to the latter has to be added again here.
        const Float sh = placement->shift_h + bc.GetFloat(kProjectorLensCentreX);
        const Float sv = placement->shift_v + bc.GetFloat(kProjectorLensCentreY);
        // Each unit keeps its own viewport picture: sharing the whole image's slot would let every unit's
        // picture replace (and delete) the one before.
        RendererRecord unit_renderer = renderer;
        unit_renderer.slot = UnitGoboSlot(row, column);
        BuildProjectionLight(unit, beam_direction, o.throw_ratio, o.aspect, sh, sv, o.clearance,
                             gobo ? &unit_renderer : nullptr, brightness);
        if (map_cameras) {
            // Row 1, column 2 gives 2 + 64 + 33 = 99. This numbering starts at 33 and is separate
            // from the gobo slots, which start at 1.
            CreateStackMapCamera(unit, beam_direction, o.throw_ratio, o.aspect, sh, sv,
                                 column + 64 * row + 33);
        }
    }
}

}  // namespace

// Row 1, column 2 gives 1 + 2 + 64 = 67. Numbers stay distinct while columns lie within 0 to 63,
// since each row takes up 64 of them.
Int32 UnitGoboSlot(Int32 row, Int32 column) {
    return 1 + column + 64 * row;
}

Matrix UnaimedBeamFrame() {
    return HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame(ToKetraDir(Vector(0.0, 0.0, 1.0)),
                                                               ToKetraDir(Vector(0.0, 1.0, 0.0)), 0.0));
}

// Leaving out Y loses nothing for a pure rotation, where Y follows from X and Z. The differences
// are squared, so the sign of a move does not matter.
bool MovedSinceBuild(const Matrix& global, const Matrix& built) {
    return (global.off - built.off).GetSquaredLength() > kMovedOffset ||
           (global.v1 - built.v1).GetSquaredLength() > kMovedAxis ||
           (global.v3 - built.v3).GetSquaredLength() > kMovedAxis;
}

Int32 BuildRenderMode(const BaseDocument* document, BUILDFLAGS flags) {
    const RenderData* settings = document ? document->GetActiveRenderData() : nullptr;
    const BaseContainer* data = settings ? settings->GetDataInstance() : nullptr;
    // A missing document, render setting or container ends in the same answer as another render
    // engine: mode 0, without gobo pictures.
    if (!data || data->GetInt32(RDATA_RENDERENGINE) != kRenderEngineGobo) return 0;
    return (flags & kBuildFlagsRenderMask) != 0 ? 2 : 1;
}

Float ReadGateClearance(const BaseContainer& container) {
    return std::clamp(container.GetFloat(kProjectorGateClearance, kClearanceMin), kClearanceMin,
                      kClearanceMax);
}

void PlaceProjectorCamera(BaseObject* root, BaseObject* previous_cache, const BaseContainer& bc,
                          const Matrix& body_look_along) {
    if (!root) return;
    BaseObject* camera = FindProjectorCamera(previous_cache);
    if (camera) {
        // The camera must leave the old hierarchy before it can hang under the new root. From here
        // until InsertUnder no hierarchy holds it, so a return added in between would lose it.
        camera->Remove();
    } else {
        camera = NewProjectorCamera();
    }
    if (!camera) return;
    const BeamOptics o = ReadBeamOptics(bc);
    const Float scale =
        common_ketra::ProjectionGateScale(o.throw_ratio, o.aspect, o.shift_h, o.shift_v, o.clearance);
    BaseTag* protection = camera->GetTag(kProtectionTagType);
    // The tag locks position, rotation and scale, so the locks are opened for the new matrix and
    // closed again right after. A null tag is passed over by SetProtectionLocks.
    SetProtectionLocks(protection, 0);
    camera->SetMl(body_look_along);
    SetProtectionLocks(protection, 1);
    BaseContainer* data = camera->GetDataInstance();
    data->SetInt32(kCameraFocusDistanceOn, 1);
    // The gate scale works as a width here, and width times throw ratio is a distance: a scale of
    // 4 with a throw ratio of 1.5 gives 6, and the focus lies 0.01 beyond it, at 6.01.
    data->SetFloat(kCameraFocusDistance, scale * o.throw_ratio + 0.01);
    ApplyCameraIntrinsics(
        camera, common_ketra::ProjectorCameraIntrinsics(o.throw_ratio, o.aspect, o.shift_h, o.shift_v));
    camera->InsertUnder(root);
}

// Readers may ask before the first build has stored a frame. They then get the unaimed frame
// instead of zero axes.
Matrix ProjectorGenerator::RecordedBeamFrame() const {
    return BeamFrameRecorded(beam_frame) ? beam_frame : UnaimedBeamFrame();
}

BaseObject* ProjectorGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
    try {
        // The host calls this function, so an exception must not leave it. A build that throws
        // hands back no hierarchy.
        return RunBuildPass(op, hh);
    } catch (...) {
        return nullptr;
    }
}

// The order of the steps matters. Optics and aim may change parameters and the object's rotation,
// so the global matrix is read after them. The body supplies the direction and pivot for the beam
// frame, and the camera and lights come last because they need the finished root and the updated
// optics.
BaseObject* ProjectorGenerator::RunBuildPass(BaseObject* op, const HierarchyHelp* hh) {
    BaseContainer* bcp = op ? op->GetDataInstance() : nullptr;
    if (!bcp) return nullptr;
    BaseContainer& bc = *bcp;
    BaseDocument* document = hh && hh->GetDocument() ? hh->GetDocument() : op->GetDocument();
    const BUILDFLAGS flags = hh ? hh->GetBuildFlags() : BUILDFLAGS::NONE;

    // Change detection and reuse.
    const bool dirty = op->CheckCache(hh);
    // A move alone calls for a new build, because the anchor is a world point while the hierarchy
    // is aimed in object space. Before the first recorded matrix nothing counts as moved.
    const bool moved = built_matrix_valid && MovedSinceBuild(GetObjectGlobalMatrix(op), built_matrix);
    // The previous values are saved before the members are overwritten, otherwise the reuse test
    // below would compare the new values with themselves.
    const Int32 previous_mode = render_mode;
    const UInt32 previous_pattern = test_pattern_dirty;
    render_mode = BuildRenderMode(document, flags);
    const BaseShader* pattern = render_mode != 0 ? FindProjectorTestPatternShader(op, document) : nullptr;
    // The pattern shader matters only with the gobo renderer. In mode 0 the count is 0, so edits
    // of the shader do not force a build there.
    test_pattern_dirty = pattern ? pattern->GetDirty(DirtyFlags::Data) : 0;
    if (!dirty && !moved && render_mode == previous_mode && test_pattern_dirty == previous_pattern &&
        op->GetCache()) {
        return op->GetCache();
    }

    // Tracking, record and optics, default anchor and aim.
    const bool free = bc.GetBool(kProjectorFreeFromTarget);
    TrackTargetMoves(op);
    const ResolvedProjector* record = GetCachedModelRecord(&bc);
    UpdateAnchorDistance(op, free);
    // While the target handle is held the parameters are not normalized, and the optics update is
    // told about the drag through its last argument.
    if (hold_mode != kTargetHandle) NormalizeProjectorParameters(op, record);
    UpdateProjectorOptics(op, record, hold_mode == kTargetHandle);
    AimAtTarget(op);
    // Read only now, because AimAtTarget may have turned the object. An earlier copy would put the
    // pivot and the aim in the wrong frame.
    const Matrix mg = GetObjectGlobalMatrix(op);

    // Body.
    Vector direction(0.0, 0.0, -1.0);
    Vector base_pivot;
    bool base_pivot_valid = false;
    BaseObject* root = BuildProjectorBody(op, record, &direction, &base_pivot, &base_pivot_valid);
    if (!root) {
        // The matrix is recorded even without a body, so later calls measure movement from this
        // attempt. The beam frame and the build key keep their earlier values.
        built_matrix = mg;
        built_matrix_valid = true;
        return nullptr;
    }
    direction =
        direction.GetSquaredLength() < kShortDirection ? Vector(0.0, 0.0, -1.0) : direction.GetNormalized();

    // Lens pivot and aim in object space.
    const Matrix inverse = Invert(mg);
    // Object coordinates in both cases. The held position is a world point and goes through the
    // inverse; the axis offset runs from the axis point to the origin, so an offset of (0, 0, 5)
    // puts the pivot at (0, 0, -5).
    const Vector pivot = held ? inverse * held_position : -axis_offset;
    Vector aim(0.0, 0.0, 1.0);
    Vector up(0.0, 1.0, 0.0);
    if (!free && anchor_valid) {
        const Vector toward = inverse * anchor - pivot;
        // An anchor almost on the pivot gives no usable direction, so the aim stays on +Z and the
        // stored aim state is left alone.
        if (toward.GetLength() > kAimFloor) {
            aim = toward.GetNormalized();
            common_ketra::AimState state;
            // The aim state lives in the container and passes from build to build: it is read,
            // handed to ResolveAimUp with the world direction of the aim, and written back.
            ReadAimState(state, &bc);
            up = FromKetraDir(common_ketra::ResolveAimUp(ToKetraDir(mg.TransformDirection(aim)), state));
            WriteAimState(&bc, state);
        }
    }
    // Up to here the up vector is in world coordinates, whether resolved or the default Y. The aim
    // is already in object coordinates, and the beam frame needs both in the same ones.
    up = inverse.TransformDirection(up);
    if (up.GetSquaredLength() < kShortUp) up = Vector(0.0, 1.0, 0.0);
    Float bank = bc.GetFloat(kProjectorBank);
    // A free projector ignores anchor and bank, and its beam runs along the object's own +Z. This
    // comes after the conversion above so that up is the object's Y, not the world's.
    if (free) {
        aim = Vector(0.0, 0.0, 1.0);
        up = Vector(0.0, 1.0, 0.0);
        bank = 0.0;
    }

    // Beam frame and the root's rotation.
    const common_ketra::BeamFrame frame = common_ketra::MakeBeamFrame(ToKetraDir(aim), ToKetraDir(up), bank);
    // The turn leads from the body's own beam direction to the beam frame, so bodies modelled
    // along different axes end up pointing the same way.
    const common_ketra::Matrix4x4 turn = common_ketra::FrameFromDirection(frame, ToKetraDir(direction));
    root->SetRelRot(RotationAnglesFromHostMatrix(HostMatrixFromBodyRotation(turn)));
    beam_frame = HostMatrixFromBeamFrame(frame);
    unbanked_beam_frame =
        bank == 0.0
            ? beam_frame
            : HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame(ToKetraDir(aim), ToKetraDir(up), 0.0));

    // Published points.
    bc.SetVector(kProjectorRigOffset, mg * pivot);
    const bool anchor_written = !free && anchor_valid;
    if (anchor_written) bc.SetVector(kProjectorAnchorWorld, anchor);
    // When no anchor is written the older point stays in the container, so a reader has to check
    // this flag first.
    bc.SetBool(kProjectorAnchorWritten, anchor_written);

    // Build key and the lens-anchor slide.
    const Vector key_pivot = base_pivot_valid ? base_pivot : Vector();
    // On the first build there is no earlier key, and the result is false rather than a change.
    const bool changed = build_hold_frame.key_valid &&
                         common_ketra::BuildKeyChanged(
                             {Plain(build_hold_frame.key_pivot), Plain(build_hold_frame.key_direction)},
                             {Plain(key_pivot), Plain(direction)}, kKeyPosition, kKeyDirection);
    common_ketra::AxisHoldGuards guards;
    // The switch counts as automatic only if the announced lens is the one now set. The id is
    // cleared below, so an announcement serves a single build.
    guards.automatic_switch = build_hold_frame.pending_lens_id != 0 &&
                              build_hold_frame.pending_lens_id == bc.GetInt32(kProjectorLens);
    guards.build_changed = changed;
    guards.previous_build = build_hold_frame.key_valid;
    guards.previous_base_placed = build_hold_frame.lens_point_known;
    guards.proj_base_mode = bc.GetInt32(kProjectorPlacementMode) == 1;
    guards.from_database = bc.GetInt32(kProjectorKind) == kCatalogueProjector;
    guards.target_handle_armed = hold_mode != kAxisCentreHandle && held;
    guards.free_from_target = free;
    guards.base_pivot_valid = base_pivot_valid;
    build_hold_frame.pending_lens_id = 0;
    if (common_ketra::ChooseAxisHold(guards) == common_ketra::AxisHoldMode::SlideLensAnchor) {
        Vector axis;
        double along = 0.0;
        double across = 0.0;
        // The slide compares the earlier build's direction and pivot with the new ones, so it has
        // to run before the key is overwritten below. It also precedes the placing of the root,
        // which reads held_position.
        if (SlideLensAnchorInHostFrames(RotationOf(mg), beam_frame, build_hold_frame.key_direction,
                                        build_hold_frame.key_pivot, direction, key_pivot, held_position, axis,
                                        along, across)) {
            bc.SetVector(kProjectorRigOffset, held_position);
        }
    }

    // Gate boxes along the beam, the root's position.
    PlaceGateBoxChildren(root, HostMatrixFromBeamFrame(common_ketra::BodyBeamFrame(ToKetraDir(direction))));
    // Without a held position the root is shifted from where the body builder left it, and offsets
    // up to 0.001 cm are ignored. With one, the next statement sets the position outright; the two
    // conditions exclude each other.
    if ((free || !held) && axis_offset.GetSquaredLength() > kAxisPointFloor) {
        root->SetRelPos(root->GetRelPos() - axis_offset);
    }
    if (!free && held) root->SetRelPos(inverse * held_position);
    built_matrix = mg;
    built_matrix_valid = true;

    // The root's matrix already contains the new rotation and position here. Taken earlier, the
    // lens point would belong to an unfinished placement.
    build_hold_frame.lens_world_point = mg * (root->GetMl() * base_pivot);
    build_hold_frame.lens_point_known = true;
    build_hold_frame.key_pivot = key_pivot;
    build_hold_frame.key_direction = direction;
    build_hold_frame.key_valid = true;
    drag_state.last_hold_origin_valid = false;

    // The object's cache is still the previous hierarchy at this point, which lets its camera move
    // over to the new root.
    PlaceProjectorCamera(root, op->GetCache(), bc, BeamFrameMatrix(direction));
    AddProjectionLights(op, document, root, bc, record, direction, ReadBeamOptics(bc), render_mode, flags);
    return root;
}

}  // namespace cinema
