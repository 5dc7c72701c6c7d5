/*
 * Turns a report into its ordered list of flow elements, measuring and placing text in element
 * space, where y grows downwards from 0. RbBuildFlow pushes the cover, then a heading per section,
 * then lets AppendBlock send each block to the text, frame or table code, and stamps ids on
 * whatever came out. The heading's gap and height travel along as `heading`, so that a block's
 * first element is sized to share a page with it. RbHeadingBeside works out that same number
 * without building the flow, so the two must agree on which block comes first.
 */
#include "report/rb_flow.h"

#include <algorithm>
#include <cstdio>

#include "report/rb_text.h"

namespace cinema {

namespace {

constexpr double kCoverTitleTop = 18.4;
constexpr double kCoverSummaryWidth = 366.96;
// Four fields span the body exactly: the last starts at 3 x 120.5 = 361.5 and ends 110.5 further
// on, at 472. The difference of pitch and width leaves 10 between neighbours.
constexpr double kCoverFieldPitch = 120.5;
constexpr double kCoverFieldWidth = 110.5;

std::vector<std::string> Wrap(const std::string& text, const RbTextStyle& style, double width) {
    return RbWrap(text, style.size, style.bold, width);
}

// The title wrapped at the narrowest width that takes no more lines than 472 does, so that its lines come
// out about equally long.
std::vector<std::string> BalancedTitle(const std::string& title) {
    // The full body width sets the line count to keep; a title of one line has nothing to balance.
    std::vector<std::string> lines = Wrap(title, kRbCoverTitle, kRbBodyWidth);
    if (lines.size() <= 1) return lines;
    double lo = 0.0;
    double hi = kRbBodyWidth;
    // `hi` is at every step a width known to need no more lines than the full width, and `lo` is 0
    // or one that needs more. Eighteen halvings bring the two within 472 / 2^18, about 0.002, so
    // returning the wrap at `hi` cannot add a line.
    for (int i = 0; i < 18; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (Wrap(title, kRbCoverTitle, mid).size() <= lines.size())
            hi = mid;
        else
            lo = mid;
    }
    return Wrap(title, kRbCoverTitle, hi);
}

RbFlowElement CoverElement(const RbReportHeader& header) {
    RbFlowElement cover;
    RbPageItems& items = cover.items;
    RbAddFill(items, 0.0, 5.2, 20.0, 2.0, kRbAccentBright);
    RbAddText(items, 26.0, kRbCoverKicker.Baseline(), "VIDEO INSTALLATION REPORT", kRbCoverKicker.size,
              kRbCoverKicker.bold, kRbAccent);

    const std::vector<std::string> title = BalancedTitle(header.title);
    RbAddLines(items, title, 0.0, kCoverTitleTop, kRbCoverTitle, kRbInk);
    // The title's band is 1.15 x 24 = 27.6, so one line gives 18.4 + 27.6 + 6 = 52, and without a
    // summary the fields start at 68.
    double top = kCoverTitleTop + kRbCoverTitle.Band() * static_cast<double>(title.size()) + 6.0;

    if (!header.summary.empty()) {
        const std::vector<std::string> summary = Wrap(header.summary, kRbCoverSummary, kCoverSummaryWidth);
        RbAddLines(items, summary, 0.0, top, kRbCoverSummary, kRbMuted);
        top += kRbCoverSummary.Band() * static_cast<double>(summary.size());
    }

    const double fields = top + 16.0;
    const char* const labels[4] = {"VENUE", "CLIENT", "DATES", "VERSION"};
    const std::string* const values[4] = {&header.venue, &header.client, &header.dates, &header.version};
    std::size_t most_lines = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = kCoverFieldPitch * i;
        RbAddText(items, x, fields + kRbFieldLabel.Baseline(), labels[i], kRbFieldLabel.size,
                  kRbFieldLabel.bold, kRbMuted);
        // An empty value keeps its label, and the other fields keep their columns because x
        // depends on i alone.
        if (values[i]->empty()) continue;
        const std::vector<std::string> lines = Wrap(*values[i], kRbFieldValue, kCoverFieldWidth);
        RbAddLines(items, lines, x, fields + kRbFieldLabel.Band(), kRbFieldValue, kRbInk);
        most_lines = std::max(most_lines, lines.size());
    }
    // The field with the most lines sets the height. With all four empty, only the label band of
    // 11.625 is added below `fields`.
    cover.height = fields + kRbFieldLabel.Band() + static_cast<double>(most_lines) * kRbFieldValue.Band();
    return cover;
}

RbFlowElement HeadingElement(const RbSection& section, std::size_t position) {
    RbFlowElement heading;
    heading.gap = kRbHeadingGap;
    heading.keep_with_next = true;
    heading.break_before = section.new_page;
    heading.section_id = section.id;
    // Room for the 20 digits of the largest 64-bit position and its terminator; the format pads to
    // two digits, so 3 becomes "03".
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", position);
    RbAddText(heading.items, 0.0, kRbHeading.Baseline(), number, kRbHeading.size, kRbHeading.bold, kRbAccent);
    const double indent = RbTextWidth(number, kRbHeading.size, kRbHeading.bold) + 6.0;
    // The first line is narrower by the number and its space of 6; later lines return to x 0 and
    // use the whole body width.
    const std::vector<std::string> lines =
        RbWrapLines(section.title, kRbHeading.size, kRbHeading.bold, kRbBodyWidth - indent, kRbBodyWidth);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        RbAddText(heading.items, j == 0 ? indent : 0.0,
                  kRbHeading.Band() * static_cast<double>(j) + kRbHeading.Baseline(), lines[j],
                  kRbHeading.size, kRbHeading.bold, kRbInk);
    }
    // An empty title still takes one band, for the number. One line gives a band of 19.5, the rule
    // at 25.5 and a height of 26.5.
    const double bands = kRbHeading.Band() * static_cast<double>(std::max<std::size_t>(lines.size(), 1));
    RbAddRule(heading.items, bands + 6.0, kRbRuleGrey);
    heading.height = bands + 7.0;
    return heading;
}

// A text block: one element while it fits on a page with its gap (and beside the heading it starts beside),
// else one element per line so that the pagination may break the paragraph anywhere.
void AppendTextBlock(const RbBlock& block, RbFlow& flow, double heading) {
    std::vector<std::string> lines;
    // Without text there are no lines, so the height is 0 and the block becomes a single element
    // without items, which still carries its gap and later its block id.
    if (!block.text.empty()) lines = Wrap(block.text, kRbBodyText, kRbTextBlockWidth);
    const double band = kRbBodyText.Band();
    const double height = band * static_cast<double>(lines.size());
    if (height <= RbFirstElementRoom(heading)) {
        RbFlowElement& element = flow.emplace_back();
        element.gap = kRbBlockGap;
        element.height = height;
        RbAddLines(element.items, lines, 0.0, 0.0, kRbBodyText, kRbInk);
        return;
    }
    for (std::size_t j = 0; j < lines.size(); ++j) {
        RbFlowElement& element = flow.emplace_back();
        // Only the first line carries the block's gap, so the pieces add up to the same height as
        // the whole paragraph.
        element.gap = j == 0 ? kRbBlockGap : 0.0;
        element.height = band;
        RbAddText(element.items, 0.0, kRbBodyText.Baseline(), lines[j], kRbBodyText.size, kRbBodyText.bold,
                  kRbInk);
    }
}

// Lists the same kinds as the switch in AppendBlock. RbHeadingBeside relies on it to tell which
// block follows the heading directly, so a kind added to one belongs in the other.
bool MakesElements(const RbBlock& block) {
    return block.kind == kRbBlockText || block.kind == kRbBlockFrames || block.kind == kRbBlockAllViews ||
           block.kind == kRbBlockTable;
}

void AppendBlock(const RbBlock& block, const RbSceneData& scene, const RbFrameStateFn& frame_state,
                 RbFlow& flow, double heading) {
    switch (block.kind) {
        case kRbBlockText:
            AppendTextBlock(block, flow, heading);
            return;
        case kRbBlockFrames:
        case kRbBlockAllViews:
            RbAppendFrameBlock(block, scene, frame_state, flow, heading);
            return;
        case kRbBlockTable:
            RbAppendTableBlock(block, scene, flow, heading);
            return;
        default:
            return;
    }
}

}  // namespace

void RbAddLines(RbPageItems& items, const std::vector<std::string>& lines, double x, double band_top,
                const RbTextStyle& style, const RbColour& colour) {
    for (std::size_t j = 0; j < lines.size(); ++j) {
        RbAddText(items, x, band_top + style.Band() * static_cast<double>(j) + style.Baseline(), lines[j],
                  style.size, style.bold, colour);
    }
}

RbFlow RbBuildFlow(const RbReport& report, const RbSceneData& scene, const RbFrameStateFn& frame_state) {
    RbFlow flow;
    if (report.header_shown) flow.push_back(CoverElement(report.header));
    for (std::size_t p = 0; p < report.sections.size(); ++p) {
        const RbSection& section = report.sections[p];
        // An index rather than a reference, because the blocks' elements may make the vector
        // reallocate.
        const std::size_t heading = flow.size();
        flow.push_back(HeadingElement(section, p + 1));
        for (const RbBlock& block : section.blocks) {
            const std::size_t first = flow.size();
            // Still heading + 1 while no earlier block of the section added an element. A heading
            // of one line then passes on 24 + 26.5 = 50.5; later blocks get 0.
            const double beside = first == heading + 1 ? flow[heading].gap + flow[heading].height : 0.0;
            AppendBlock(block, scene, frame_state, flow, beside);
            // Covers everything the block appended, a table's legend included, so that each piece
            // leads back to its block.
            for (std::size_t e = first; e < flow.size(); ++e) {
                flow[e].section_id = section.id;
                flow[e].block_id = block.id;
            }
        }
        // With nothing after it in its section, the heading must not hold on to the next section's
        // heading.
        if (flow.size() == heading + 1) flow[heading].keep_with_next = false;
    }
    return flow;
}

double RbHeadingBeside(const RbReport& report, Int32 block_id) {
    for (std::size_t p = 0; p < report.sections.size(); ++p) {
        const RbSection& section = report.sections[p];
        bool first = true;  // no block before it made an element
        for (const RbBlock& block : section.blocks) {
            if (block.id == block_id) {
                if (!first || !MakesElements(block)) return 0.0;
                // The heading is built again because its height depends on how the title and its
                // number wrap; p + 1 has to be the position RbBuildFlow uses.
                const RbFlowElement heading = HeadingElement(section, p + 1);
                return heading.gap + heading.height;
            }
            first = first && !MakesElements(block);
        }
    }
    // No block of the report has this id.
    return 0.0;
}

}  // namespace cinema
