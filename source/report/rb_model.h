// The installation report's model: the report with its header, sections and blocks, the capture of a
// document's scene (projectors, their rigs and the views frames can show), the report's tables and the
// frame layouts. Plain value types (copies are deep) with UTF-8 texts; the operations that make, name,
// capture, build, load and save them.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "projector/record/asked_and_used.h"

namespace cinema {

class BaseDocument;

// The document container entry that keeps the report; also the "Installation Report" command's identifier.
inline constexpr Int32 kInstallationReportId = 1070268;

// ---- the report ----

enum RbBlockKind : Int32 {
    kRbBlockText = 0,
    kRbBlockFrames = 1,  // "Render frames"
    kRbBlockTable = 2,
    kRbBlockAllViews = 3,  // "All VPs view": a frame from each projector
};

enum RbTableKind : Int32 {
    kRbTableInventory = 0,
    kRbTablePlacement = 1,
    kRbTableSurfaces = 2,
    kRbTablePower = 3,
    kRbTableRigs = 4,
};

struct RbReportHeader {
    std::string title;
    std::string venue;
    std::string client;
    std::string dates;
    std::string version;
    std::string summary;

    bool operator==(const RbReportHeader&) const = default;
};

struct RbSceneData;

struct RbBlock {
    Int32 id = 0;
    Int32 kind = kRbBlockText;
    std::string text;  // the paragraph of a text block
    std::string caption;
    Int32 quality = 0;       // 0 Viewport, 1 Realistic
    Int32 aspect = 0;        // 0 from projector, 1 16:9, 2 4:3, 3 panoramic
    Int32 frame_layout = 0;  // an RbFrameLayout id
    // One source key per frame: "top", "view", "cam:" or "proj:" followed by 16 hexadecimal digits.
    std::vector<std::string> frame_sources;
    std::vector<bool> pattern_bits;  // per frame: shows the test pattern
    std::vector<bool> solo_bits;     // per frame: only the viewed projector lights
    Int32 frames_per_row = 2;
    bool pattern_on_all = true;
    bool solo_on_all = false;
    Int32 table_kind = kRbTableInventory;
    bool expand_stacks = true;      // the table shows a line per machine of a rig
    bool flag_out_of_range = true;  // shifts beyond the lens range are drawn in red, with a legend

    // The number of frames: the areas of the frame layout (kind 1), the captured projectors (kind 3), else 0.
    Int32 FrameCount(const RbSceneData& scene) const;
    // The source key of frame i: captured projector i (kind 3), else source i when given and not empty;
    // "top" otherwise.
    std::string FrameSource(const RbSceneData& scene, Int32 i) const;
    // Whether a projector frame shows the test pattern (false for other sources).
    bool FrameShowsPattern(const RbSceneData& scene, Int32 i) const;
    // Whether a projector frame lights only its own projector (false for other sources).
    bool FrameSolo(const RbSceneData& scene, Int32 i) const;
    // The frames' width over height: the fixed ratio of aspects 1 to 3, else that of the first frame whose
    // view has a resolution (explained "Aspect from ..."), else 1.6. `explanation` is emptied first.
    double FrameAspect(const RbSceneData& scene, std::string* explanation = nullptr) const;

    bool operator==(const RbBlock&) const = default;
};

struct RbSection {
    Int32 id = 0;
    std::string title;
    std::vector<RbBlock> blocks;
    bool flag = false;  // kept and saved with the section; nothing lays it out
    bool new_page = false;

    bool operator==(const RbSection&) const = default;
};

struct RbReport {
    RbReportHeader header;
    std::vector<RbSection> sections;
    Int32 next_id = 1;  // new sections and blocks take it, then it grows
    bool header_shown = true;

    bool operator==(const RbReport&) const = default;
};

// ---- the scene capture ----

// One machine of a captured rig.
struct RbRigUnit {
    Int32 index = 0;  // its low byte gives the unit letter: a, b, ...
    Int32 row = 0;
    Int32 column = 0;
    double offset_h = 0.0;  // cm from the rig centre, across
    double offset_v = 0.0;  // and up
    Vector lens_exit;       // cm, world
    double shift_h = 0.0;   // %
    double shift_v = 0.0;
    bool lands_off = false;         // off the image the rig shares
    double landing_distance = 0.0;  // cm
    Vector hpb;                     // degrees
    bool shift_h_beyond_range = false;
    bool shift_v_beyond_range = false;

    bool operator==(const RbRigUnit&) const = default;
};

struct RbSceneProjector {
    std::string label;  // "P" and the 1-based number
    std::string name;   // the object's name
    std::string key;    // "proj:" and 16 hexadecimal digits
    bool custom = false;
    std::string brand;
    std::string model;  // "Custom projector" for a custom one
    std::string lens;
    double lumens = -1.0;  // of one machine; -1 unknown
    Int32 rig_rows = 1;
    Int32 rig_columns = 1;
    Int32 resolution_width = 0;
    Int32 resolution_height = 0;
    double tr_min = 0.0;
    double tr_max = 0.0;
    double power_watts = -1.0;  // of one machine; -1 unknown
    Vector lens_exit;           // cm, world
    bool tilt_known = false;
    double tilt = 0.0;            // degrees
    Vector hpb;                   // degrees
    double throw_distance = 0.0;  // cm
    double image_width = 0.0;
    double image_height = 0.0;
    double lux = 0.0;
    std::string group;
    bool active = true;
    bool lit = true;
    double shift_h = 0.0;  // %
    double shift_v = 0.0;
    std::vector<RbRigUnit> units;  // the machines of a rig of two or more
    bool shift_fits = true;        // the lens spans the frame
    bool image_circle_known = false;
    double throw_ratio = 0.0;
    AskedAndUsed asked;  // what it was asked and uses in its place (a lens, a held ratio or shift)

    bool operator==(const RbSceneProjector&) const = default;
};

struct RbSceneView {
    std::string key;
    std::string label;           // "Camera: top view", ...
    std::string short_name;      // "Top view", ...
    Int32 resolution_width = 0;  // a projector view's; 0 for the others
    Int32 resolution_height = 0;

    bool operator==(const RbSceneView&) const = default;
};

struct RbSceneData {
    std::string document_name;
    std::string database_version;  // empty when the catalogue has none
    std::vector<RbSceneProjector> projectors;
    // The top view, the current viewport, the scene's cameras, then one view per captured projector.
    std::vector<RbSceneView> views;

    // The first view whose key equals `key` byte for byte, or null.
    const RbSceneView* FindView(const std::string& key) const;

    bool operator==(const RbSceneData&) const = default;
};

// ---- tables ----

struct RbTableCell {
    std::string text;
    // A lens shift beyond the lens range, or a figure the plugin held or replaced (the table's note says
    // what was asked and what is used).
    bool out_of_range = false;

    bool operator==(const RbTableCell&) const = default;
};

enum RbRowStyle : Int32 {
    kRbRowPlain = 0,
    kRbRowNote = 1,  // the first cell spans the table
    kRbRowSub = 2,   // one machine of a rig
};

struct RbTableRow {
    Int32 style = kRbRowPlain;
    std::vector<RbTableCell> cells;

    bool operator==(const RbTableRow&) const = default;
};

struct RbTable {
    std::vector<std::string> column_titles;
    std::vector<double> column_weights;
    std::vector<RbTableRow> rows;
    std::string note;  // shown when there is no row

    bool operator==(const RbTable&) const = default;
};

// ---- frame layouts ----

// Grid lines of an area on the 2 x 6 grid, 1-based, the end lines exclusive.
struct RbGridArea {
    Int32 row0 = 1;
    Int32 col0 = 1;
    Int32 row1 = 2;
    Int32 col1 = 2;

    bool operator==(const RbGridArea&) const = default;
};

// A rectangle of a layout's preview, in a box 40 wide and 24 high.
struct RbPreviewRect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;

    bool operator==(const RbPreviewRect&) const = default;
};

struct RbFrameLayout {
    Int32 id = 0;
    std::string name;
    std::vector<RbGridArea> areas;
    std::vector<RbPreviewRect> previews;

    bool operator==(const RbFrameLayout&) const = default;
};

// The four layouts, in table order: "1 frame", "2 side by side", "1 large + 2 small", "2 small + 1 large".
const std::vector<RbFrameLayout>& RbFrameLayouts();
// The layout with the id, else the first.
const RbFrameLayout& RbFindFrameLayout(Int32 id);

// ---- names ----

std::string RbBlockKindName(Int32 kind);
std::string RbAspectName(Int32 aspect);
std::string RbQualityName(Int32 quality);
std::string RbTableKindName(Int32 table_kind);

// ---- making reports ----

// A new block of the kind with the report's next id (which then grows) and the defaults: a frames block
// shows "top", a block of every projector's view is captioned "View from each projector".
RbBlock RbNewBlock(RbReport& report, Int32 kind);
// An untitled report ("Untitled installation report", "v0.1") without sections.
RbReport RbNewReport(const RbSceneData& scene);
// A report of demo content for the scene: four sections of text, frame and table blocks, version "v1.2".
RbReport RbDemoReport(const RbSceneData& scene);
// The demo report with a block of every projector's view added to its first section: what the window's self
// test lays out.
RbReport RbWindowTestReport(const RbSceneData& scene);

// ---- the scene and its tables ----

// The capture of the document's scene; empty for null. Reads only.
RbSceneData RbCaptureScene(BaseDocument* document);
// A table of the kind (0 inventory, 1 placement, 2 surfaces, 3 power, 4 rigs) built from the capture. Never
// fails; an empty scene gives the column titles, no rows and the note.
RbTable RbBuildTable(Int32 table_kind, const RbSceneData& scene);

// ---- the report in its document ----

// Reads the report kept in the document's container into `report`; false for null or a document without a
// report (nothing is changed then). What a person edited is read as far as it reads.
bool RbLoadReport(BaseDocument* document, RbReport& report);
// Writes the report into the document's container, replacing the one there, and marks the document changed.
void RbSaveReport(BaseDocument* document, const RbReport& report);

}  // namespace cinema
