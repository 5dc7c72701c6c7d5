#include "report/rb_pagination.h"

#include <string_view>

#include "report/rb_text.h"

namespace cinema {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr double kTitleLabelSpace = 16.0;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The report title as the footers show it: whole when it fits the room beside the page label, else its
// longest run of whole characters followed by "…" that does. The widths of the title's beginnings are
// taken once, so that a long title costs one pass however many pages there are.
class FooterTitle {
public:
    explicit FooterTitle(const std::string& title) : title_(title) {
        ends_.push_back(0);
        widths_.push_back(0.0);
        std::size_t begin = 0;
        double units = 0.0;
        while (begin < title.size()) {
            std::size_t end = begin + 1;
            while (end < title.size() && IsContinuationByte(title[end])) ++end;
            // At size 1000 a width is its glyph units, a whole number: the sum is exact.
            units += RbTextWidth(std::string_view(title).substr(begin, end - begin), 1000.0, false);
            ends_.push_back(end);
            widths_.push_back(units);
            begin = end;
        }
        ellipsis_units_ = RbTextWidth(kEllipsis, 1000.0, false);
        full_width_ = RbTextWidth(title, kRbFooterFontSize, false);
    }

    std::string Fitting(double room) const {
        if (full_width_ <= room) return title_;
        // The longest beginning whose width with the ellipsis stays within the room.
        std::size_t lo = 0;
        std::size_t hi = ends_.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (Width(widths_[mid] + ellipsis_units_) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        std::string text = title_.substr(0, ends_[lo]) + kEllipsis;
        // Measured as a text once more; a difference in rounding takes one more character.
        while (lo > 0 && RbTextWidth(text, kRbFooterFontSize, false) > room) {
            --lo;
            text = title_.substr(0, ends_[lo]) + kEllipsis;
        }
        return text;
    }

private:
    static double Width(double units) { return units * kRbFooterFontSize / 1000.0; }

    const std::string& title_;
    std::vector<std::size_t> ends_;  // byte ends of the title's beginnings, of 0, 1, 2, ... characters
    std::vector<double> widths_;     // their widths in glyph units
    double ellipsis_units_ = 0.0;
    double full_width_ = 0.0;
};

void AddFooter(Int32 page, Int32 pages, const FooterTitle& title, RbPageItems& out) {
    RbPageItems footer;
    RbAddRule(footer, kRbFooterRuleY, kRbRuleGrey);
    const std::string label = std::to_string(page) + " / " + std::to_string(pages);
    const double label_width = RbTextWidth(label, kRbFooterFontSize, false);
    const std::string shown = title.Fitting(kRbBodyWidth - label_width - kTitleLabelSpace);
    RbAddText(footer, 0.0, kRbFooterBaseline, shown, kRbFooterFontSize, false, kRbMuted);
    RbAddText(footer, kRbBodyWidth - label_width, kRbFooterBaseline, label, kRbFooterFontSize, false,
              kRbMuted);
    for (const RbPageItem& item : footer) out.push_back(RbFooterItemToPage(item));
}

}  // namespace

Int32 RbPageMap::PageOfSection(Int32 section_id) const {
    for (const RbPageMapEntry& entry : entries) {
        if (entry.section_id == section_id && entry.block_id == 0) return entry.page_start;
    }
    return 0;
}

Int32 RbPageMap::PageOfBlock(Int32 block_id) const {
    for (const RbPageMapEntry& entry : entries) {
        if (entry.block_id == block_id) return entry.page_start;
    }
    return 0;
}

std::vector<RbPageInBlock> RbPageMap::PagesInBlock(Int32 block_id) const {
    std::vector<RbPageInBlock> pages;
    std::size_t element = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].block_id != block_id) continue;
        if (element > 0 && entries[i].page_start > 0) pages.push_back({i, element, entries[i].page_start});
        ++element;
    }
    return pages;
}

RbPagePlan RbPaginate(const RbFlow& flow) {
    RbPagePlan plan;
    plan.page_starts.assign(flow.size(), 0);
    plan.pages.emplace_back();
    // What must go on a page with each element: the element it keeps with and, when that one keeps with its
    // next in turn, that one too (a heading with a table's header and first row), gaps counted.
    std::vector<double> kept(flow.size(), 0.0);
    for (std::size_t i = flow.size(); i-- > 1;) {
        if (flow[i - 1].keep_with_next) kept[i - 1] = flow[i].gap + flow[i].height + kept[i];
    }
    double fill = 0.0;  // what the page holds, every gap counted
    double y = 0.0;     // where the next element goes, a dropped gap not counted
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const RbFlowElement& element = flow[i];
        const double need = element.gap + element.height;
        const double with = kept[i];
        if ((element.break_before || fill + need + with > kRbBodyHeight) && !plan.pages.back().empty()) {
            plan.pages.emplace_back();
            plan.page_starts[i] = static_cast<Int32>(plan.pages.size());
            fill = 0.0;
            y = 0.0;
            // Only an earlier element repeats: a table's header above its continued rows.
            const Int32 repeat = element.repeat_element;
            if (repeat >= 0 && static_cast<std::size_t>(repeat) < i) {
                plan.pages.back().push_back({repeat, 0.0});
                fill = flow[repeat].height;
                y = flow[repeat].height;
            }
        }
        const double gap = plan.pages.back().empty() ? 0.0 : element.gap;
        plan.pages.back().push_back({static_cast<Int32>(i), y + gap});
        y += gap + element.height;
        fill += need;
    }
    return plan;
}

RbPageList RbLayoutFlowPages(const RbFlow& flow, const std::string& title) {
    const RbPagePlan plan = RbPaginate(flow);
    const auto pages = static_cast<Int32>(plan.pages.size());
    const FooterTitle footer_title(title);
    RbPageList list;
    list.reserve(plan.pages.size());
    for (Int32 p = 0; p < pages; ++p) {
        RbPageItems& items = list.emplace_back();
        RbPageItems background;
        RbAddFill(background, 0.0, 0.0, kRbSheetWidth, kRbSheetHeight, kRbPageColour);
        items.push_back(RbSheetItemToPage(background.front()));
        for (const RbPlacement& placement : plan.pages[p]) {
            for (const RbPageItem& item : flow[placement.element].items)
                items.push_back(RbElementItemToPage(item, placement.offset));
        }
        AddFooter(p + 1, pages, footer_title, items);
    }
    return list;
}

RbPageMap RbContinuousFlowLayout(const RbFlow& flow) {
    const RbPagePlan plan = RbPaginate(flow);
    RbPageMap map;
    map.entries.reserve(flow.size());
    double y = 0.0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const RbFlowElement& element = flow[i];
        y += element.gap;
        RbPageMapEntry& entry = map.entries.emplace_back();
        entry.section_id = element.section_id;
        entry.block_id = element.block_id;
        entry.top = (kRbMargin + y) * RbPointsPerUnit;
        entry.height = element.height * RbPointsPerUnit;
        entry.gap = element.gap * RbPointsPerUnit;
        entry.page_start = plan.page_starts[i];
        entry.items.reserve(element.items.size());
        for (const RbPageItem& item : element.items) entry.items.push_back(RbElementItemToPage(item, y));
        y += element.height;
    }
    map.total_height = (y + 2.0 * kRbMargin) * RbPointsPerUnit;
    return map;
}

RbPageList RbLayoutPages(const RbReport& report, const RbSceneData& scene,
                         const RbFrameStateFn& frame_state) {
    return RbLayoutFlowPages(RbBuildFlow(report, scene, frame_state), report.header.title);
}

RbPageMap RbContinuousLayout(const RbReport& report, const RbSceneData& scene,
                             const RbFrameStateFn& frame_state) {
    return RbContinuousFlowLayout(RbBuildFlow(report, scene, frame_state));
}

}  // namespace cinema
