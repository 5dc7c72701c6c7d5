// The resolved state of one projector object: its catalogue model, lens relation, 3D model placement in host
// units, stack frame, accessories and material slots. A plain value with owned strings and vectors (a copy is
// a deep copy) that optics, cones, build, stacking, report and engine functions fill, read and release.
//
// Host units: centimetres in the object's frame, the library's metres x 100 with Z negated; directions are
// unit vectors with Z negated; catalogue values the record only carries (stack pitches, weights, losses) stay
// as the catalogue holds them.
#pragma once

#include <string>
#include <vector>

#include "db/model_materials.h"
#include "db/projector_database.h"
#include "host/container.h"
#include "host/types.h"
#include "math/point2d.h"

namespace cinema {

// Four point indices; a triangle repeats its last corner (c == d).
struct HostPolygon {
    Int32 a = 0;
    Int32 b = 0;
    Int32 c = 0;
    Int32 d = 0;

    bool operator==(const HostPolygon&) const = default;
};

// A library mesh in host form: points in cm with Z negated, polygons in the winding the mirror requires, and
// one (u, v, 0) per point when the model has exactly one UV per point, else no UVs.
struct HostMeshArrays {
    std::vector<Vector> points;
    std::vector<HostPolygon> polygons;
    std::vector<Vector> uvs;

    bool Empty() const { return points.empty() && polygons.empty() && uvs.empty(); }
    bool operator==(const HostMeshArrays&) const = default;
};

// A material slot of a model with the faces that use it.
using ModelMaterialSlot = common_ketra::MaterialSlot;

class BaseObject;
class PolygonObject;
struct CasingFrame;

// A procedural casing in centimetres: a box body with a lens tube on its front face.
struct CasingParams {
    Float body_width = 80.0;
    Float body_height = 40.0;
    Float body_depth = 110.0;
    Float lens_offset_x = 0.0;  // lens axis relative to the centre of the front face
    Float lens_offset_y = 0.0;
    Int32 lens_type = 0;  // 0 straight, 1 bent 90 degrees, 2 bent 180 degrees
    Float lens_diameter = 10.0;
    Float lens_l1 = 5.0;
    Float lens_l2 = 20.0;
    Float lens_l3 = 15.0;
    Float lens_rotation = 0.0;  // degrees

    // Host objects of the casing (assembly/casing_objects.cpp), new and free (the caller names, inserts and
    // owns them); none when one cannot be made. `origin` marks the centre of the body's front face in the
    // parent's frame. The body uses the size only: a cube primitive, or a box mesh with the casing texture's
    // UV layout; the lens is a "Lens Generator" named "Lens".
    BaseObject* CreateBodyCube(const Vector& origin) const;
    PolygonObject* CreateBodyMeshObject(const Vector& origin) const;
    BaseObject* CreateLensObject(const CasingFrame& frame, const Vector& origin) const;

    bool operator==(const CasingParams&) const = default;
};

// One fitted accessory.
struct AccessoryPart {
    Int32 id_accessory = 0;
    std::string label;   // Label, else Ref
    Int32 conflict = 0;  // with the lens: 0 none, 1 shadows the beam, 2 collides with the lens body
    Int32 pbr_material = 0;
    bool has_geometry = false;  // the model loads as a stored mesh with points
    HostMeshArrays mesh;        // filled only when the fill asked for meshes

    bool operator==(const AccessoryPart&) const = default;
};

// A chosen accessory that collides with the lens body.
struct ClashEntry {
    Int32 id_accessory = 0;
    bool is_frame = false;
    std::string label;

    bool operator==(const ClashEntry&) const = default;
};

struct ResolvedProjector {
    bool from_database = false;   // a catalogue model was found (both fills)
    bool relation_found = false;  // catalogue fill
    Int32 id_projector = 0;
    Int32 id_lens = 0;  // the object's lens, replaced by the found relation's lens
    Int32 body_pbr_material = 0;
    Int32 lens_pbr_material = 0;
    std::vector<ModelMaterialSlot> body_material_slots;
    std::vector<ModelMaterialSlot> lens_material_slots;
    Vector chassis_colour{1.0, 1.0, 1.0};  // r, g, b
    Int32 matrix_h = 1920;
    Int32 matrix_v = 1080;
    Int32 image_ratio_h = 0;
    Int32 image_ratio_v = 0;
    bool quad_pixel_drive = false;

    // Placement of the catalogue models.
    Vector body_size{80.0, 40.0, 110.0};
    bool body_centre_valid = false;
    Vector body_centre;
    bool body_base_valid = false;
    Vector body_base_point;  // centre of the body bounds in X and Z, bottom in Y
    bool body_mesh_valid = false;
    HostMeshArrays body_mesh;

    Float lumens = 5000.0;
    Float luminosity_loss_w = -1.0;
    Float luminosity_loss_t = -1.0;
    Int32 stack_max = 0;
    Float stack_height = -1.0;  // metres

    // Accessory part.
    bool frame_valid = false;
    Int32 frame_id = 0;
    std::string frame_label;
    Int32 frame_type = 0;
    Int32 frame_stack_max_table = -1;
    Int32 frame_stack_max_ceiling = -1;
    Float frame_stack_height = -1.0;  // metres
    Float frame_weight = -1.0;
    Int32 frame_conflict = 0;
    Int32 frame_pbr_material = 0;
    bool frame_has_geometry = false;
    HostMeshArrays frame_mesh;
    Vector frame_size;
    std::vector<AccessoryPart> caps;
    bool has_hand_accessory = false;
    AccessoryPart hand_accessory;
    std::vector<ClashEntry> clashing;  // the frame first, then the hand accessory

    Float weight = -1.0;
    Float power = -1.0;
    Float tr_min = 0.8;
    Float tr_max = 1.5;
    std::string formula_lw_sw;
    std::string formula_lt_sw;
    std::string formula_lw_l;
    std::string formula_lt_l;
    Float lens_centre_x = 0.0;
    Float lens_centre_y = 0.0;

    bool mesh_shift_valid = false;
    Vector mesh_shift;  // brings the lens exit of the models to the projector origin
    bool proj_dir_valid = false;
    Vector proj_dir{0.0, 0.0, 1.0};
    bool lens_size_valid = false;
    Float lens_diameter = 10.0;
    Float lens_protrusion = 5.0;
    bool body_is_procedural = false;
    bool lens_is_procedural = false;
    bool casing_builds_lens = false;
    CasingParams casing_spec;
    common_ketra::Point2D casing_lens_offset;
    Float casing_roll = 0.0;  // radians
    Float casing_l1_eff = 0.0;
    Vector casing_lens_exit;
    Vector casing_proj_dir;
    Vector casing_mount;  // centre of the procedural body's front face
    Vector body_front_point;
    Vector body_bottom_point{0.0, -20.0, 55.0};
    bool fallback_lens = true;
    // The default body depth is 1.1 m x 100 in double arithmetic, as the fill writes it.
    CasingParams fallback_lens_casing{80.0, 40.0, 1.1 * 100.0};
    bool lens_mesh_valid = false;
    HostMeshArrays lens_mesh;
    std::vector<common_ketra::Point2D> image_circle_points;  // image widths
    Float aspect = 1080.0 / 1920.0;

    // Every field back to its default.
    void Init();
    // The light fill from a projector object's container (may be null) and the current catalogue: model,
    // relation window, losses, image circle and accessories without meshes. Leaves the ids, matrix,
    // formulas, lens centre, materials and placement alone. Reads only; safe on evaluation threads.
    void FillFromObject(const BaseContainer* container);
    // The same against the given catalogue (null: nothing is filled).
    void FillFromObject(const BaseContainer* container, const common_ketra::ProjectorDatabase* database);
    // Frees the strings and vectors; safe after Init and when repeated.
    void Release();

    bool operator==(const ResolvedProjector&) const = default;
};

// What both fills take from a relation: the throw-ratio window, the two losses, the image-circle points
// (appended) and, when both matrix sides are above 0, the aspect rows / columns.
void ApplyRelationToRecord(ResolvedProjector& record, const common_ketra::RelationRecord& relation,
                           Int32 matrix_h, Int32 matrix_v);

}  // namespace cinema
