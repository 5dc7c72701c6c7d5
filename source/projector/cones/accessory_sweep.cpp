/*
 * Walks the projectors and lenses of the shared catalogue, resolves a chosen set of frame and
 * hand-accessory combinations for each pair, and writes the results as JSON. DbScan gathers the
 * choice lists per projector, ScanLens turns them into combinations for one lens, and
 * AppendAccessoryScanCombo resolves each one twice, straight from the database and through
 * FillFromObject. Both records go through the same writer, so their entries can be compared key by
 * key. List positions matter: ScanLens picks choices by index, so the order in which DbScan fills
 * the lists decides what is tried.
 */
#include "projector/cones/accessory_sweep.h"

#include <memory>
#include <stdexcept>

#include "database_access.h"
#include "math/accessory_choices.h"
#include "math/frame_choice.h"
#include "projector/cones/accessory_choices_json.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/projector_params.h"

namespace cinema::accessory_sweep {
namespace {

using nlohmann::json;

// The two records of one combination, released stack first on every way out.
struct ScanRecords {
    ResolvedProjector build;
    ResolvedProjector stack;

    ScanRecords() {
        build.Init();
        stack.Init();
    }
    ~ScanRecords() {
        stack.Release();
        build.Release();
    }
    // A copy would run Release in its own destructor on records it never initialised, so copying
    // is ruled out.
    ScanRecords(const ScanRecords&) = delete;
    ScanRecords& operator=(const ScanRecords&) = delete;
};

// Adds its keys to an object that already holds the part's other fields. An empty mesh gives zero
// for all five.
void AddMeshCounts(json& object, const HostMeshArrays& mesh) {
    object["np"] = mesh.points.size();
    object["nf"] = mesh.polygons.size();
    object["nuv"] = mesh.uvs.size();
    object["psum"] = MeshPointChecksum(mesh.points);
    object["fsum"] = MeshFaceChecksum(mesh.polygons);
}

// The fields are written whether or not a frame is valid, so a reader should look at "has" first.
json FrameJson(const ResolvedProjector& r) {
    json frame = {{"has", r.frame_valid},
                  {"id", r.frame_id},
                  {"label", r.frame_label},
                  {"type", r.frame_type},
                  {"max_table", r.frame_stack_max_table},
                  {"max_ceiling", r.frame_stack_max_ceiling},
                  {"pitch_m", r.frame_stack_height},
                  {"weight", r.frame_weight},
                  {"conflict", r.frame_conflict},
                  {"mat", r.frame_pbr_material},
                  {"has_mesh", r.frame_has_geometry},
                  {"w", r.frame_size.x},
                  {"h", r.frame_size.y},
                  {"d", r.frame_size.z}};
    AddMeshCounts(frame, r.frame_mesh);
    return frame;
}

// Slots without a positive lit id are passed over: lit ids 0, 0, 12, 15 give 12, and no match
// gives 0.
std::int32_t FirstLitMaterial(const std::vector<ModelMaterialSlot>& slots) {
    for (const ModelMaterialSlot& slot : slots) {
        if (slot.id_pbr_material_on > 0) return slot.id_pbr_material_on;
    }
    return 0;
}

json ChoiceObjects(const common_ketra::ProjectorDatabase& database, std::int32_t id_projector,
                   std::int32_t id_lens, bool frames) {
    json objects = json::array();
    // Bound as non-const so each object can be moved out of the temporary list, which lives until
    // the loop ends.
    for (auto& [value, object] : WriteAccessoryChoicesJson(database, id_projector, id_lens, frames)) {
        objects.push_back(std::move(object));
    }
    return objects;
}

// Asks with lens 0, so the values do not depend on a lens and serve all lenses of the projector.
// They are appended behind what the list already holds.
void AppendChoiceValues(const common_ketra::ProjectorDatabase& database, std::int32_t id_projector,
                        bool frames, std::vector<std::int32_t>& values) {
    for (const auto& [value, object] : WriteAccessoryChoicesJson(database, id_projector, 0, frames)) {
        values.push_back(value);
    }
}

// Varies one choice at a time instead of crossing both lists. With 4 frames and 3 hands that makes
// 2 + 3 + 2 + 1 = 8 combinations.
json ScanLens(const common_ketra::ProjectorDatabase& database, const std::int32_t& id_projector,
              const std::int32_t& id_lens, const std::vector<std::int32_t>& frames,
              const std::vector<std::int32_t>& hands, std::int32_t& combos) {
    json record = {{"lens", id_lens},
                   {"frame_list", ChoiceObjects(database, id_projector, id_lens, true)},
                   {"hand_list", ChoiceObjects(database, id_projector, id_lens, false)}};
    json builds = json::array();
    // The context only refers to `builds`, so the array may be moved into the record only after
    // the last combination is appended.
    AccessoryScanContext context{id_projector, id_lens, builds, combos};
    // The plain combination is the only one written with materials; the next repeats it with the
    // older custom-frame flag set.
    AppendAccessoryScanCombo(context, 0, 0, false, true);
    AppendAccessoryScanCombo(context, 0, 0, true, false);
    // Starts at 1 because entry 0 is the choice 0 already covered above; the hand loop does the
    // same.
    for (std::size_t i = 1; i < frames.size(); ++i)
        AppendAccessoryScanCombo(context, frames[i], 0, false, false);
    for (std::size_t i = 1; i < hands.size(); ++i)
        AppendAccessoryScanCombo(context, 0, hands[i], false, false);
    // One case with both choices set. Four frames mean that something lies between the fixed 0 and
    // 1 and the closing probe, so frames[2] is a catalogue value here.
    if (hands.size() >= 3 && frames.size() >= 4)
        AppendAccessoryScanCombo(context, frames[2], hands[1], false, false);
    record["builds"] = std::move(builds);
    return record;
}

}  // namespace

void DbScan(json& answer) {
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    if (database == nullptr) throw std::runtime_error("no shared database");

    // Results gather in locals and reach `answer` after the walk, so an error on the way does not
    // leave half a document in it.
    json models = json::array();
    std::int32_t combos = 0;
    for (const common_ketra::ProjectorRecord& projector : database->Projectors()) {
        const std::int32_t id_projector = projector.IdProjector;
        // Lens 0 stands for no lens, so a projector without lenses still gets one record.
        std::vector<std::int32_t> lenses = {0};
        for (const common_ketra::LensRecord* lens : database->LensesOfProjector(id_projector)) {
            if (lens != nullptr) lenses.push_back(lens->IdLens);
        }

        // Frame and hand choices from the menus without a lens, then the automatic accessories.
        std::vector<std::int32_t> frames = {0, 1};
        std::vector<std::int32_t> hands = {0};
        // The menu values follow the fixed entries 0 and 1, which puts the first catalogue frame
        // at index 2, where ScanLens and the code below expect it.
        AppendChoiceValues(*database, id_projector, true, frames);
        AppendChoiceValues(*database, id_projector, false, hands);
        // Automatic accessories are absent from the hand menu, so they are looked up here and
        // tried both as a frame and as a hand choice. Rows without a matching accessory are
        // skipped.
        for (const common_ketra::ProjectorAccessoryRow* row : database->ProjectorAccessories(id_projector)) {
            if (row == nullptr) continue;
            const common_ketra::AccessoryRecord* accessory = database->FindAccessory(row->IdAccessory);
            if (accessory == nullptr || !common_ketra::IsAutomaticAccessoryType(*database, *accessory))
                continue;
            const std::int32_t value = common_ketra::FrameChoiceFromAccessoryId(accessory->IdAccessory);
            frames.push_back(value);
            hands.push_back(value);
        }
        // Also tries a frame value as a hand accessory. This must come before the probe is added,
        // or the size test would always pass and could pick the probe itself.
        if (frames.size() > 2) hands.push_back(frames[2]);
        frames.push_back(kProbeChoice);
        hands.push_back(kProbeChoice);

        json lens_records = json::array();
        for (const std::int32_t& id_lens : lenses) {
            lens_records.push_back(ScanLens(*database, id_projector, id_lens, frames, hands, combos));
        }
        models.push_back({{"projector", id_projector}, {"lenses", std::move(lens_records)}});
    }
    answer["models"] = std::move(models);
    answer["combos"] = combos;
}

void AppendAccessoryScanCombo(AccessoryScanContext& context, std::int32_t frame_choice,
                              std::int32_t hand_choice, bool legacy, bool with_materials) {
    BaseContainer container;
    container.SetInt32(kProjectorKind, kCatalogueProjector);
    container.SetInt32(kProjectorModel, context.id_projector);
    container.SetInt32(kProjectorLens, context.id_lens);
    container.SetInt32(kFrameChoice, frame_choice);
    container.SetInt32(kHandAccessory, hand_choice);
    container.SetBool(kLegacyCustomFrame, legacy);

    ScanRecords records;
    // Without a model or a database the build record stays as Init left it and is still written.
    if (container.GetInt32(kProjectorModel) > 0) {
        const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
        if (database != nullptr) FillResolvedProjectorFromDatabase(&container, records.build, database.get());
    }
    // Filled from the container alone, by the other route, so that differences from the build
    // record show up in the entry.
    records.stack.FillFromObject(&container);

    json combo = {{"frame_choice", frame_choice}, {"hand_choice", hand_choice}, {"legacy", legacy}};
    combo["build"] = WriteAccessoryScanEntry(&container, records.build, with_materials);
    combo["stack"] = WriteAccessoryScanEntry(&container, records.stack, false);
    context.builds.push_back(std::move(combo));
    ++context.combos;
}

json WriteAccessoryScanEntry(const BaseContainer* container, const ResolvedProjector& record,
                             bool with_materials) {
    json caps = json::array();
    for (const AccessoryPart& cap : record.caps) caps.push_back(WriteAccessoryPartJson(cap));
    json clashing = json::array();
    for (const ClashEntry& entry : ChosenAccessoryEntries(container, &record)) {
        clashing.push_back({{"is_frame", entry.is_frame}, {"label", entry.label}});
    }
    // "hand" is written even when "has_hand" is false. "stack_frame_choice" depends on the
    // container only, so the build and stack entries of one combination agree on it.
    json entry = {{"valid", record.from_database},
                  {"lens", record.id_lens},
                  {"frame", FrameJson(record)},
                  {"caps", std::move(caps)},
                  {"has_hand", record.has_hand_accessory},
                  {"hand", WriteAccessoryPartJson(record.hand_accessory)},
                  {"clashing", std::move(clashing)},
                  {"stack_frame_choice", EffectiveFrameChoice(container)}};
    // Without materials these keys are missing altogether rather than null.
    if (with_materials) {
        entry["body_mat"] = record.body_pbr_material;
        entry["lens_mat"] = record.lens_pbr_material;
        entry["body_zones"] = WriteMaterialZonesJson(record.body_material_slots);
        entry["lens_zones"] = WriteMaterialZonesJson(record.lens_material_slots);
        entry["lens_on"] = FirstLitMaterial(record.lens_material_slots);
    }
    return entry;
}

json WriteAccessoryPartJson(const AccessoryPart& part) {
    json object = {{"id", part.id_accessory},
                   {"label", part.label},
                   {"conflict", part.conflict},
                   {"mat", part.pbr_material},
                   {"has_mesh", part.has_geometry}};
    AddMeshCounts(object, part.mesh);
    return object;
}

json WriteMaterialZonesJson(const std::vector<ModelMaterialSlot>& slots) {
    json zones = json::array();
    for (const ModelMaterialSlot& slot : slots) {
        // Summed as double so that large face lists cannot overflow an integer. Faces 2, 5 and 9
        // give "n" 3 and "sum" 16; their order makes no difference.
        double sum = 0.0;
        for (const std::int32_t face : slot.faces) sum += static_cast<double>(face);
        zones.push_back({{"slot", slot.slot_index},
                         {"rest", slot.id_pbr_material_rest},
                         {"on", slot.id_pbr_material_on},
                         {"n", slot.faces.size()},
                         {"sum", sum},
                         {"now_rest", slot.PbrMaterialId(false)},
                         {"now_lit", slot.PbrMaterialId(true)}});
    }
    return zones;
}

// The weights make the order count: points (1,2,3), (4,5,6) give 6 + 30 = 36, and swapped they
// give 15 + 12 = 27. The cycle lengths 7, 11 and 13 share no factor, so a set of weights repeats
// only after 1001 points.
double MeshPointChecksum(const std::vector<Vector>& points) {
    double sum = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double wx = static_cast<double>(i % 7 + 1);
        const double wy = static_cast<double>(i % 11 + 1);
        const double wz = static_cast<double>(i % 13 + 1);
        // Floating-point results depend on the order of additions, so regrouping these terms could
        // change the last digits of the checksum.
        double term = wx * points[i].x + wy * points[i].y;
        term += wz * points[i].z;
        sum += term;
    }
    return sum;
}

// Corner order counts as well as polygon order: corners 0, 1, 2, 3 give 0 + 3 + 10 + 21 = 34,
// while 1, 2, 3, 0 give 22. The same polygon in second place counts double.
double MeshFaceChecksum(const std::vector<HostPolygon>& polygons) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const HostPolygon& p = polygons[i];
        // Unsigned arithmetic wraps at 32 bits where signed arithmetic would overflow.
        const std::uint32_t weighted =
            static_cast<std::uint32_t>(p.a) + 3u * static_cast<std::uint32_t>(p.b) +
            5u * static_cast<std::uint32_t>(p.c) + 7u * static_cast<std::uint32_t>(p.d);
        // The wrapped value is read as signed, so 2147483648 enters as -2147483648. The position
        // weight is applied in double and does not wrap.
        sum += static_cast<double>(static_cast<std::int32_t>(weighted)) * static_cast<double>(i % 5 + 1);
    }
    return sum;
}

}  // namespace cinema::accessory_sweep
