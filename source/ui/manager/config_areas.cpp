// The configuration panel's strip and eye toggles, and the eye states they read and flip.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "host/input_events.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"
#include "ui/manager/config_dialog.h"
#include "ui/manager/list_area.h"

namespace cinema {

namespace {

// Background and text go through GadgetHostColour before use, while the accent and the badge
// colour are drawn as they stand here.
const Vector kStripBackground(0.086, 0.094, 0.149);
const Vector kStripText(0.914, 0.914, 0.929);
const Vector kStripAccent(0.498, 0.525, 0.784);
const Vector kTypeBadge(0.329, 0.353, 0.6);

// The weights are not normalised, so each caller passes a pair that adds up to 1 (0.78 and 0.22,
// say); another sum would brighten or darken the result.
Vector Blend(const Vector& a, double wa, const Vector& b, double wb) {
    return a * wa + b * wb;
}

// A polyline through the points.
template <std::size_t N>
void Polyline(GeUserArea* area, const std::array<std::pair<Int32, Int32>, N>& points) {
    // Starts at the second point, since each step draws back to the one before it: five points
    // give four segments, and the line is not closed.
    for (std::size_t i = 1; i < N; ++i) {
        area->DrawLine(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second);
    }
}

}  // namespace

// The font is set before measuring, because the width and height of the badge follow from the
// text. With right = 300 and a text 40 wide, left is 260, the fill runs from 246 to 300, the text
// starts at 253 and the answer is 246. FONT_STANDARD stays set on the area afterwards.
Int32 DrawBadge(GeUserArea* area, Int32 right, Int32 cy, const std::string& text, const Vector& badge,
                const Vector& bg, const Vector& fg) {
    area->DrawSetFont(FONT_STANDARD);
    const Int32 tw = TextWidth(area, text);
    const Int32 fh = area->FontHeight();
    const Vector fill = Blend(bg, 0.78, badge, 0.22);
    const Int32 left = right - tw;
    const Int32 top = cy - (fh + 6) / 2;
    area->SetPen(fill);
    // Two overlapping rectangles make the rounding: this one is a pixel narrower on each side, the
    // next a pixel shorter at top and bottom, so just the four corner pixels stay background.
    area->FillRectangle(left - 13, top, right - 1, top + fh + 6);
    area->FillRectangle(left - 14, top + 1, right, top + fh + 5);
    DrawTextAdvance(area, left - 7, top + 3, text, Blend(badge, 0.65, fg, 0.35), fill);
    return left - 14;
}

// The font has to be set before FontHeight is asked. A font height of 28 or less gives 40, one of
// 30 gives 42.
bool ConfigSelectionArea::GetMinSize(Int32& width, Int32& height) {
    DrawSetFont(FONT_STRONG);
    width = 320;
    height = std::max(40, FontHeight() + 12);
    return true;
}

void ConfigSelectionArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    OffScreenOn();
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    if (w <= 0 || h <= 0) return;
    const Int32 cy = h / 2;
    const Vector bg = GadgetHostColour(this, 1000, kStripBackground);
    const Vector fg = GadgetHostColour(this, 1003, kStripText);
    const Vector dim = Blend(bg, 0.38, fg, 0.62);
    SetPen(bg);
    FillRectangle(0, 0, w - 1, h - 1);
    if (h > 1) {
        const Vector top = Blend(bg, 0.93, fg, 0.07);
        // At a height of 2 the gradient would divide by h - 2 = 0, so its single row is filled
        // directly. At a height of 40, rows 0 to 38 run from the lighter tone (t = 0) to the plain
        // background (t = 38/38).
        if (h == 2) {
            SetPen(top);
            FillRectangle(0, 0, w - 1, 0);
        } else {
            for (Int32 i = 0; i <= h - 2; ++i) {
                const double t = static_cast<double>(i) / (h - 2);
                SetPen(Blend(top, 1.0 - t, bg, t));
                FillRectangle(0, i, w - 1, i);
            }
        }
    }
    // The last pixel row belongs to the accent line, which is why the gradient stops one row above
    // it.
    SetPen(Blend(bg, 0.45, kStripAccent, 0.55));
    FillRectangle(0, h - 1, w - 1, h - 1);
    SetPen(hasProjector ? kStripAccent : dim);
    DrawLine(10, cy + 6, 16, cy - 6);
    DrawLine(16, cy - 6, 22, cy + 6);
    DrawLine(13, cy, 19, cy);
    // The same three strokes again, the slanted ones moved a pixel right and the bar a pixel down,
    // to make the glyph two pixels thick.
    DrawLine(11, cy + 6, 17, cy - 6);
    DrawLine(17, cy - 6, 23, cy + 6);
    DrawLine(13, cy + 1, 19, cy + 1);
    if (!hasProjector) {
        // Where the projector's name stands, in its font.
        DrawSetFont(FONT_STRONG);
        DrawTextAdvance(this, 34, cy - FontHeight() / 2, ElideHostText(this, "No projector selected", w - 52),
                        dim, bg);
        return;
    }
    // `right` is the edge still free. Each badge drawn moves it to 6 pixels left of that badge, so
    // the type badge stands outermost, the count beside it, and the name gets what remains.
    Int32 right = w - 10;
    if (!badge.empty()) right = DrawBadge(this, right, cy, badge, kTypeBadge, bg, fg) - 6;
    if (selectedCount > 1) {
        right = DrawBadge(this, right, cy, std::to_string(selectedCount) + " selected", dim, bg, fg) - 6;
    }
    // DrawBadge leaves the standard font set, so the strong one must be chosen again before the
    // name is measured and shortened. The name starts at 34 and may take right - 42, which keeps
    // it 8 pixels clear of `right`.
    DrawSetFont(FONT_STRONG);
    DrawTextAdvance(this, 34, cy - FontHeight() / 2, ElideHostText(this, name, right - 42), fg, bg);
}

bool VisibilityEyeArea::GetMinSize(Int32& width, Int32& height) {
    width = 20;
    height = 16;
    return true;
}

void VisibilityEyeArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    OffScreenOn();
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    if (w <= 0 || h <= 0) return;
    const Vector bg = GadgetHostColour(this, 1000, kStripBackground);
    const Vector fg = GadgetHostColour(this, 1003, kStripText);
    SetPen(bg);
    FillRectangle(0, 0, w - 1, h - 1);
    const Int32 cx = w / 2;
    const Int32 cy = h / 2;
    // An eye without an owner is drawn open.
    const bool state = owner ? owner->EyeState(visibilityId) : true;
    lastDrawnState = state;
    if (!state) {
        SetPen(Blend(fg, 0.32, bg, 0.68));
        // The closed eye is a single lid line curving below the centre; the open one is two arcs
        // that meet at the corners.
        Polyline<5>(this,
                    {{{cx - 6, cy + 2}, {cx - 3, cy + 4}, {cx, cy + 5}, {cx + 3, cy + 4}, {cx + 6, cy + 2}}});
        return;
    }
    SetPen(Blend(fg, 0.78, bg, 0.22));
    Polyline<5>(this, {{{cx - 6, cy}, {cx - 3, cy - 2}, {cx, cy - 3}, {cx + 3, cy - 2}, {cx + 6, cy}}});
    Polyline<5>(this, {{{cx - 6, cy}, {cx - 3, cy + 2}, {cx, cy + 3}, {cx + 3, cy + 2}, {cx + 6, cy}}});
    SetPen(Blend(fg, 0.94, bg, 0.06));
    // A 5 by 3 and a 3 by 5 rectangle crossing at the centre give a round pupil.
    FillRectangle(cx - 2, cy - 1, cx + 2, cy + 1);
    FillRectangle(cx - 1, cy - 2, cx + 1, cy + 2);
}

// Anything but a left click goes back to the host unhandled. No redraw is needed here, since
// ToggleEye redraws the eyes.
bool VisibilityEyeArea::InputEvent(const BaseContainer& msg) {
    if (!owner) return false;
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
    if (msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT) return false;
    owner->ToggleEye(visibilityId);
    return true;
}

// Reads the pending edits, not the projector. The show-all eye is open when no relevant id is
// hidden; ids that do not matter for the current type are passed over, so they cannot hold it
// closed. A group is open when its members are all shown, and an empty group counts as hidden.
bool ProjectorConfigDialog::EyeState(Int32 id) const {
    if (id == kVisibilityShowAll) {
        for (const VisibilityIdBit& v : VisibilityIds()) {
            if (IsRelevantVisibilityId(v.id, custom_) && !IsShown(pending_, v.id)) return false;
        }
        return true;
    }
    if (const VisibilityGroup* group = FindVisibilityGroup(id)) {
        if (group->members.empty()) return false;
        for (const Int32 member : group->members) {
            if (!IsShown(pending_, member)) return false;
        }
        return true;
    }
    return IsShown(pending_, id);
}

// A combined eye shows everything when at least one of its ids is hidden, and hides everything
// otherwise. With three ids shown, hidden, shown, the first click shows all three and the second
// hides all three.
void ProjectorConfigDialog::ToggleEye(Int32 id) {
    if (id == kVisibilityShowAll || FindVisibilityGroup(id)) {
        std::vector<Int32> ids;
        if (const VisibilityGroup* group = FindVisibilityGroup(id)) {
            ids.assign(group->members.begin(), group->members.end());
        } else {
            for (const VisibilityIdBit& v : VisibilityIds()) {
                if (IsRelevantVisibilityId(v.id, custom_)) ids.push_back(v.id);
            }
        }
        // The mixed state is settled over the whole list before the first write, because the
        // writes change what IsShown answers.
        bool some_hidden = false;
        for (const Int32 each : ids) some_hidden = some_hidden || !IsShown(pending_, each);
        for (const Int32 each : ids) pending_.bools[each] = some_hidden;
    } else {
        pending_.bools[id] = !IsShown(pending_, id);
    }
    // One id can change its own eye, its group's eye and the show-all eye, so they are all
    // redrawn.
    RedrawEyes();
    UpdateApplyButton();
}

// The show-all eye is a member of its own, outside eyes_, and has to be redrawn separately.
void ProjectorConfigDialog::RedrawEyes() {
    show_all_.Redraw();
    for (const auto& eye : eyes_) eye->Redraw();
}

}  // namespace cinema
