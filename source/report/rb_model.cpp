/*
 * Supplies the fixed frame layouts, the display names, the answers a block gives about its frames,
 * and the ready-made reports. A block stores only choices; the source, pattern, solo state and
 * aspect of its frames are worked out on each call from those choices and the scene capture passed
 * in. FrameSource is the base of the other three, which ask it for the key first. The report
 * builders draw ids from the report's one counter, so sections and blocks share a single number
 * sequence in the order they are made.
 */
#include "report/rb_model.h"

#include <algorithm>
#include <utility>

#include "preferences.h"

namespace cinema {

namespace {

// A grid area's preview on the 40 x 24 box: columns 40 / 6 wide, rows 12 high, inset by 1.
RbPreviewRect PreviewOf(const RbGridArea& area) {
    constexpr double kColumn = 40.0 / 6.0;
    constexpr double kRow = 12.0;
    // Grid lines count from 1, so 1 comes off each start; the size loses 2 because both sides are
    // inset. Area {1, 5, 2, 7} gives x 27.67, y 1, w 11.33 and h 10.
    return {(area.col0 - 1) * kColumn + 1.0, (area.row0 - 1) * kRow + 1.0,
            (area.col1 - area.col0) * kColumn - 2.0, (area.row1 - area.row0) * kRow - 2.0};
}

RbFrameLayout MakeLayout(Int32 id, const char* name, std::vector<RbGridArea> areas) {
    RbFrameLayout layout{id, name, std::move(areas), {}};
    // Reads layout.areas because the parameter has been moved from. previews[n] belongs to
    // areas[n].
    for (const RbGridArea& area : layout.areas) layout.previews.push_back(PreviewOf(area));
    return layout;
}

bool IsProjectorKey(const std::string& key) {
    // From start position 0, rfind can match only at the beginning, so this is a prefix test that
    // does not search the rest of the key.
    return key.rfind("proj:", 0) == 0;
}

// An index outside the vector reads as false, so a block's bit vectors may be empty or shorter
// than its layout.
bool Bit(const std::vector<bool>& bits, Int32 i) {
    return i >= 0 && static_cast<std::size_t>(i) < bits.size() && bits[i];
}

}  // namespace

const std::vector<RbFrameLayout>& RbFrameLayouts() {
    // Built on the first call and shared from then on, so references into it stay valid. An area
    // is {row0, col0, row1, col1}: in layout 2, {1, 1, 3, 5} covers both rows and columns 1 to 4,
    // which leaves columns 5 and 6 to the two small frames.
    static const std::vector<RbFrameLayout> layouts = {
        MakeLayout(0, "1 frame", {{1, 1, 3, 7}}),
        MakeLayout(1, "2 side by side", {{1, 1, 3, 4}, {1, 4, 3, 7}}),
        MakeLayout(2, "1 large + 2 small", {{1, 1, 3, 5}, {1, 5, 2, 7}, {2, 5, 3, 7}}),
        MakeLayout(3, "2 small + 1 large", {{1, 1, 2, 3}, {2, 1, 3, 3}, {1, 3, 3, 7}}),
    };
    return layouts;
}

const RbFrameLayout& RbFindFrameLayout(Int32 id) {
    const std::vector<RbFrameLayout>& layouts = RbFrameLayouts();
    for (const RbFrameLayout& layout : layouts) {
        if (layout.id == id) return layout;
    }
    // Because of this fallback a frames block has at least one frame whatever id it carries. The
    // list must not become empty, or front() is undefined.
    return layouts.front();
}

std::string RbBlockKindName(Int32 kind) {
    switch (kind) {
        case kRbBlockFrames:
            return "Render frames";
        case kRbBlockTable:
            return "Table";
        case kRbBlockAllViews:
            return "All VPs view";
        default:
            return "Text";
    }
}

std::string RbAspectName(Int32 aspect) {
    switch (aspect) {
        case 1:
            return "16:9";
        case 2:
            return "4:3";
        case 3:
            return "Panoramic";
        // Aspect 0 and any unknown value; FrameAspect treats them alike.
        default:
            return "From projector";
    }
}

std::string RbQualityName(Int32 quality) {
    return quality == 1 ? "Realistic" : "Viewport";
}

std::string RbTableKindName(Int32 table_kind) {
    switch (table_kind) {
        case kRbTablePlacement:
            return "Scene: placement (positions, shift, lux)";
        case kRbTableSurfaces:
            return "Scene: projection surfaces";
        case kRbTablePower:
            return "Calculated: power budget";
        case kRbTableRigs:
            return "Scene: rigs (a line per machine)";
        // Takes kRbTableInventory as well as any unknown kind.
        default:
            return "Database: projector inventory";
    }
}

// The result points into `views`, so it is valid only while the scene lives and that vector is
// unchanged.
const RbSceneView* RbSceneData::FindView(const std::string& key) const {
    for (const RbSceneView& view : views) {
        if (view.key == key) return &view;
    }
    return nullptr;
}

Int32 RbBlock::FrameCount(const RbSceneData& scene) const {
    // Counts the layout's areas, not the stored sources: a layout of three areas with one source
    // still has 3 frames, and FrameSource answers "top" for the other two.
    if (kind == kRbBlockFrames) return static_cast<Int32>(RbFindFrameLayout(frame_layout).areas.size());
    if (kind == kRbBlockAllViews) return static_cast<Int32>(scene.projectors.size());
    return 0;
}

std::string RbBlock::FrameSource(const RbSceneData& scene, Int32 i) const {
    // A block of every projector's view ignores its stored frame_sources; its keys come from the
    // capture, so its frames follow the captured projectors.
    if (kind == kRbBlockAllViews) {
        if (i >= 0 && static_cast<std::size_t>(i) < scene.projectors.size()) return scene.projectors[i].key;
    } else if (i >= 0 && static_cast<std::size_t>(i) < frame_sources.size() && !frame_sources[i].empty()) {
        return frame_sources[i];
    }
    return "top";
}

bool RbBlock::FrameShowsPattern(const RbSceneData& scene, Int32 i) const {
    // A set bit counts only while the frame's source is a projector. On another source it is
    // ignored, not cleared, so it takes effect again once a projector is chosen.
    if (!IsProjectorKey(FrameSource(scene, i))) return false;
    return kind == kRbBlockAllViews ? pattern_on_all : Bit(pattern_bits, i);
}

bool RbBlock::FrameSolo(const RbSceneData& scene, Int32 i) const {
    if (!IsProjectorKey(FrameSource(scene, i))) return false;
    // A block of every projector's view has one switch for all its frames and does not read
    // solo_bits.
    return kind == kRbBlockAllViews ? solo_on_all : Bit(solo_bits, i);
}

double RbBlock::FrameAspect(const RbSceneData& scene, std::string* explanation) const {
    if (explanation) explanation->clear();
    switch (aspect) {
        case 1:
            return 16.0 / 9.0;
        case 2:
            return 4.0 / 3.0;
        case 3:
            return 7.0 / 3.0;
        default:
            break;
    }
    const Int32 frames = FrameCount(scene);
    for (Int32 i = 0; i < frames; ++i) {
        const RbSceneView* view = scene.FindView(FrameSource(scene, i));
        // Skips a key the capture does not have and views without a resolution, such as "top";
        // this also keeps the division below from a zero height. Sources "top" and a projector of
        // 1920 x 1080 give 1.78, taken from the second frame.
        if (!view || view->resolution_width <= 0 || view->resolution_height <= 0) continue;
        if (explanation) {
            *explanation = "Aspect from " + view->short_name + " (" + std::to_string(view->resolution_width) +
                           " \xC3\x97 " + std::to_string(view->resolution_height) + ")";
        }
        return static_cast<double>(view->resolution_width) / static_cast<double>(view->resolution_height);
    }
    // Also reached by a block without frames, such as a text block or a block of every projector's
    // view in a scene without projectors.
    if (explanation) *explanation = "Pick a projector camera to inherit its aspect (16:10 for now)";
    return 1.6;
}

// Takes an id from the report but does not add the block to it; the caller does that. A block that
// is dropped leaves a gap in the ids, and its id is not given out again.
RbBlock RbNewBlock(RbReport& report, Int32 kind) {
    RbBlock block;
    block.id = report.next_id++;
    block.kind = kind;
    if (kind == kRbBlockAllViews) block.caption = "View from each projector";
    // One source is enough, as a new block has layout 0 with its single area.
    if (kind == kRbBlockFrames) block.frame_sources = {"top"};
    return block;
}

RbReport RbNewReport(const RbSceneData&) {
    RbReport report;
    report.header.title = "Untitled installation report";
    report.header.version = "v0.1";
    return report;
}

namespace {

// The document's name without its extension, as the venue of the demo.
std::string VenueOf(const std::string& document_name) {
    const std::size_t dot = document_name.rfind('.');
    // A name whose only dot comes first is kept whole, since cutting there would leave an empty
    // venue. Only the last dot counts: "hall.v2.doc" becomes "hall.v2".
    if (dot == std::string::npos || dot == 0) return document_name;
    return document_name.substr(0, dot);
}

// The reference points into report.sections, so the next AddSection may invalidate it. Finish with
// one section, and with references to its blocks, before adding another.
RbSection& AddSection(RbReport& report, const char* title) {
    RbSection& section = report.sections.emplace_back();
    section.id = report.next_id++;
    section.title = title;
    return section;
}

// The returned reference holds only until another block is added to the same section.
RbBlock& AddText(RbReport& report, RbSection& section, std::string text) {
    RbBlock& block = section.blocks.emplace_back(RbNewBlock(report, kRbBlockText));
    block.text = std::move(text);
    return block;
}

RbBlock& AddTable(RbReport& report, RbSection& section, Int32 table_kind) {
    RbBlock& block = section.blocks.emplace_back(RbNewBlock(report, kRbBlockTable));
    block.table_kind = table_kind;
    return block;
}

// What the placement table's figures are, and what its marks mean.
std::string PlacementLegend(bool lens_loss) {
    return std::string(
               "Positions are the lens exits in metres; aims are heading, pitch and bank in degrees; the "
               "throw "
               "ratio is the throw distance over the image width; lens shifts are in percent of half the "
               "image "
               "width (H) and of half the image height (V), as the projector's attributes show them. The lux "
               "figures ") +
           (lens_loss ? "take off the lens's light loss (preference \"Apply lens light loss\" on)."
                      : "leave out the lens's light loss (preference \"Apply lens light loss\" off).") +
           " In red: a figure the plugin held or replaced (the note under its line says what was asked) or a "
           "shift the lens cannot reach. A rig gets a line per machine.";
}

// What the cover says of the scene's projectors.
std::string DemoSummary(std::size_t projectors) {
    if (projectors == 0) {
        return "No projector planned in the scene yet: once there is one, the report shows where it stands, "
               "where its image lands, how bright it is and what its rig needs.";
    }
    if (projectors == 1) {
        return "1 projector planned in the scene: where it stands, where its image lands, how bright it is "
               "and what its rig needs.";
    }
    return std::to_string(projectors) +
           " projectors planned in the scene: where each one stands, where its image lands, how bright it "
           "is and what the rigs need.";
}

// What the hero block's frames show: the top view and one or two projectors' views with their cards.
std::string DemoHeroCaption(const RbSceneData& scene, const std::vector<std::string>& sources) {
    std::vector<std::string> labels;
    for (const std::string& key : sources) {
        for (const RbSceneProjector& p : scene.projectors) {
            if (p.key != key) continue;
            // In a scene with one projector the hero block names it twice; keeping each label once
            // leads to the singular caption. "top" matches no projector and adds no label.
            if (std::find(labels.begin(), labels.end(), p.label) == labels.end()) labels.push_back(p.label);
            break;
        }
    }
    if (labels.empty()) return "The venue from above.";
    if (labels.size() == 1)
        return "The venue from above and from its projector (" + labels[0] + "), showing its test card.";
    // Names two labels only, which suits the hero block with its two projector frames at most; a
    // longer source list would need another text.
    return "The venue from above and from two of its projectors (" + labels[0] + " and " + labels[1] +
           "), showing their test cards.";
}

}  // namespace

RbReport RbDemoReport(const RbSceneData& scene) {
    RbReport report;
    const std::size_t projectors = scene.projectors.size();
    RbReportHeader& header = report.header;
    header.title = "Video installation \xE2\x80\x94 projection plan";
    // An unnamed document still gets a venue, so the demo's header field is filled.
    header.venue = scene.document_name.empty() ? "Main hall" : VenueOf(scene.document_name);
    header.client = "Client to be confirmed";
    header.dates = "Set-up, rehearsal and show days";
    header.version = "v1.2";
    header.summary = DemoSummary(projectors);

    RbSection& overview = AddSection(report, "Overview");
    AddText(
        report, overview,
        std::string("This report lists every projector of the installation with its lens, its place and its "
                    "aim, the images it throws and their brightness. The frames show the venue from above") +
            (projectors == 0 ? "." : " and from the projectors."));
    RbBlock& hero = overview.blocks.emplace_back(RbNewBlock(report, kRbBlockFrames));
    hero.frame_layout = 2;
    // Does not check the index, so it may be called only where the scene has a projector at that
    // place.
    const auto key_of = [&scene](std::size_t i) { return scene.projectors[i].key; };
    // The second frame shows the first projector. The third shows the third projector when there
    // are three or more, the second when there are two, and the first again when there is one, so
    // the layout's three areas each have a source.
    if (projectors == 0)
        hero.frame_sources = {"top", "top", "top"};
    else
        hero.frame_sources = {"top", key_of(0), key_of(projectors >= 3 ? 2 : projectors >= 2 ? 1 : 0)};
    // The projector frames show the test cards, each projector alone, so that each image reads where it
    // lands, also where other projectors' images overlap it.
    hero.pattern_bits = {false, projectors > 0, projectors > 0};
    hero.solo_bits = hero.pattern_bits;
    hero.caption = DemoHeroCaption(scene, hero.frame_sources);

    RbSection& placement = AddSection(report, "Placement");
    // The preference is read now and its wording stored as plain text; changing the preference
    // later does not alter this paragraph.
    AddText(report, placement, PlacementLegend(ProjectorPreferences::LensLossPreference()));
    AddTable(report, placement, kRbTablePlacement);
    AddTable(report, placement, kRbTableRigs);

    RbSection& surfaces = AddSection(report, "Projection surfaces");
    AddTable(report, surfaces, kRbTableSurfaces);
    RbBlock& views = surfaces.blocks.emplace_back(RbNewBlock(report, kRbBlockFrames));
    views.frame_layout = 1;
    // With four projectors the hero block shows the first and third and this block the fourth;
    // with three, the third appears in both.
    views.frame_sources = {"view", projectors > 0 ? key_of(projectors - 1) : "top"};
    views.pattern_bits = {false, projectors > 0};
    views.solo_bits = views.pattern_bits;
    views.caption = projectors == 0 ? "The current viewport and the venue from above."
                    : projectors == 1
                        ? "The current viewport and the view from its projector, showing its test card."
                        : "The current viewport and the view from the last projector, showing its test card.";

    RbSection& equipment = AddSection(report, "Equipment and power");
    AddTable(report, equipment, kRbTableInventory);
    AddTable(report, equipment, kRbTablePower);
    AddText(
        report, equipment,
        "Power figures are the catalogue's nominal consumption per machine; check them against the venue's "
        "circuits before the rigging day.");
    return report;
}

RbReport RbWindowTestReport(const RbSceneData& scene) {
    RbReport report = RbDemoReport(scene);
    if (!report.sections.empty()) {
        // Made after the demo's content, so it has the highest id in the report although it stands
        // in the first section.
        RbBlock block = RbNewBlock(report, kRbBlockAllViews);
        // pattern_on_all is already true in a new block, so only the solo switch has to be set.
        block.solo_on_all = true;  // each projector's card alone, as the demo's projector frames show it
        report.sections.front().blocks.push_back(std::move(block));
    }
    return report;
}

}  // namespace cinema
