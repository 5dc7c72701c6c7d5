// The report's flow laid out two ways: cut into A4 pages (the page list the PDF writer writes and the sheet
// preview paints), and as one continuous column for the editor (the page map, with the number of the page
// that each element opens). Both follow one page-breaking rule, RbPaginate, so that the editor's page marks
// and the PDF agree. Plain functions over plain records; nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

#include "report/rb_flow.h"
#include "report/rb_model.h"
#include "report/rb_page_items.h"

namespace cinema {

// One flow element on a page: its index in the flow and its top, sheet units below the top of the body.
struct RbPlacement {
    Int32 element = 0;
    double offset = 0.0;

    bool operator==(const RbPlacement&) const = default;
};

struct RbPagePlan {
    std::vector<std::vector<RbPlacement>> pages;  // never empty: a flow without elements has one empty page
    // Per flow element: the 1-based number of the page it opened when a break fell before it, else 0.
    std::vector<Int32> page_starts;
};

// Each page's items in page space (points), in page order.
using RbPageList = std::vector<RbPageItems>;

struct RbPageMapEntry {
    Int32 section_id = 0;
    Int32 block_id = 0;
    double top = 0.0;  // points from the column's top to the element's content (its gap above it)
    double height = 0.0;
    double gap = 0.0;
    Int32 page_start = 0;  // the page that begins at this element; 0 when none does
    RbPageItems items;     // in points, at their place in the column

    bool operator==(const RbPageMapEntry&) const = default;
};

// A page that begins inside a block: at the element with that entry of the page map, the block's element of
// that place (1 for its second element, and so on).
struct RbPageInBlock {
    std::size_t entry = 0;
    std::size_t element = 0;
    Int32 page = 0;

    bool operator==(const RbPageInBlock&) const = default;
};

struct RbPageMap {
    std::vector<RbPageMapEntry> entries;  // one per flow element, in flow order
    double total_height = 0.0;            // points

    // The page that the section's heading begins, 0 when it begins none (or there is no such section).
    Int32 PageOfSection(Int32 section_id) const;
    // The page that the block's first element begins, 0 when it begins none (or there is no such block).
    Int32 PageOfBlock(Int32 block_id) const;
    // The pages that begin at the block's later elements, where it continues on a new page, in order.
    std::vector<RbPageInBlock> PagesInBlock(Int32 block_id) const;
};

// The page-breaking rule. An element opens a new page when it breaks before or does not fit the room left
// with its kept successors (the element it keeps with, and so on while each keeps with the next), unless the
// page is still empty; a gap at the top of a page is dropped; a page that a table continues on begins with
// the table's header (an earlier element the breaking one names).
RbPagePlan RbPaginate(const RbFlow& flow);

// The flow's pages: each with its background, its elements and its footer (the title, shortened with "…"
// where it would meet the page label, and the label "p / M" ending at the body's right edge).
RbPageList RbLayoutFlowPages(const RbFlow& flow, const std::string& title);
// The flow end to end as one column, 44 units above the first element and below the last, no space left
// between pages.
RbPageMap RbContinuousFlowLayout(const RbFlow& flow);

// The report's flow, built anew (RbBuildFlow), on A4 pages and as the editor's column.
RbPageList RbLayoutPages(const RbReport& report, const RbSceneData& scene, const RbFrameStateFn& frame_state);
RbPageMap RbContinuousLayout(const RbReport& report, const RbSceneData& scene,
                             const RbFrameStateFn& frame_state);

}  // namespace cinema
