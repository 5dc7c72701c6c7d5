// The report's document flow: the report and its scene turned into an ordered list of flow elements (the
// cover, section headings, blocks), each a block of page items with a height, a gap above it and the hints
// the pagination follows. It knows nothing of pages and keeps no state: every layout pass builds it anew.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/rb_frame_placement.h"
#include "report/rb_model.h"
#include "report/rb_page_items.h"

namespace cinema {

struct RbFlowElement {
    double gap = 0.0;     // above the element, sheet units; dropped at the top of a page
    double height = 0.0;  // of its content, the gap not included
    RbPageItems items;    // element space
    bool keep_with_next = false;
    Int32 repeat_element =
        -1;                // the flow index of an element placed first on a page that breaks before this one
    Int32 section_id = 0;  // 0 for the cover
    Int32 block_id = 0;    // 0 for the cover and section headings
    bool break_before = false;

    bool operator==(const RbFlowElement&) const = default;
};

using RbFlow = std::vector<RbFlowElement>;

// The states of a frame's picture.
enum RbFrameState : Int32 { kRbFrameNoPicture = 0, kRbFrameQueued = 1, kRbFrameReady = 2 };

// The state of the picture of (block id, frame index); an empty function answers 0 for every frame.
using RbFrameStateFn = std::function<Int32(Int32 block_id, Int32 frame_index)>;

// A text style: size, weight and line factor k. A line takes a band k x size high; its baseline lies
// (k - 1.15) x size / 2 + 0.905 x size below the band's top.
struct RbTextStyle {
    double size = 10.0;
    bool bold = false;
    double line_factor = 1.55;

    double Band() const { return line_factor * size; }
    double Baseline() const { return (line_factor - 1.15) * size / 2.0 + 0.905 * size; }
};

inline constexpr RbTextStyle kRbCoverKicker{8.0, true, 1.55};
inline constexpr RbTextStyle kRbCoverTitle{24.0, true, 1.15};
inline constexpr RbTextStyle kRbCoverSummary{11.0, false, 1.55};
inline constexpr RbTextStyle kRbFieldLabel{7.5, true, 1.55};
inline constexpr RbTextStyle kRbFieldValue{9.5, false, 1.55};
inline constexpr RbTextStyle kRbHeading{15.0, true, 1.3};
inline constexpr RbTextStyle kRbBodyText{10.5, false, 1.55};
inline constexpr RbTextStyle kRbTableHeader{7.5, true, 1.55};
inline constexpr RbTextStyle kRbTableCell{9.0, false, 1.55};  // also empty-table messages and captions
inline constexpr RbTextStyle kRbSmallText{8.0, false, 1.55};  // note rows, frame captions, the legend

inline constexpr RbColour kRbInk{0.125, 0.125, 0.125};
inline constexpr RbColour kRbMuted{0.431, 0.431, 0.431};
inline constexpr RbColour kRbAccent{0.149, 0.408, 0.69};
inline constexpr RbColour kRbAccentBright{0.184, 0.498, 0.847};
inline constexpr RbColour kRbRuleGrey{0.812, 0.812, 0.812};
inline constexpr RbColour kRbLightGrey{0.886, 0.886, 0.886};
inline constexpr RbColour kRbAlertRed{0.702, 0.149, 0.118};

// The width a text block wraps at.
inline constexpr double kRbTextBlockWidth = 408.66;
// The gap above a block's first element.
inline constexpr double kRbBlockGap = 8.0;
// The gap above a section heading.
inline constexpr double kRbHeadingGap = 24.0;

// `heading` below is the gap and height of the section heading that a block starts beside: the block is the
// first of its section and its heading keeps with it, so that both go on a page together. 0 for any other
// block.

// The tallest a block's first element may be to go whole on a page: the body less the element's gap, and
// less the heading it starts beside. A block taller than that is cut where the pagination may break it (a
// text at its lines, a table at its rows, frames at their rows), so that a heading is never left alone at
// the foot of a page.
inline double RbFirstElementRoom(double heading) {
    return kRbBodyHeight - heading - kRbBlockGap;
}

// Line j of `lines` at x, its band starting at band_top + j x band; empty lines make no item but keep
// their band.
void RbAddLines(RbPageItems& items, const std::vector<std::string>& lines, double x, double band_top,
                const RbTextStyle& style, const RbColour& colour);

// A table block: one element while the table fits a page, else its header (kept with the next element)
// and one element per row, each naming the header to be repeated on a page the table continues on; then
// the lens-shift legend when a cell was drawn in alert red. A table without column titles makes nothing.
void RbAppendTableBlock(const RbBlock& block, const RbSceneData& scene, RbFlow& flow, double heading = 0.0);
// The same for a table already built, drawn with the block's options (expand stacks, red marks).
void RbAppendTable(const RbTable& table, const RbBlock& block, RbFlow& flow, double heading = 0.0);
// The column edges x0 = 0 < x1 < ... < xn across the body width: by the column weights when there is one
// per column and they add up to more than 1e-6, else evenly.
std::vector<double> RbTableColumnEdges(const RbTable& table);
// Appends the legend that explains the red cells when `any_red` is set; nothing otherwise.
void RbAddLensShiftLegend(RbFlow& flow, bool any_red);
// What a block of every projector's view says in place of its caption in a scene without a projector.
inline constexpr const char* kRbNoProjectorViews =
    "No projector in the scene: there is no view from one yet.";
// A frame block ("Render frames" or "All VPs view"): one element with each frame's picture or placeholder,
// clipped to its frame, and the block's caption below the frames. A block too tall for a page is an element
// per row of frames, with the caption below the last row while the two fit a page; a caption too long for
// that is an element per line, as a text's, and the last row keeps with its first line.
void RbAppendFrameBlock(const RbBlock& block, const RbSceneData& scene, const RbFrameStateFn& frame_state,
                        RbFlow& flow, double heading = 0.0);
// The items of frame `frame_index` of a frame block at `rect` in the picture state (kRbFrameReady: the
// picture and a solid outline; kRbFrameQueued: a light grey fill, a dashed outline and "Rendering… · "
// with the frame's label; any other: a dashed outline and "Render · " with the label), all clipped to
// the frame.
void RbAppendFrameItems(const RbBlock& block, const RbSceneData& scene, Int32 frame_index, Int32 state,
                        const RbFrameRect& rect, RbPageItems& items);

// The flow of the report: the cover when its header is shown, then per section its heading and its blocks'
// elements. Elements of a block carry its section's and its own id.
RbFlow RbBuildFlow(const RbReport& report, const RbSceneData& scene, const RbFrameStateFn& frame_state);

// The gap and height of the heading that the block starts beside in the report's flow (it is the first block
// of its section that makes elements), else 0: what the block's frames leave room for.
double RbHeadingBeside(const RbReport& report, Int32 block_id);

}  // namespace cinema
