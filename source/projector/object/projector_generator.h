// The "Custom Projector" object: a generator whose node data (this class) keeps the runtime state of one
// projector object. The parameters live in the object's data container (record/projector_params.h); the
// node data holds what is derived from them or outlives a single call: the cached catalogue record, the hold
// state that keeps the projector in place while its parameters change, and the lens-shift zone.
//
// One concern per file: persistence.cpp (defaults, scene file, copies), description.cpp (the attribute
// manager's view), model_record_cache.cpp (the cached record and shift zone), axis_hold.cpp (the hold state).
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/handles.h"
#include "host/jobs.h"
#include "host/node_data.h"
#include "host/object.h"
#include "math/accessory_choices.h"
#include "math/cone_description.h"
#include "math/image_circle.h"
#include "math/point2d.h"
#include "projector/assembly/generated_images.h"
#include "projector/object/handles.h"
#include "projector/object/viewport_icons.h"
#include "projector/optics/gauge_layout.h"
#include "projector/record/model_record_source.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

inline constexpr Int32 kProjectorInfoFlags = 0x8004;  // a generator that the host adds to its execution
inline constexpr Int32 kProjectorDiskLevel = 1;

// The axis-hold sub-container of the object's data container.
inline constexpr Int32 kAxisHoldContainer = 1068537;
enum AxisHoldEntry : Int32 {
    kAxisHoldPosition = 1000,  // the held position, else the object's world position
    kAxisHoldAnchor = 1001,    // the anchor, when set
    kAxisHoldMode = 1002,
    kAxisHoldHeld = 1003,  // the held position, only while one is held
};

// What the hold of a build change keeps between builds: the last build's key (base pivot and unit beam
// direction, host axes) and where its lens point landed in the world.
struct BuildHoldFrame {
    Vector key_pivot;
    Vector key_direction;
    bool key_valid = false;
    Vector lens_world_point;
    bool lens_point_known = false;
    Int32 pending_lens_id = 0;  // the lens an automatic pick mounted, until the build takes it

    bool operator==(const BuildHoldFrame&) const = default;
};

// The parent's global matrix times the object's local matrix; the identity for none.
inline Matrix GetObjectGlobalMatrix(const BaseObject* object) {
    return object ? object->GetMg() : Matrix();
}

struct CalcBlockData;
struct ConeSource;
class BaseDraw;
struct ShiftPadPlacement;
struct ShiftPadLayout;

// What the handles keep of a drag.
struct HandleDragState {
    bool carry_target = false;  // Shift was held during the last step of a body drag
    // The five flags every drag start clears.
    bool world_drag_started = false;
    bool world_drag_moved = false;
    bool copy_on_drag = false;
    bool axis_lock = false;
    bool banking_drag_started = false;
    // Width, lens-shift and gauge drags.
    bool width_drag_started = false;
    bool shift_drag_started = false;
    Float shift_start_h = 0.0;  // 2009 and 2010 when the lens-shift drag started
    Float shift_start_v = 0.0;
    bool gauge_drag_active = false;

    // Screen-width, banking and lens-shift drags (pixels; radians).
    Float width_start_mouse_x = 0.0;
    Float banking_start_mouse_x = 0.0;
    Float banking_start_angle = 0.0;
    bool banking_clicked = false;    // a first click on the banking handle ...
    Float banking_click_time = 0.0;  // ... at this host time (ms)
    Float pad_scale = 1.0;           // pixels per shift unit of the lens-shift pad
    Float shift_start_mouse_x = 0.0;
    Float shift_start_mouse_y = 0.0;
    // World drags of the projector, its target and its axis centre.
    Vector start_world_point;
    Vector start_mouse;
    Vector lock_axis;           // unit world direction while axis_lock
    Float screen_axis_x = 0.0;  // screen movement of the lock axis per world unit
    Float screen_axis_y = 0.0;
    Vector start_origin;
    Vector start_anchor;
    Vector drag_point;          // the world point that follows the mouse
    bool camera_plane = false;  // the drag runs in the image plane of the projector's own camera
    Vector plane_origin;
    Vector plane_right;  // world step per pixel
    Vector plane_up;
    Vector last_hold_origin;  // the global position after the last axis hold of a body drag
    bool last_hold_origin_valid = false;
    // Gauge drags (pixels).
    Float gauge_start_x = 0.0;
    Float gauge_start_y = 0.0;
    Float gauge_offset_x = 0.0;  // gauge left minus frame left
    Float gauge_offset_y = 0.0;
    Float gauge_start_length = 0.0;
    Float gauge_start_thickness = 0.0;
    Float gauge_start_axis = 0.0;  // the throw ratio's position on the axis
    Float gauge_axis_lo = 0.0;
    Float gauge_axis_hi = 0.0;
    Float gauge_view_width = 1.0;
    Float gauge_view_height = 1.0;
    bool gauge_first_move = false;

    void ClearTransientFlags() {
        world_drag_started = world_drag_moved = copy_on_drag = axis_lock = banking_drag_started = false;
    }
    bool operator==(const HandleDragState&) const = default;
};

// Sets the object's local position so that its world origin becomes `origin` (brought into the parent's
// coordinates); rotation and scale stay.
inline void SetObjectGlobalPosition(BaseObject* object, const Vector& origin) {
    object->SetRelPos(object->GetUp() ? Invert(object->GetUpMg()) * origin : origin);
}

// An object and its global matrix when a drag took hold of it.
struct DragPlacement {
    BaseObject* object = nullptr;
    Matrix global;
};

class ProjectorGenerator : public ObjectData, public ModelRecordSource {
public:
    static NodeData* Alloc();
    ~ProjectorGenerator() override;

    // Writes the defaults of a new projector; a clone's values come from its source.
    bool Init(GeListNode* node, bool is_clone_init) override;
    // The hold state of the scene file; a level-0 file holds none. False on a stream that ends early.
    bool Read(GeListNode* node, HyperFile* file, Int32 level) override;
    bool Write(const GeListNode* node, HyperFile* file) const override;
    // Carries the hold state into a copy and clears the copy's pending build flags.
    bool CopyTo(NodeData* destination, const GeListNode* source_node, GeListNode* destination_node,
                Int32 flags) const override;
    bool GetDDescription(const GeListNode* node, Description* description,
                         DescFlagsDesc& flags) const override;

    // ---- parameter access (parameters.cpp) ----
    // The mirrored test-card parameters, the slide switch and brightness with their defaults and the lens
    // shifts in display units; the rest is the host's.
    bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value,
                       DescFlagsGet& flags) const override;
    // The mirrored test-card parameters written into the slide's card, the name followed by the slide, the
    // calculation block and throw-ratio scale applied, the lens shifts clamped into their travel and zone.
    bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DescFlagsSet& flags) override;
    // Fields that depend on another: the slide's, the stacking's, the lens, the banking ring, the throw
    // ratio.
    bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                      const BaseContainer* item_description) const override;

    // ---- messages (messages.cpp, parameter_changed.cpp); main thread ----
    bool Message(GeListNode* node, Int32 type, void* data) override;
    // What follows from the parameter the user just set.
    void OnParameterSet(BaseObject* object, Int32 id);
    // The "Projector Configuration" dialog changed the object; `before` holds its values before, when given.
    void OnConfigurationChanged(BaseObject* object, const BaseContainer* before);

    // ---- slide and materials (slides.cpp, plugin_materials.cpp); changes on the main thread only ----
    // The slide material's name, shader, and its test card's texts, size, colour and preference values;
    // `document` null: the object's. Off the main thread it only reads.
    void SyncSlide(BaseObject* object, BaseDocument* document);
    // Makes sure every material the projector needs exists in the document (slide, catalogue body, lens,
    // slots, caps, hand accessory and lens-on; a custom casing and its lens); sets materials_synced.
    void SyncProjectorMaterials(BaseObject* object, BaseDocument* document);

    // The cached catalogue record of a catalogue projector, refreshed when its model, lens, casing colour,
    // frame or hand accessory, the catalogue file or its write time changed; none for a custom projector
    // (whose shift zone is refreshed instead), without a container or catalogue. Valid until the next call.
    const ResolvedProjector* GetCachedModelRecord(const BaseContainer* container) override;
    // The next GetCachedModelRecord fills the record again.
    void InvalidateModelRecord() { model_record_valid = false; }
    // A custom projector's shift zone from its shift travel and matrix, rebuilt only when it changed.
    void RefreshCustomShiftZone(const BaseContainer& container);
    // The shift zone of the cached record's image circle (empty below three points).
    void CopyShiftZoneFromRecord();
    // Replaces the outline (closed edges i -> i + 1) with its scale and aspect; the probes stay.
    void SetShiftZone(const std::vector<common_ketra::Point2D>& points, Float scale, Float aspect);
    // A copy of the outline as the library's polygon.
    common_ketra::ImageCirclePolygon ShiftZonePolygon() const;
    // How fast a raw lens-shift drag moves the shift: 1 far from the zone's edge, falling within 10 pixels of
    // it, never below 0.02; 1 for an unusable zone.
    Float ShiftDragGain(Float pixels_per_raw_unit) const;

    // The axis point in object coordinates: the held position brought into them and negated while one is
    // held (and an object is given), else axis_offset.
    Vector GetAxisPointLocal(const BaseObject* object) const;
    // The horizontal direction at right angles to the line from the lens pivot to the anchor, in the object's
    // axes: (1, 0, 0) without an object, or when the anchor lies straight above or below the pivot.
    Vector TargetSideDirection(const BaseObject* object) const;
    // The distance from the lens point (the held position, else the world axis point) to the anchor: none
    // without an object or anchor, or below 0.001.
    std::optional<Float> TargetDistance(const BaseObject* object) const;
    // Writes the axis-hold sub-container of the container.
    void StoreAxisHold(const BaseObject* object, BaseContainer* container) const;
    // Moves the object onto the held position and lets the hold go.
    void ReleaseHeldPosition(BaseObject* object);
    // The world axis point and the midpoint between it and the anchor; false without an anchor, when the
    // projector is free from its target or the two are within 0.001 of each other.
    bool AxisHoldMidpoint(const BaseObject* object, const BaseContainer* container, Vector& midpoint,
                          Vector& axis_point) const;
    // The point on the lens axis `distance` in front of the axis point (world).
    Vector AxisPointAhead(const BaseObject* object, Float distance) const;
    // Measures the lens point's distance to the anchor and applies it through ApplyCalcInputValue; nothing
    // without an object, container or anchor, or below 0.001.
    void ApplyTargetDistance(BaseObject* object, BaseContainer* container) const;
    // Applies the throw distance of a calculation block value: a free projector (2014 set or no anchor) takes
    // it as 2003; an anchored one slides along the line to the anchor so that its lens point ends at that
    // distance (main thread only). True when the distance changed or the projector moved.
    bool ApplyCalcBlockDistance(BaseObject* object, BaseContainer* container, const CalcBlockData& requested);
    // At the start of a handle drag of the kind: records what the drag needs and moves the object's pivot
    // (0 back to a held position, 1 half the body behind the lens, 2 onto the anchor, 6 the axis midpoint)
    // while its lens point stays in place. The children keep their placement on every way out.
    void CaptureDragState(BaseObject* object, Int32 kind);
    // After a drag: when the object moved, its generated hierarchy and its map cameras keep their world
    // placement.
    static void RestoreChildPlacement(const DragPlacement& capture);

    // The calculation block's request for the current mode written into the parameters (calc_requests.cpp):
    // illuminance 2005 and pixel size 2004 floored, the throw distance through ApplyCalcBlockDistance, a
    // screen width through ApplyRequestedScreenWidth. True when a parameter was written.
    bool ApplyCalcBlockRequest(BaseContainer* container, const CalcBlockData& value, BaseObject* object);
    // The requested width at the distance from the lens pivot to the anchor (0 without an anchor): the
    // result of ApplyScreenWidthInputOnObject; false without a container.
    bool ApplyRequestedScreenWidth(BaseContainer* container, Float requested, const BaseObject* object);
    // The rig's per-unit offsets (shift_zone_probes) from its stack frame at the screen width; emptied
    // without a container.
    void RefreshStackUnitOffsets(const BaseContainer* container);

    // Main thread only: a casing settle 500 ms ahead unless one was armed less than 2000 ms ago (settle.cpp).
    void ScheduleCasingSettle(BaseObject* object);

    // Keeps the placement and lens shift in step with the stack origin the current rig asks for
    // (stack_follow.cpp): after the first build, a rig whose origin differs from the applied one (60025)
    // moves along its generated root's axes by the difference, its shift corrected for the move. True when
    // it moved.
    bool KeepStackOrigin(BaseObject* object);
    // Moves the object by a world offset, with the points the hold remembers, and stores the axis hold; the
    // next pass does not take the move for the user's.
    void MoveProjectorBy(BaseObject* object, const Vector& offset);

    // The lens-shift pad of this projector in the view (shift_pad.cpp; null: no view): its cell
    // among the pads of its document, its scale and origin from the cached shift zone (invalid without a
    // zone or view), and the resize grip (false when a zone has no valid layout).
    ShiftPadPlacement PlaceShiftPad(BaseObject* object, const BaseDraw* view) const;
    ShiftPadLayout LayoutShiftPad(BaseObject* object, const BaseDraw* view) const;
    bool ShiftPadGripPoint(BaseObject* object, const BaseDraw* view, Float& x, Float& y) const;

    // ---- build pass (build_pass.cpp) and evaluation (evaluation.cpp), on evaluation threads ----
    // The generated hierarchy: the previous cache when nothing changed, else a new one; none without a
    // container or when the body build fails. Raises nothing.
    BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override;
    // The passes at 1000 (materials), 4999 (restored origin, stack follow-up) and 5001 (hidden helpers, gate
    // clearance, map cameras); Execute always answers OK and raises nothing.
    bool AddToExecution(BaseObject* op, PriorityList* list) override;
    EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, Int32 priority,
                            EXECUTIONFLAGS flags) override;
    // The beam frame of the last build, or the one an unaimed build records before there is one.
    Matrix RecordedBeamFrame() const;
    // Marks the object's data changed when it moved since the last build.
    void CheckDirty(BaseObject* op, const BaseDocument* doc) override;
    // The hash that lets the material pass skip: document, its material changes, the object's data changes,
    // its name and the state of the cached record.
    UInt64 ComputeStateHash(const BaseObject* op, const BaseDocument* doc) const;
    // Removes the chosen accessories that collide with the mounted lens as one undo step
    // (lens_collision.cpp).
    void RemoveClashingAccessories(BaseObject* object);

private:
    BaseObject* RunBuildPass(BaseObject* op, const HierarchyHelp* hh);
    void RunMaterialPass(BaseObject* op, BaseDocument* doc);
    void RunPlacementPass(BaseObject* op);
    void RunAfterGeneratorsPass(BaseObject* op, BaseDocument* doc);

public:
    // ---- handles (handles.cpp, handle_hit_test.cpp, handle_drags.cpp; main thread) ----
    // Ten handles (ProjectorHandleId of handles.h); 0 without an object.
    Int32 GetHandleCount(const BaseObject* op) const override;
    // Fills the record of handle `id` (object coordinates); nothing without an object or container.
    void GetHandle(BaseObject* op, Int32 id, HandleInfo& info) override;
    // Applies a step of handle `id`: a constrained target position, the raw mouse for the screen width;
    // the lens shift and the banking read the mouse themselves.
    void SetHandle(BaseObject* op, Int32 id, Vector p, const HandleInfo& info) override;
    // The handle under (x, y), or -1; on a press (QUALIFIER_MOUSEHIT) also captures its drag.
    Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) override;
    // One step of a drag of handle `id` from its start values and the total mouse movement; always true.
    bool MoveHandle(BaseObject* op, BaseObject* start_clone, const Vector& mouse, Int32 id, Int32 qualifier,
                    BaseDraw* view) override;
    // The banking ring around the screen centre (object coordinates); false when there is none.
    bool BankingRing(const BaseObject* op, const BaseContainer* bc, BankingRingGeometry& ring) const;
    // Where the icons of the handles 2, 5, 3 and 6 stand on the screen.
    HandleIconLayout LayoutHandleIcons(BaseObject* op, BaseDraw* view, const BaseContainer* bc,
                                       bool own_camera) const;
    // Through the projector's own camera: the banking handle's screen point and its icon's rotation.
    bool BankingHandleScreenPoint(BaseObject* op, BaseDraw* view, const BaseContainer* bc,
                                  const HandleInfo& banking, Vector& point, Float& angle) const;
    // Whether the view position lies in the screen box of one of the generated "Body" objects.
    bool BodyHitTest(BaseObject* op, BaseDraw* view, Float x, Float y) const;
    void BeginGaugeDrag(BaseDraw* view, Int32 x, Int32 y);
    // A click on a gauge bar: its lens mounted, the throw ratio moved into its window when needed.
    void ApplyGaugeLensPick(BaseObject* op, BaseContainer* bc, const GaugeSlot& bar);
    // A throw ratio from the gauge, with the width following it outside throw-distance mode.
    void ApplyGaugeThrowRatio(BaseObject* op, BaseContainer* bc, Float throw_ratio);
    // A deselected copy of the object, inserted right after it with an undo record.
    void LeaveCopyBehind(BaseObject* op);

    // ---- viewport drawing (drawing.cpp, overlays.cpp) ----
    // The object pass (target line, screen, cones, preview, gauge, ring, pad) and the handles pass (icons,
    // pad strip); skip for every other pass, an inactive projector, or an unselected one unless 4008.
    DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
    // Main thread: when the lens of a catalogue projector with fitted accessories changed since the last
    // look, puts it under the lens-collision watch and answers true.
    bool QueueLensClashCheck(BaseObject* op, const BaseContainer* bc);
    void DrawShiftPadOverlay(BaseObject* op, BaseDraw* view, BaseDrawHelp* help, const BaseContainer& bc);
    void DrawShiftPadStrip(BaseObject* op, BaseDraw* view, BaseDrawHelp* help, const BaseContainer& bc);
    // Lays the gauge out into tr_gauge and draws it; the drawing frame is set again at the end.
    void DrawTrGaugeOverlay(BaseObject* op, BaseDraw* view, const BaseContainer& bc,
                            const std::vector<common_ketra::LensWindow>& windows, const Matrix& frame);
    void DrawNameBand(BaseDraw* view, const String& name, Float x0, Float y0, Float x1, Float y1,
                      Float margin);
    void DrawShiftZoneOutlines(BaseDraw* view, const ShiftPadLayout& pad, const BaseContainer* bc);
    void DrawShiftZoneEdges(BaseDraw* view, const ShiftPadLayout& pad, const Vector& colour) const;
    void DrawShiftPadImage(BaseDraw* view, const ShiftPadLayout& pad, Float sh, Float sv, Float aspect) const;
    ViewportIconSet viewport_icons;                       // the shared icons (LoadHandleIcons)
    common_ketra::AccessoryLensWatch lens_watch{-1, -1};  // the pair the lens watch saw last

    // The projector's cone for lighting (cone_description.cpp); false, the cone untouched, when it has
    // none. Reads only; safe on render threads.
    bool ReadConeDescription(const BaseObject* object, common_ketra::ConeDescription& cone) const;
    // What that cone is made of (the generator state it reads); `object` not null.
    ConeSource ReadConeSource(const BaseObject* object) const;
    // The geometry that shows the image and its throw-ratio range (draw_geometry_json.cpp): frame,
    // screen distance, range, screen and image quads, the rig's units and the range markers. Main thread.
    nlohmann::json WriteDrawGeometryJson(BaseObject* object, const BaseContainer* container);

    // ---- aim and axis hold (aim.cpp) ----
    // Sets the relative rotation to the angles (heading, pitch, bank), lifting the rotation lock of the
    // object's Protection tag meanwhile, and remembers the world rotation it set.
    void ApplyAimRotation(BaseObject* object, const Vector& angles);
    // ApplyAimRotation of a world rotation (its axes; the offset is not read) brought into the parent's
    // space.
    void ApplyWorldAimRotation(BaseObject* object, const Matrix& world_rotation);
    // After the lens changed under a catalogue projector in base mode 1: moves the object so that its beam
    // axis stays where the last build put it, and takes the record's build key as the last build's.
    void KeepAxisOnBuildChange(BaseObject* object, const ResolvedProjector* record);

    // ---- parameter consistency (consistency.cpp, lens_pick.cpp) ----
    // Mounts the lens the model offers for the throw ratio and refreshes 1004; with `hold_axis` the beam
    // axis stays. True when the lens changed.
    bool PickLensForThrowRatio(BaseObject* object, BaseContainer* container, bool hold_axis);
    // Re-solves the optics for the distance from the lens pivot to the anchor (not when free, without an
    // anchor, in throw-distance mode or within 0.001).
    void KeepTargetDistanceOnLensChange(BaseObject* object, BaseContainer* container,
                                        const ResolvedProjector* record);
    // The switch of 2014: freed, the object turns so that the beam keeps its world direction; aimed again,
    // the anchor is placed on the beam at the nominal throw distance with the aim state and bank of the beam.
    void ApplyFreeFromTarget(BaseObject* object, bool free);

    // ---- target tracking (tracking.cpp), on evaluation threads, raising nothing ----
    // Writes the distance from the lens pivot to the anchor into 60014 (not with `skip`, without an anchor
    // or within 0.001).
    void UpdateAnchorDistance(BaseObject* object, bool skip);
    // Before a rebuild: the restore of the first build, moves and rotations carried to the anchor and held
    // position, and the release of the Protection tag's rotation lock once.
    void TrackTargetMoves(BaseObject* object);
    // After the optics: the default anchor, its distance and the aim of the object at its target.
    void AimAtTarget(BaseObject* object);

    // The projector's own images (projector_generator.cpp), owned by its cache: the 8 x 8 dark tile, and
    // the name band of the text at width x height pixels with the inset (repainted when one of them
    // changes; none below 8 x 6). The band fills the part images.band_fill_u x band_fill_v of its bitmap.
    const BaseBitmap* IcSolidTile();
    const BaseBitmap* IcNameBand(const String& text, Int32 width, Int32 height, Int32 inset);
    ProjectorImageCache images;

    // ---- the cached catalogue record ----
    bool model_record_valid = false;
    Int32 model_record_model = 0;  // 1002 it was filled for
    Int32 model_record_lens = 0;   // 1003 it was filled for
    Int32 model_record_stale = 1;  // non-zero forces a refresh
    std::filesystem::path model_record_file;
    Int64 model_record_file_time = 0;    // kept when the file's time cannot be read
    UInt64 model_record_generation = 0;  // of the catalogue a pass's check last found it current for
    Vector model_record_colour{1.0, 1.0, 1.0};
    Int32 model_record_frame = 0;  // effective frame choice
    Int32 model_record_accessory = 0;
    ResolvedProjector model_record;

    // ---- placement and hold (the handle and build code keeps them) ----
    Int32 hold_mode = 0;  // the drag handle: 0 none, 2 the anchor, 6 the midpoint, 3 width, 4 shift, ...
    Float drag_screen_width = 1.0;
    Float drag_distance = 1.0;
    bool moved_by_build = false;      // the system moved the object itself; the next execution ignores it
    bool restore_on_execute = false;  // the execution pass restores the position from the axis hold once
    bool hold_state_known = false;    // read from the scene file or the axis-hold sub-container
    Vector build_origin;
    bool materials_synced = false;
    UInt64 helpers_hidden_cache = 0;      // the cache (GetGUID) whose camera and lights were last hidden
    Int32 casing_edit_time = 0;           // host timer value of the last casing edit; 0 none
    Int32 casing_settle_armed_time = 0;   // host timer value when the pending settle was armed; 0 none
    maxon::TimerRef casing_settle_timer;  // the pending settle, released with the object
    Vector anchor;                        // world
    bool anchor_valid = false;
    Vector held_position;  // world
    bool held = false;
    bool lens_repick_pending = false;  // a distance move asks for an unlocked lens to be picked again
    Vector last_position;              // where this code last put the object's origin (world)
    bool last_position_valid = false;
    Vector follow_point;  // world; moves with a distance move while follow_valid
    bool follow_valid = false;
    HandleDragState drag_state;
    Vector axis_offset;      // from the axis point to the origin, object coordinates
    bool hold_flag = false;  // the rotation the hold stored is valid
    BuildHoldFrame build_hold_frame;
    // The beam frame of the last build in object space (X -right, Y up, Z -forward); zero before one. The
    // unbanked frame is the same beam with bank 0.
    Matrix beam_frame{Vector(), Vector(), Vector(), Vector()};
    Matrix unbanked_beam_frame{Vector(), Vector(), Vector(), Vector()};
    // The global matrix of the last build that reached the body step; moves are measured against it.
    Matrix built_matrix;
    bool built_matrix_valid = false;
    Int32 render_mode = 0;  // 0 standard renderer, 1 gobo renderer in the viewport, 2 its render build
    UInt32 test_pattern_dirty = 0;  // data changes of the slide's "Test Pattern" shader at the last build
    UInt64 state_hash = 0;          // ComputeStateHash after the last material pass
    Matrix stored_rotation;         // the world axes last aimed or followed (offset 0); valid while hold_flag
    bool protection_adjusted = false;

    // ---- the lens-shift zone (image widths) ----
    std::vector<common_ketra::Point2D> shift_zone_points;
    std::vector<std::pair<Int32, Int32>> shift_zone_edges;
    Float shift_zone_width = 0.0;      // 1 while a polygon is set
    Float shift_zone_aspect = 0.5625;  // the image height in image widths
    // Offsets added to the shift: a shift is allowed only when it and every shift plus offset lie inside.
    std::vector<common_ketra::Point2D> shift_zone_probes;
    bool prefs_edited_in_drag = false;    // a gauge move or resize stored new preferences
    bool lens_shift_drag_active = false;  // the scene hook drags the lens shift (the pad shows it)
    TrGaugeLayout tr_gauge;               // the viewport gauge as last laid out by the drawing
    bool drag_shift_held = false;         // Shift was held when the last interactive drag started
    // The two passes of Draw.
    void DrawObjectPass(BaseObject* op, BaseDraw* view, BaseDrawHelp* help, BaseContainer& bc,
                        const ResolvedProjector* record);
    void DrawHandlesPass(BaseObject* op, BaseDraw* view, BaseDrawHelp* help, BaseContainer& bc);
};

}  // namespace cinema
