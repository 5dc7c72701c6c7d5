// The editor's top bar (mark, title, view switch, subtitle, section badge, actions) and, down the Edit
// view's page column, the document header with its cover, each section's head and the bars that add blocks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

// Draws the editor's fixed top strip and the large pieces of the page column, and registers their
// buttons and fields while drawing. The page-column methods take a left edge, a top and a width
// and return the height they used, which PaintSection adds to y to stack its parts. With
// measure_only set they work out that height without drawing; PaintHeader and PaintSection run
// such a pass on their own contents first, to size the hover area they register ahead of them.
// SetFieldStyle has to come before the text field it styles, and SetTooltip straight after the
// button it describes.
constexpr const char* kTimes = "\xC3\x97";           // ×
constexpr const char* kMiddleDot = "\xC2\xB7";       // ·
constexpr const char* kBreakArrow = "\xE2\xA4\x93";  // ⤓

struct ActionButton {
    const char* label;
    Int32 op;
    bool active;
};
// PaintTopBar places these from the right edge inward, so the first entry stands furthest right.
constexpr ActionButton kActions[] = {
    {"Export PDF", kRbOpExport, true},
    {"Render all", kRbOpRenderAll, false},
    {"Reload from scene", kRbOpReload, false},
    {"Demo content", kRbOpDemo, false},
};

struct CoverColumn {
    const char* label;
    Int32 kind;
};
// PaintCover divides its width for four columns with three gaps, so a change in the number of
// entries needs a change there.
constexpr CoverColumn kCoverColumns[] = {
    {"VENUE", kRbFieldPlace},
    {"CLIENT", kRbFieldClient},
    {"DATES", kRbFieldDates},
    {"VERSION", kRbFieldVersion},
};

struct BarButton {
    const char* label;
    Int32 op;
    const char* tip_title;
    const char* tip_text;
};
// Left to right on the bar. PaintAddBlockBar sizes its array from this table but counts three gaps
// by hand, so a fifth entry needs that total changed.
constexpr BarButton kBlockBarButtons[] = {
    {"+ Text", kRbOpAddText, "Text", "A free paragraph typed directly on the page."},
    {"+ Render frames", kRbOpAddRender, "Render frames",
     "One to three renders from scene cameras, in a chosen layout. Viewport or Realistic preset, aspect from "
     "the projector."},
    {"+ Table", kRbOpAddTable, "Table",
     "A table filled from the scene or the projector database: inventory, placement, surfaces or power "
     "budget."},
    {"+ All VPs view", kRbOpAddAllVps, "All VPs view",
     "One frame per projector in the scene, seen from its own lens, with optional test pattern."},
};

struct SectionButton {
    const char* label;
    Int32 op;
    const char* tip_title;
};
// Left to right at the end of the section's title line. PaintSection reserves room for four
// buttons of 20 units and three gaps of 3.
constexpr SectionButton kSectionButtons[] = {
    {kBreakArrow, kRbOpSectionBreak, "Start this section on a new page"},
    {"\xE2\x86\x91", kRbOpSectionUp, "Move section up"},
    {"\xE2\x86\x93", kRbOpSectionDown, "Move section down"},
    {kTimes, kRbOpSectionRemove, "Delete section"},
};

// Changes a to z alone, so the bytes of longer UTF-8 characters, such as the middle dot or an
// accented letter, pass through unharmed.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::string RbPagesTabLabel(std::size_t page_count) {
    return std::string("Pages ") + kMiddleDot + " " + std::to_string(page_count);
}

std::string RbSectionBadge(std::size_t section_count) {
    return std::to_string(section_count) + " SECTIONS";
}

// The "v" before the version is upper-cased with the rest: "Hall" and "2.1" give "HALL · DATABASE
// V2.1". With both empty it reads "UNTITLED · DATABASE UNKNOWN".
std::string RbSubtitle(const RbSceneData& scene) {
    const std::string name = scene.document_name.empty() ? "Untitled" : scene.document_name;
    const std::string version =
        scene.database_version.empty() ? std::string("unknown") : "v" + scene.database_version;
    return UpperAscii(name + " " + kMiddleDot + " database " + version);
}

// Counts from one and pads to two digits: index 0 gives "01", index 99 gives "100".
std::string RbSectionNumber(Int32 index) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", index + 1);
    return number;
}

// Lays the bar out from both ends: title and view switch from the left, actions and badge from the
// right, and the subtitle in what is left between them. report and scene must be set; pages may be
// null and then counts as 0.
void RbEditor::PaintTopBar(double width) {
    // 44 units are the 43 of the gradient and the 1 of the rule under it.
    hit_clip = {0.0, 0.0, width, U(44)};
    const double bar = U(43);
    canvas->FillVerticalGradient(0, 0, width, bar, palette[17], palette[18]);
    canvas->FillRect(0, bar, width, U(1), palette[14]);

    // The mark: a capital A of three strokes in an 18-unit square.
    const double u = U(18.0 / 24.0);
    // The strokes' points lie on a 24-by-24 grid shrunk by 18/24, so the apex at (12, 3) is 9
    // units right of mx and 2.25 below my.
    const double mx = U(14), my = U(12.5);
    // At least 1, so the mark doesn't vanish at a small scale.
    const double stroke = std::max(Whole(1.5 * scale), 1.0);
    canvas->Line(mx + 4 * u, my + 21 * u, mx + 12 * u, my + 3 * u, palette[12], stroke);
    canvas->Line(mx + 12 * u, my + 3 * u, mx + 20 * u, my + 21 * u, palette[12], stroke);
    canvas->Line(mx + 8 * u, my + 13 * u, mx + 16 * u, my + 13 * u, palette[12], stroke);

    const double title_size = U(13);
    // The right end of the drawn text, from which the switch is placed.
    const double title_end =
        canvas->DrawText(U(42), canvas->CenteredBaseline(0, bar, kRbStyleUiSemibold, title_size),
                         "Installation report", kRbStyleUiSemibold, title_size, palette[5]);

    // The view switch.
    const std::size_t page_count = pages ? pages->size() : 0;
    const std::string pages_label = RbPagesTabLabel(page_count);
    // Text width plus padding. The page label is measured anew at each paint, so its half of the
    // switch widens when the count gains a digit.
    const double edit_width = canvas->TextWidth("Edit", kRbStyleUi, title_size) + U(22);
    const double pages_width = canvas->TextWidth(pages_label, kRbStyleUi, title_size) + U(22);
    const double switch_left = title_end + U(10);
    const double switch_top = U(10.5);
    const double switch_height = U(22);
    canvas->StrokeRect(switch_left, switch_top, edit_width + pages_width, switch_height, palette[4], 1.0);
    PaintButton(switch_left, switch_top, edit_width, switch_height, "Edit", 13, view == 0, false,
                kRbOpModeEdit, 0, 0, true, false);
    PaintButton(switch_left + edit_width, switch_top, pages_width, switch_height, pages_label, 13, view == 1,
                false, kRbOpModePages, 0, 0, true, false);
    const double switch_right = switch_left + edit_width + pages_width;

    // The actions, from the right edge inward.
    double right = width - U(14);
    double leftmost = right;
    // At scale 1 in a bar 1000 wide, right starts at 986; a button 100 wide goes to 886 and the
    // next one ends at 876. leftmost keeps the last button's left edge without the gap, and the
    // badge is placed from it.
    for (const ActionButton& action : kActions) {
        const double w = canvas->TextWidth(action.label, kRbStyleUi, title_size) + U(22);
        PaintButton(right - w, U(9.5), w, U(24), action.label, 13, action.active, false, action.op, 0, 0,
                    false, false);
        leftmost = right - w;
        right = leftmost - U(10);
    }

    // The section badge, with notched corners.
    const std::string badge = RbSectionBadge(report->sections.size());
    const double badge_size = U(10);
    const double badge_width = canvas->TextWidth(badge, kRbStyleUiBold, badge_size) + U(16);
    const double badge_height = U(18.5);
    const double badge_left = leftmost - U(10) - badge_width;
    const double badge_top = (bar - badge_height) / 2;
    // Two overlapping rectangles, one a unit shorter at both sides and the other at top and
    // bottom, leave a one-unit square bare at each corner.
    canvas->FillRect(badge_left + U(1), badge_top, badge_width - U(2), badge_height, palette[16]);
    canvas->FillRect(badge_left, badge_top + U(1), badge_width, badge_height - U(2), palette[16]);
    // 8 units is half the 16 added to the badge's width, which centres the text.
    canvas->DrawText(badge_left + U(8),
                     canvas->CenteredBaseline(badge_top, badge_height, kRbStyleUiBold, badge_size), badge,
                     kRbStyleUiBold, badge_size, palette[11]);

    // The subtitle, never under the badge.
    const std::string subtitle = RbSubtitle(*scene);
    const double x0 = switch_right + U(14);
    // In a narrow window the badge can reach the switch and the difference goes negative. It then
    // becomes 0 and the subtitle is left out; with some room the clip cuts it off short of the
    // badge.
    const double clip_width = std::max(0.0, badge_left - U(10) - x0);
    if (clip_width > 0.0) {
        canvas->PushClip(x0, 0, clip_width, bar);
        canvas->DrawText(x0, canvas->CenteredBaseline(0, bar, kRbStyleUi, U(10)), subtitle, kRbStyleUi, U(10),
                         palette[7]);
        canvas->PopClip();
    }
}

// A hidden header shrinks to a 38-unit strip with a button to add it. The height returned for it
// must be the same when measuring and when painting, or what follows would shift.
double RbEditor::PaintHeader(double x, double y, double w) {
    if (!report->header_shown) {
        if (measure_only) return U(38);
        const double size = U(10);
        const char* label = "+ Header";
        const double bw = canvas->TextWidth(label, kRbStyleUi, size) + U(22);
        PaintButton(x + (w - bw) / 2, y + U(1), bw, U(20), label, 10, false, false, kRbOpHeaderAdd, 0, 0,
                    false, true);
        SetTooltip("Add the document header",
                   "The title, the summary, and the venue, client, dates and version.");
        return U(38);
    }
    // Keeps 80 units free on the right, where the remove button stands, so the title can't run
    // under it.
    const double cover_width = w - U(80);
    const bool saved = measure_only;
    // The hover area needs the cover's height before the cover is painted. The caller's flag is
    // put back afterwards, because this method may itself be part of a measuring pass.
    measure_only = true;
    const double height = PaintCover(x, y, cover_width);
    measure_only = saved;
    if (measure_only) return height;
    AddHit(kRbHitButton, x, y, w, height);
    const bool hovered = MouseIn(x, y, w, height);
    // The last argument dims the button until the mouse is somewhere over the header.
    PaintButton(x + w - U(20), y, U(20), U(20), kTimes, 10, false, false, kRbOpHeaderRemove, 0, 0, false,
                !hovered);
    SetTooltip("Remove header", nullptr);
    return PaintCover(x, y, cover_width);
}

// Stacks the heading, title, summary and four columns, each placed below the height the one before
// it returned, so a title that wraps to more lines pushes the rest down. The text areas are called
// when measuring too, as their heights make up the result.
double RbEditor::PaintCover(double x, double y, double w) {
    const double e = RbLineBox(8, scale);
    if (!measure_only) {
        // A dash 2 units high, centred on the heading's line.
        canvas->FillRect(x, y + e / 2 - U(1), U(20), U(2), palette[9]);
        canvas->DrawText(x + U(26), canvas->CenteredBaseline(y, e, kRbStyleUiBold, U(8)),
                         "VIDEO INSTALLATION REPORT", kRbStyleUiBold, U(8), palette[13]);
    }
    const double y1 = y + e + U(6);
    SetFieldStyle(24, kRbStyleUiSemibold, kRbInk);
    const double h1 = PaintTextArea(x, y1, w, {kRbFieldTitle, 0, 0}, "Project title");
    const double y2 = y1 + h1 + U(6);
    SetFieldStyle(11, kRbStyleUi, kRbMuted);
    // At most 330 units wide, which keeps the summary's lines short on a wide page.
    const double h2 = PaintTextArea(x, y2, std::min(U(330), w), {kRbFieldSummary, 0, 0},
                                    "Summary of the project\xE2\x80\xA6");
    const double y3 = y2 + h2 + U(16);
    const double m = RbLineBox(7.5, scale);
    // Three gaps of 10 units are taken off first: at scale 1 a width of 430 gives columns of 100,
    // starting at 0, 110, 220 and 330.
    const double column = (w - U(30)) / 4;
    // The least height of the value row. The loop raises it to the tallest of the four fields, so
    // a long address in one column makes room under them all.
    double row = U(2) + RbLineBox(9.5, scale);
    for (std::size_t i = 0; i < std::size(kCoverColumns); ++i) {
        const double left = x + static_cast<double>(i) * (column + U(10));
        if (!measure_only) {
            canvas->DrawText(left, canvas->CenteredBaseline(y3, m, kRbStyleUiBold, U(7.5)),
                             kCoverColumns[i].label, kRbStyleUiBold, U(7.5), kRbMuted);
        }
        SetFieldStyle(9.5, kRbStyleUi, kRbInk);
        row =
            std::max(row, PaintTextArea(left, y3 + m, column, {kCoverColumns[i].kind, 0, 0}, "\xE2\x80\x94"));
    }
    return y3 + m + row - y;
}

double RbEditor::PaintSection(double x, double y, double w, Int32 section_index) {
    const RbSection& section = report->sections[static_cast<std::size_t>(section_index)];
    const double y0 = y;
    double whole = 0.0;
    if (!measure_only) {
        // Calls itself once to learn the section's full height. The inner call finds measure_only
        // set and skips this branch, so it goes no deeper. Setting the flag to false afterwards is
        // right because the branch is entered just when it was false.
        measure_only = true;
        whole = PaintSection(x, y, w, section_index);
        measure_only = false;
        AddHit(kRbHitButton, x, y0, w, whole);
    }
    const Int32 page = page_map ? page_map->PageOfSection(section.id) : 0;
    // A numbered bar when the page map gives this section a page, or an unnumbered one when a new
    // page is asked for and no page is known. The section's id goes along only if the section
    // itself asks for the break.
    if (page > 0) {
        y += PaintPageBar(x, y, w, page, section.new_page ? section.id : 0);
    } else if (section.new_page) {
        y += PaintPageBar(x, y, w, 0, section.id);
    }

    const std::string number = RbSectionNumber(section_index);
    const double number_size = U(15);
    // Measured on a fixed "00 " and not on the number itself, so the titles of different sections
    // start at the same x.
    const double number_width = canvas->TextWidth("00 ", kRbStyleUiSemibold, number_size);
    y += U(10);
    const double line = RbLineBox(15, scale);
    if (!measure_only) {
        canvas->DrawText(x, canvas->CenteredBaseline(y, line, kRbStyleUiSemibold, number_size), number,
                         kRbStyleUiSemibold, number_size, palette[13]);
    }
    // While measuring, whole is still 0, so this is false.
    const bool hovered = mouse_x >= x && mouse_x < x + w && mouse_y >= y0 && mouse_y < y0 + whole;
    // A section that starts a new page keeps its buttons at full strength, so the break shows
    // without hovering.
    const bool dimmed = !hovered && !section.new_page;
    // Four buttons of 20 and three gaps of 3 make 89 units: at scale 1 in a width of 500 they
    // start at 411, 434, 457 and 480, and the last ends at 500.
    double bx = x + w - U(4 * 20) - U(9);
    for (const SectionButton& button : kSectionButtons) {
        const bool active = button.op == kRbOpSectionBreak && section.new_page;
        PaintButton(bx, y, U(20), U(20), button.label, 10, active, false, button.op, section.id, 0, false,
                    dimmed);
        SetTooltip(button.tip_title, nullptr);
        bx += U(23);
    }
    SetFieldStyle(15, kRbStyleUiSemibold, kRbInk);
    // The 104 units are the 89 of the buttons and 15 of space before them. y then moves on by one
    // line box, whatever the title holds.
    PaintTextField(x + number_width, y, w - U(104) - number_width, {kRbFieldSectionTitle, section.id, 0},
                   "Section title");
    y += line + U(6);
    if (!measure_only) canvas->FillRect(x, y, w, std::max(U(1), 1.0), kRbHoverGrey);
    y += U(1);

    // An add bar with the block's id stands above each block, and one with id 0 follows the last,
    // so n blocks have n + 1 bars and an empty section still has one. A page bar goes above the
    // add bar, which puts that add bar on the new page.
    for (const RbBlock& block : section.blocks) {
        const Int32 block_page = page_map ? page_map->PageOfBlock(block.id) : 0;
        if (block_page > 0) y += PaintPageBar(x, y, w, block_page, 0);
        y += PaintAddBlockBar(x, y, w, section.id, block.id);
        y += PaintBlock(x, y, w, section, block);
    }
    y += PaintAddBlockBar(x, y, w, section.id, 0);
    return y - y0;
}

// The height is fixed, so the measuring pass can return before any text is measured.
double RbEditor::PaintAddBlockBar(double x, double y, double w, Int32 section_id, Int32 block_id) {
    const double height = U(22);
    if (measure_only) return height;
    // The zone reaches 20 units past both sides and 3 above and below the 22-unit bar, so it wakes
    // a little before the mouse is on it.
    const bool hovered =
        mouse_x >= x - U(20) && mouse_x < x + w + U(20) && mouse_y >= y - U(3) && mouse_y < y + U(25);
    const double size = U(10);
    double widths[std::size(kBlockBarButtons)];
    double total = U(3 * 6);
    for (std::size_t i = 0; i < std::size(kBlockBarButtons); ++i) {
        widths[i] = canvas->TextWidth(kBlockBarButtons[i].label, kRbStyleUi, size) + U(22);
        total += widths[i];
    }
    // What the buttons leave is split into a rule on either side, with 6 units between rule and
    // buttons. At scale 1 with w = 500 and total = 400, side is 44: the buttons run from 50 to 450
    // and the right rule from 456 to 500. If the buttons are too wide, the rules shrink to
    // nothing.
    const double side = std::max(0.0, (w - total - U(12)) / 2);
    const RbColour accent = palette[9];
    // Away from the mouse the rules take the mean of accent and page colour, which looks like the
    // accent at half strength: 0.2 on 1.0 gives 0.6.
    const RbColour colour = hovered
                                ? accent
                                : RbColour{(accent.r + kRbPageColour.r) / 2, (accent.g + kRbPageColour.g) / 2,
                                           (accent.b + kRbPageColour.b) / 2};
    const double thickness = std::max(U(1), 1.0);
    canvas->FillRect(x, y + U(11), side, thickness, colour);
    canvas->FillRect(x + w - side, y + U(11), side, thickness, colour);
    double bx = x + side + U(6);
    for (std::size_t i = 0; i < std::size(kBlockBarButtons); ++i) {
        const BarButton& button = kBlockBarButtons[i];
        // Passes on both ids, the section and the block this bar stands above, with 0 for the bar
        // at the section's end.
        PaintButton(bx, y + U(1), widths[i], U(20), button.label, 10, false, false, button.op, section_id,
                    block_id, false, !hovered);
        SetTooltip(button.tip_title, button.tip_text);
        bx += widths[i] + U(6);
    }
    return height;
}

}  // namespace cinema
