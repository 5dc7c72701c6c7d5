/*
 * Loads a scene into its own document, lets it settle, captures it as the report does, and
 * compares the captured table with what the projector objects really built. Control runs one way:
 * load, evaluate, capture, log notes, then the rig checks, because each step reads the state the
 * one before it left. The captured projectors and the document's projector objects are paired by
 * position. Progress lines go to a separate file as each stage is reached, while findings go to
 * the test log. The document stays owned by a local handle until the end, when it passes to the
 * result.
 */
#include "report/batch/scene_checks.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/object.h"
#include "host/settle.h"
#include "host/string.h"
#include "json/host_handles.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "report/rb_numbers.h"

namespace cinema {

namespace {

// The lens exit is measured as a distance in space and the aim as the length of the difference of
// two HPB vectors, so each tolerance covers three components together, not each one singly.
constexpr double kLensExitToleranceCm = 0.5;
constexpr double kParallelTolerance = 0.000001;
constexpr double kAimToleranceDegrees = 0.001;

std::string F(double x, int decimals) {
    return RbFixed(x, decimals);
}
std::string V(const Vector& v) {
    return FormatVector3(v);
}

// a, b, ... from the low byte of the index, as the rig table names its machines.
char UnitLetter(const RbRigUnit& unit) {
    // Letters repeat after 26: index 25 gives 'z' and 26 gives 'a' again. The mask also brings a
    // negative index into 0 to 255, so the remainder cannot fall below zero and leave the
    // alphabet.
    return static_cast<char>('a' + (unit.index & 0xff) % 26);
}

}  // namespace

std::string RbProjectorNote(const RbSceneProjector& p) {
    std::string note = p.label + " " + p.name + " | " + p.brand + " " + p.model + " | " + p.lens + " | " +
                       std::to_string(p.resolution_width) + "x" + std::to_string(p.resolution_height) +
                       " | lux " + F(p.lux, 0) + " | tilt " + F(p.tilt, 1) + " | lens " + V(p.lens_exit) +
                       " cm | HPB " + V(p.hpb) + " | shift " + F(p.shift_h, 2) + " / " + F(p.shift_v, 2) +
                       " % | rig " + std::to_string(p.rig_rows) + "x" + std::to_string(p.rig_columns);
    // The verdict follows the rig's size directly, so a 2 x 1 rig whose shift fits ends with "rig
    // 2x1 fits".
    note += p.shift_fits ? " fits" : " does not fit";
    if (!p.image_circle_known) note += ", no image circle";
    return note;
}

std::string RbUnitNote(const RbSceneProjector& p, const RbRigUnit& u) {
    std::string note = "  " + p.label + "." + UnitLetter(u) + " slot " + std::to_string(u.row) + "," +
                       std::to_string(u.column) + " | offset " + F(u.offset_h, 1) + " / " + F(u.offset_v, 1) +
                       " | lens " + V(u.lens_exit) + " cm | HPB " + V(u.hpb) + " | shift " + F(u.shift_h, 2) +
                       " / " + F(u.shift_v, 2) + " %";
    // The remarks are independent and add up: a machine landing 12 cm off with just its vertical
    // shift out of range ends with " | lands 12.0 cm off V short".
    if (u.lands_off) note += " | lands " + F(u.landing_distance, 1) + " cm off";
    if (u.shift_h_beyond_range) note += " H short";
    if (u.shift_v_beyond_range) note += " V short";
    return note;
}

void CheckBuiltRig(const RbSceneProjector& p, BaseObject* projector, TestLog& log) {
    // A missing object and an object without a cache both end up as a null root, which fails the
    // check below and skips the comparison.
    BaseObject* root = projector ? projector->GetCache() : nullptr;
    log.Check(root != nullptr, p.label + ": the rig has been built");
    if (!root) return;
    std::size_t built = 0;
    for (BaseObject* c = root->GetDown(); c; c = c->GetNext()) {
        const BaseContainer* data = c->GetDataInstance();
        // Children without a stack cell are not machines of the rig, so they are neither checked
        // nor counted.
        if (!data || !data->Contains(kStackUnitRow)) continue;
        const Int32 row = data->GetInt32(kStackUnitRow);
        const Int32 column = data->GetInt32(kStackUnitColumn);
        const std::string name = p.label + "." + std::to_string(row) + "," + std::to_string(column);
        // The search runs from the back, so if two table lines name the same cell, the later one
        // is compared.
        const auto found = std::find_if(p.units.rbegin(), p.units.rend(), [&](const RbRigUnit& u) {
            return u.row == row && u.column == column;
        });
        const RbRigUnit* u = found == p.units.rend() ? nullptr : &*found;
        log.Check(u != nullptr, name + " built machine has a line in the table");
        // Counted before the table line is tested, so a machine without a line still shows up in
        // the count at the end.
        ++built;
        if (!u) continue;
        const Vector pos = c->GetMg().off;
        log.Check(
            (pos - u->lens_exit).GetLength() < kLensExitToleranceCm,
            name + " lens exit is where the cache puts it: table " + V(u->lens_exit) + " cache " + V(pos));
        // The local matrix is relative to the parent, the cache's root, so turning the whole rig
        // in the scene does not disturb this check.
        const Matrix ml = c->GetMl();
        // The largest distance of an axis from its unit axis shows scaling as well as rotation. A
        // turn of just 0.001 degrees moves an axis tip by about 0.0000175 and already fails.
        const double off_axis = std::max({(ml.v1 - Vector(1.0, 0.0, 0.0)).GetLength(),
                                          (ml.v2 - Vector(0.0, 1.0, 0.0)).GetLength(),
                                          (ml.v3 - Vector(0.0, 0.0, 1.0)).GetLength()});
        log.Check(off_axis < kParallelTolerance, name + " stands parallel to the rig");
        log.Check((u->hpb - p.hpb).GetLength() < kAimToleranceDegrees,
                  name + " points where the rig points: table HPB " + V(u->hpb) + " rig HPB " + V(p.hpb));
    }
    // Catches what the loop cannot see: a table line for which no machine was built.
    log.Check(built == p.units.size(), p.label + ": one built machine per table line (" +
                                           std::to_string(built) + " built, " +
                                           std::to_string(p.units.size()) + " lines)");
}

SceneCheckResult RunSceneChecks(const std::filesystem::path& folder, const std::string& scene_path,
                                TestLog& log) {
    SceneCheckResult result;
    // Made before loading starts, so the file exists and is returned even when the scene does not
    // load.
    const ProgressLog& progress = result.progress.emplace(folder / "report_progress.txt");
    progress.Line("loading " + scene_path);
    String error;
    DocumentHandle document(
        LoadDocument(Filename(scene_path), SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS, nullptr, &error));
    std::string label = "scene loads: " + scene_path;
    if (!document && !error.Utf8().empty()) label += " (" + error.Utf8() + ")";
    log.Check(document != nullptr, label);
    if (!document) return result;

    progress.Line("loaded; building caches");
    // Evaluated as the host program's -open evaluates a scene, so that a rig's first build has placed it
    // before it is read: the log and the report then give the same positions.
    const SettleResult evaluated = EvaluateUntilSettled(document.get());
    progress.Line("caches built");
    // Not settling is noted rather than failed, and the capture goes on with the state reached.
    if (!evaluated.settled)
        log.Note("the scene did not settle within " + std::to_string(evaluated.passes) +
                 " evaluation passes");

    result.scene = RbCaptureScene(document.get());
    const RbSceneData& scene = result.scene;
    const std::string projectors = std::to_string(scene.projectors.size()) + " projector(s), ";
    const std::string views = std::to_string(scene.views.size()) + " camera choice(s)";
    log.Note("scene: " + projectors + views + ", database " +
             (scene.database_version.empty() ? std::string("unknown") : scene.database_version));
    for (const RbSceneProjector& p : scene.projectors) {
        log.Note(RbProjectorNote(p));
        if (p.units.size() < 2) continue;
        for (const RbRigUnit& u : p.units) log.Note(RbUnitNote(p, u));
    }

    const std::vector<BaseObject*> objects = ListDocumentProjectors(document.get());
    // Stops at the shorter list, and relies on both lists having the same order: a mismatch would
    // compare one projector's table with another's machines.
    for (std::size_t i = 0; i < objects.size() && i < scene.projectors.size(); ++i) {
        const RbSceneProjector& p = scene.projectors[i];
        if (p.units.size() >= 2) CheckBuiltRig(p, objects[i], log);
    }
    progress.Line("scene read: " + projectors + views);
    result.document = document.release();
    return result;
}

}  // namespace cinema
