// The throw-ratio scale panel: the lens windows as coloured bands on a logarithmic throw-ratio axis, a frame
// around the active one, the marker at the current ratio, the graduation, the lens label and the ratio
// field. An editable scale takes drags along the band and typed ratios.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/clipboard.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "math/axis_ticks.h"
#include "math/calc_input_rules.h"
#include "math/number_text.h"
#include "resources/drawing_kit.h"
#include "ui/gui/am_gadgets.h"
#include "ui/gui/custom_guis.h"
#include "ui/gui/gadget_drawing.h"
#include "ui/gui/gadget_input.h"

namespace cinema {

namespace {

// The number field takes x from w - 86 to w - 11 and y from 2 to 21, which leaves 10 pixels free
// at the right edge. DrawNumberField and MouseInput write these positions out as numbers, so a
// change of size has to be made in both as well.
constexpr Int32 kFieldWidth = 76;
constexpr Int32 kFieldHeight = 20;
// These two rows bound where the scale takes the mouse, for drags as well as for the cursor shape.
// They reach past the coloured bands, drawn from 35 to 45, so that a thin band is easy to hit.
constexpr Int32 kBandTop = 28;
constexpr Int32 kBandBottom = 54;
// The limit counts the characters kept from the clipboard, not those read, so skipped text in
// front of a number does not use it up.
constexpr std::size_t kPasteLimit = 16;

const Vector kFieldFallback(0.03, 0.03, 0.04);
const Vector kSingleBandColour(0.64, 0.79, 0.94);

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSeparator(char c) {
    return c == '.' || c == ',';
}

// The label's bytes up to its first NUL, never beyond its 64 bytes.
std::string LabelText(const TrScaleData& data) {
    const void* nul = std::memchr(data.label, '\0', sizeof(data.label));
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data.label) : sizeof(data.label);
    return std::string(data.label, length);
}

// The clamp keeps loops over the bands inside the fixed array whatever count the data holds. Tests
// for two or more bands read the raw count instead.
Int32 UsedBands(const TrScaleData& data) {
    return std::clamp(data.band_count, Int32(0), Int32(kTrScaleMaxBands));
}

// The band's ends: a = low when above 0, else high; b = high when above 0, else a. False when a <= 0.
bool BandSpan(const TrScaleBand& band, double& a, double& b) {
    // The ends may come out in either order, so callers sort them. A band with low 1.2 and high 0
    // gives a = b = 1.2, a span without width that is still drawn.
    a = band.low > 0.0 ? band.low : band.high;
    if (!(a > 0.0)) return false;
    b = band.high > 0.0 ? band.high : a;
    return true;
}

// A read-only scale greys the colour towards its luminance.
Vector Greyed(const Vector& c) {
    // The result keeps 15 percent of the colour and takes 85 percent grey: pure red has a grey of
    // 0.3 and becomes (0.405, 0.255, 0.255), so bands stay faintly distinguishable.
    const double grey = 0.3 * c.x + 0.59 * c.y + 0.11 * c.z;
    return c * 0.15 + Vector(grey) * 0.85;
}

// The tolerance is in decades, so values within roughly 4.5 percent of a power of ten count. The
// argument has to be above 0 for the logarithm to mean anything.
bool IsPowerOfTen(double v) {
    const double e = std::log10(v);
    return std::fabs(e - std::round(e)) < 0.02;
}

struct AxisMapping {
    double span_px;  // S
    double lo;       // L0
    double range;    // D
};

// Ratios are placed by their logarithm, with 10 pixels left free at either side. An axis from 1 to
// 10 in an area 220 wide gives span 200, lo 0 and range 2.303. The width floor of 21 keeps the
// span at 1 or more, and an empty, reversed or NaN axis falls back to a range of 0.001, so neither
// conversion divides by zero.
AxisMapping Mapping(const TrScaleData& data, Int32 width) {
    AxisMapping m;
    m.span_px = std::max(width, Int32(21)) - 20;
    m.lo = std::log(std::max(data.axis_min, 1e-6));
    const double hi = std::log(std::max(data.axis_max, 1.0001 * data.axis_min));
    m.range = m.lo < hi ? hi - m.lo : 0.001;
    return m;
}

double Clamp01(double t) {
    return t > 0.0 ? std::min(t, 1.0) : 0.0;  // a NaN becomes 0
}

}  // namespace

// ---- the GUI's edit -------------------------------------------------------------------------------------

void TrScaleCustomGui::SetValue(Float ratio, bool in_drag) {
    // While the objects hold different ratios, drag steps are ignored; a call with in_drag false,
    // such as a typed ratio, sets one ratio and ends the mixed state.
    if (several_ && in_drag) return;
    several_ = false;
    datum_.throw_ratio = common_ketra::FloorThrowRatioInput(ratio);
    // The area gets the new value before the action goes out, so it already holds the floored
    // ratio when the host reacts.
    PushToArea();
    SendAction(in_drag);
}

// ---- the area -------------------------------------------------------------------------------------------

Int32 TrScaleUserArea::RatioToX(Float ratio) const {
    // On the axis from 1 to 10 at width 220, ratio 2 gives t = 0.301 and x = 10 + 60 = 70. Ratios
    // off the axis are pinned to its ends, and the floor of 1e-6 keeps the logarithm defined for 0
    // and below.
    const AxisMapping m = Mapping(value, GetWidth());
    const double t = Clamp01((std::log(std::max(ratio, 1e-6)) - m.lo) / m.range);
    return 10 + static_cast<Int32>(t * m.span_px);
}

Float TrScaleUserArea::XToRatio(Int32 x) const {
    const AxisMapping m = Mapping(value, GetWidth());
    const double t = Clamp01((x - 10) / m.span_px);
    double v = std::exp(m.lo + t * m.range);
    if (v < value.axis_min) v = value.axis_min;
    if (v > value.axis_max) v = value.axis_max;
    return v;
}

// The whole area is redrawn whatever rectangle is asked for. The font has to be selected before
// each measurement, since the text helpers measure with the font in force.
void TrScaleUserArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {
    OffScreenOn();
    GadgetPalette p;
    p.Fill(this);
    const Int32 w = GetWidth(), h = GetHeight();
    if (w > 0 && h > 0) FillGadgetRect(this, 0, 0, w - 1, h - 1, p.Background());
    const bool editable = value.editable != 0;

    DrawSetFont(FONT_STRONG);
    const Vector bright = p.Mix(0.05, 0.95), dim = p.Mix(0.62, 0.38);
    // In the narrowest areas the title is shortened to end before the number field.
    const std::string title = FitTextToWidth(this, "Throw Ratio", w - 86 - 14);
    DrawTextAdvance(this, 10, (24 - FontHeight()) / 2, title, editable ? bright : dim, p.Background());
    // Measured here because DrawNumberField may select another font, and the lens label is placed
    // from this width.
    const Int32 title_width = TextWidth(this, title);

    DrawNumberField(p, editable);
    if (!several) {
        const std::string label = LabelText(value);
        if (!label.empty()) {
            DrawSetFont(FONT_CAPTION);
            // The label starts 16 pixels after the title, which itself starts at 10, and its
            // allowed width ends it at w - 92, 6 pixels before the number field.
            DrawTextAdvance(this, title_width + 26, (24 - FontHeight()) / 2,
                            FitTextToWidth(this, label, w - title_width - 118), p.Mix(0.40, 0.60),
                            p.Background());
        }
    }
    DrawScale(p, editable);
}

// An open edit takes precedence over the mixed state, which takes precedence over the plain
// number. Boxed text ends at w - 16, inside the frame; a read-only number has no box and ends at w
// - 10, level with the right end of the scale.
void TrScaleUserArea::DrawNumberField(const GadgetPalette& p, bool editable) {
    const Int32 w = GetWidth();
    const Vector field = GadgetHostColour(this, kInterfaceColourFieldBackground, kFieldFallback);
    const Vector bright = p.Mix(0.05, 0.95), dim = p.Mix(0.62, 0.38);
    const bool box = editable || edit.active;
    if (box) FillGadgetRect(this, w - 86, 2, w - 11, 21, field);
    if (edit.active) {
        DrawEditContent(field, bright);
    } else if (several) {
        DrawSetFont(FONT_LABEL);
        DrawGadgetText(this, "Mixed", w - 16 - TextWidth(this, "Mixed"),
                       2 + (kFieldHeight - FontHeight()) / 2, dim);
    } else {
        DrawSetFont(FONT_STRONG);
        const std::string text = GadgetNumberText(value.throw_ratio, 2, 2, false).Utf8();
        if (editable) {
            DrawGadgetText(this, text, w - 16 - TextWidth(this, text), 2 + (kFieldHeight - FontHeight()) / 2,
                           bright);
        } else {
            DrawTextAdvance(this, w - 10 - TextWidth(this, text), (24 - FontHeight()) / 2, text, dim,
                            p.Background());
        }
    }
    // The frame goes on last, so neither the fill nor the text covers its edge.
    if (box) DrawGadgetFrame(this, w - 86, 2, kFieldWidth, kFieldHeight, kGadgetLightAccent);
}

void TrScaleUserArea::DrawEditContent(const Vector& field, const Vector& bright) {
    const Int32 w = GetWidth();
    DrawSetFont(FONT_STRONG);
    const Int32 fh = FontHeight();
    const std::string& text = edit.text;
    const Int32 length = static_cast<Int32>(text.size());
    const Int32 x0 = w - 16 - TextWidth(this, text);
    const Int32 y = 2 + (kFieldHeight - fh) / 2;
    // One position before each character and one after the last, so "1.50" gives five. They are
    // measured here because the strong font is in force, and PlaceCaret reads them later to turn a
    // mouse position into a caret index.
    caretX.assign(static_cast<std::size_t>(length) + 1, 0);
    for (Int32 i = 0; i <= length; ++i)
        caretX[static_cast<std::size_t>(i)] = x0 + TextWidth(this, text.substr(0, i));
    // A click that came before the first drawing of the edit waits here until the positions exist,
    // then puts caret and anchor at one place, which drops the initial selection. -1 means that no
    // click waits.
    if (pendingClickX >= 0) {
        edit.caret = edit.anchor = std::clamp(NearestCaretIndex(caretX, pendingClickX, 0), Int32(0), length);
        pendingClickX = -1;
    }
    const Vector ink = GadgetHostColour(this, kInterfaceColourEditText, bright);
    // Caret and anchor may stand in either order. Sorted and clamped, they split the text into the
    // parts before, inside and after the selection without reading past the text or the positions.
    const Int32 lo = std::clamp(std::min(edit.caret, edit.anchor), Int32(0), length);
    const Int32 hi = std::clamp(std::max(edit.caret, edit.anchor), Int32(0), length);
    const Vector selection = field * 0.45 + kGadgetLightAccent * 0.55;
    DrawTextAdvance(this, caretX[0], y, text.substr(0, lo), ink, field);
    DrawTextAdvance(this, caretX[lo], y, text.substr(lo, hi - lo), ink, selection);
    DrawTextAdvance(this, caretX[hi], y, text.substr(hi), ink, field);
    if (fh > 0 && caretVisible) {
        const Int32 cx = caretX[static_cast<std::size_t>(std::clamp(edit.caret, Int32(0), length))];
        FillGadgetRect(this, cx, y, cx, y + fh - 1, ink);
    }
}

void TrScaleUserArea::DrawScale(const GadgetPalette& p, bool editable) {
    const Int32 w = GetWidth();
    // The same width floor as in Mapping, so the track starts at x = 10 and covers the span on
    // which ratios are placed.
    const Int32 x2 = std::max(w, Int32(21)) - 11;
    FillGadgetRect(this, 10, 32, x2, 49, p.Mix(0.93, 0.07));
    FillGadgetRect(this, 10, 41, x2, 41, p.Mix(0.68, 0.32));
    // With differing values there is no common axis, band or ratio to show, so the bare track is
    // all that is drawn.
    if (several) return;

    const Vector marker = editable ? Vector(1.0, 1.0, 1.0) : p.Mix(0.45, 0.55);
    const Int32 used = UsedBands(value);
    const auto span_x = [&](const TrScaleBand& band, Int32& xl, Int32& xh) {
        double a = 0.0, b = 0.0;
        if (!BandSpan(band, a, b)) return false;
        // Sorting the ends here lets a band whose low lies above its high draw like any other.
        xl = RatioToX(std::min(a, b));
        xh = RatioToX(std::max(a, b));
        return true;
    };
    for (Int32 i = 0; i < used; ++i) {
        const TrScaleBand& band = value.bands[i];
        Int32 xl = 0, xh = 0;
        if (!span_x(band, xl, xh)) continue;
        Vector colour = value.band_count >= 2 ? Vector(band.red, band.green, band.blue) : kSingleBandColour;
        if (!editable) colour = Greyed(colour);
        // The right end is left out, so a band ending at pixel 70 and one starting there do not
        // overlap. A band narrower than 2 pixels, such as a fixed lens, is drawn 2 pixels wide to
        // stay visible.
        if (xh - xl >= 2) {
            FillGadgetRect(this, xl, 35, xh - 1, 45, colour);
        } else {
            FillGadgetRect(this, xl - 1, 35, xl, 45, colour);
        }
    }
    // The frame has its own pass after all the bands, so no neighbouring band paints over it. The
    // first flagged band decides, and later flags are ignored even when that band has no valid
    // span.
    if (value.band_count >= 2) {
        for (Int32 i = 0; i < used; ++i) {
            if (value.bands[i].flag == 0) continue;
            Int32 xl = 0, xh = 0;
            if (span_x(value.bands[i], xl, xh)) {
                if (xh - xl > 5) {
                    DrawGadgetFrame(this, xl - 1, 31, xh - xl + 2, 20, marker);
                } else {
                    // A narrow band gets a frame of fixed width around its middle: ends at 60 and
                    // 64 give a frame 8 wide starting at 58.
                    DrawGadgetFrame(this, (xl + xh) / 2 - 4, 31, 8, 20, marker);
                }
            }
            break;
        }
    }
    // The marker is drawn over bands and frame. A ratio beyond the axis shows at the nearest end,
    // because RatioToX clamps it.
    const Int32 xv = RatioToX(value.throw_ratio);
    FillGadgetRect(this, xv - 1, 26, xv, 51, marker);
    FillGadgetRect(this, xv - 4, 25, xv + 3, 26, marker);
    DrawGraduation(p);
}

void TrScaleUserArea::DrawGraduation(const GadgetPalette& p) {
    const Int32 w = GetWidth();
    const common_ketra::AxisTicks graduation =
        common_ketra::TrScaleGraduation(value.axis_min, value.axis_max);
    const std::vector<double>& ticks = graduation.ticks;
    // A tick not above 1.0001 times the one before it is left out; the ends are the first and the last
    // tick that remain, and both are always labelled.
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (i == 0 || ticks[i] > 1.0001 * ticks[i - 1]) drawn.push_back(i);
    }
    DrawSetFont(FONT_CAPTION);
    // The width of the last label is needed before the loop reaches it, so that inner labels can
    // leave room for it at the right edge.
    const Int32 last_width = TextWidth(this, TrScaleTickLabel(graduation, value.axis_max, true).Utf8());
    Int32 prev_right = -10000;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const double v = ticks[drawn[k]];
        const bool end = k == 0 || k + 1 == drawn.size();
        const Int32 xt = RatioToX(v);
        FillGadgetRect(this, xt, 51, xt, 54, p.Mix(0.40, 0.60));
        const std::string text = TrScaleTickLabel(graduation, v, end).Utf8();
        const Int32 width = TextWidth(this, text);
        // The label is centred on its tick and then pulled inside the area: at width 220 a label
        // 24 wide for the tick at 210 would start at 198 and is moved to 196. The left limit is
        // applied last and wins when the label is wider than the area.
        const Int32 lx = std::max(std::min(xt - width / 2, w - width), Int32(0));
        // An inner label needs more than 4 pixels of space to the label before it and to the last
        // one. When it has no room only the text is dropped; its tick mark is already drawn.
        if (!end && !(lx > prev_right + 4 && lx + width + 4 < w - last_width)) continue;
        DrawTextAdvance(this, lx, 55, text, IsPowerOfTen(v) ? p.Mix(0.05, 0.95) : p.Mix(0.62, 0.38),
                        p.Background());
        prev_right = lx + width;
    }
}

// Keys are taken only while the field is being edited, so otherwise they are reported as unused
// and stay available to the host. A read-only scale takes no press.
bool TrScaleUserArea::InputEvent(const BaseContainer& msg) {
    if (!gui) return false;
    const GadgetEvent event = ReadGadgetEvent(this, msg);
    if (event.keyboard) return edit.active && KeyInput(event.key, event.qualifiers, event.typed);
    if (!event.left_press || value.editable == 0) return false;
    return MouseInput(event.x, event.y, event.double_click, event.qualifiers);
}

// The selection is left out because the next character replaces it: with the point of "1.5"
// selected a new separator is accepted, with a bare caret it is not.
bool TrScaleUserArea::SeparatorAllowed() const {
    const std::size_t lo = static_cast<std::size_t>(
        std::clamp(std::min(edit.caret, edit.anchor), Int32(0), static_cast<Int32>(edit.text.size())));
    const std::size_t hi = static_cast<std::size_t>(
        std::clamp(std::max(edit.caret, edit.anchor), Int32(0), static_cast<Int32>(edit.text.size())));
    const std::string outside = edit.text.substr(0, lo) + edit.text.substr(hi);
    return outside.find_first_of(".,") == std::string::npos;
}

// While the edit is open every key is reported as used, even one that changes nothing, so typing
// does not set off shortcuts elsewhere.
bool TrScaleUserArea::KeyInput(Int32 key, Int32 qualifiers, const std::string& typed) {
    if (key == kKeyEscape) {
        CancelEdit();
        return true;
    }
    if (key == kKeyEnter) {
        CommitEdit();
        return true;
    }
    const bool ctrl = (qualifiers & kQualifierCtrl) != 0;
    const Int32 lo = std::min(edit.caret, edit.anchor), hi = std::max(edit.caret, edit.anchor);
    if (ctrl && (key == 'C' || key == 'c' || key == 'X' || key == 'x')) {
        if (lo != hi) {
            CopyStringToClipboard(String(edit.text.substr(static_cast<std::size_t>(lo), hi - lo)));
            if (key == 'X' || key == 'x') edit.InsertText(std::string());
        }
    } else if (ctrl && (key == 'V' || key == 'v')) {
        String clip;
        if (GetStringFromClipboard(clip)) {
            std::string kept;
            // The permission is asked once and then tracked locally, because the text does not
            // change until the loop is over. Pasting "TR 1.85 m" inserts "1.85"; a second
            // separator is skipped.
            bool separator = SeparatorAllowed();
            for (const char c : clip.Utf8()) {
                if (kept.size() >= kPasteLimit) break;
                if (IsDigit(c)) {
                    kept += c;
                } else if (IsSeparator(c) && separator) {
                    kept += c;
                    separator = false;
                }
            }
            if (!kept.empty()) edit.InsertText(kept);
        }
    } else {
        std::string passed;
        // Only a digit or an allowed separator goes on as text. Other keys still reach HandleKey,
        // with empty text, so that it can act on the key code.
        if (!typed.empty() && (IsDigit(typed[0]) || (IsSeparator(typed[0]) && SeparatorAllowed()))) {
            passed = typed.substr(0, 1);
        }
        edit.HandleKey(key, qualifiers, passed);
    }
    // Each key restarts the blinking with the caret shown, so it does not vanish while one types.
    caretVisible = true;
    blinkCount = 0;
    Redraw();
    return true;
}

bool TrScaleUserArea::MouseInput(Int32 x, Int32 y, bool double_click, Int32 qualifiers) {
    const Int32 w = GetWidth();
    if (x >= w - 86 && x < w - 10 && y >= 2 && y <= 21) {
        if (!edit.active) BeginEdit();
        if (double_click) {
            edit.anchor = 0;
            edit.caret = static_cast<Int32>(edit.text.size());
            Redraw();
        } else {
            PlaceCaret(x, (qualifiers & kQualifierShift) != 0);
        }
        return true;
    }
    // A press outside the field commits the open edit first, so the typed ratio is applied before
    // a drag on the band sets another.
    if (edit.active) CommitEdit();
    if (several || y < kBandTop || y > kBandBottom) return false;
    if (double_click) {
        BeginEdit();
        return true;
    }
    // The press itself already sets a ratio, and further drag steps are sent only when the pointer
    // reaches a new column. The last call repeats the final ratio with in_drag false, which tells
    // the host that the drag has ended, even when the mouse never moved.
    Int32 last_x = x;
    gui->SetValue(XToRatio(x), true);
    FollowLeftButton(this, [&](Int32 px, Int32) {
        if (px == last_x) return false;
        last_x = px;
        gui->SetValue(XToRatio(px), true);
        return true;
    });
    gui->SetValue(XToRatio(last_x), false);
    return true;
}

void TrScaleUserArea::PlaceCaret(Int32 x, bool extend) {
    // Just after BeginEdit nothing has been measured yet, so the click is stored and the redraw
    // places the caret.
    if (caretX.empty()) {
        pendingClickX = x;
        Redraw();
        return;
    }
    const Int32 length = static_cast<Int32>(edit.text.size());
    edit.caret = std::clamp(NearestCaretIndex(caretX, x, 0), Int32(0), length);
    // With Shift the anchor stays and the selection runs from it to the click. The drag that
    // follows moves the caret alone, which extends the selection in the same way.
    if (!extend) edit.anchor = edit.caret;
    caretVisible = true;
    Redraw();
    FollowLeftButton(this, [&](Int32 px, Int32) {
        const Int32 next = std::clamp(NearestCaretIndex(caretX, px, 0), Int32(0), length);
        if (next == edit.caret) return false;
        edit.caret = next;
        Redraw();
        return true;
    });
}

// The whole text starts out selected, so the first digit typed replaces it; with differing values
// the field starts empty. The start text is kept so that CommitEdit can tell whether anything was
// changed.
void TrScaleUserArea::BeginEdit() {
    const std::string text = several ? std::string() : common_ketra::FormatFixed(value.throw_ratio, 3);
    edit.active = true;
    edit.text = text;
    edit.anchor = 0;
    edit.caret = static_cast<Int32>(text.size());
    editStartText = text;
    caretX.clear();
    pendingClickX = -1;
    caretVisible = true;
    hadFocus = false;
    blinkCount = 0;
    if (GetDialog()) GetDialog()->Activate(gadget_id);
    Redraw();
}

void TrScaleUserArea::CommitEdit() {
    // Unchanged text sends nothing, so opening and closing the field does not replace the ratio by
    // its shortened text.
    if (edit.active && edit.text != editStartText) {
        std::string text = edit.text;
        std::replace(text.begin(), text.end(), ',', '.');
        if (std::any_of(text.begin(), text.end(), IsDigit) && gui) {
            const char* end = nullptr;
            double ratio = common_ketra::ParseDouble(text.c_str(), &end);
            // Zero is dropped like text without a digit, and the old ratio stays. On an axis from
            // 1.2 to 2.4 a typed 3 becomes 2.4; with differing values the axis limits are not
            // applied.
            if (ratio > 0.0) {
                if (!several) ratio = std::min(std::max(ratio, value.axis_min), value.axis_max);
                gui->SetValue(ratio, false);
            }
        }
    }
    EndEdit();
}

// Typing changes only the edit text, so there is no ratio to restore.
void TrScaleUserArea::CancelEdit() {
    EndEdit();
}

// Clearing the positions and the waiting click keeps the next edit from placing its caret by the
// measurements of this one.
void TrScaleUserArea::EndEdit() {
    edit.active = false;
    edit.text.clear();
    edit.caret = edit.anchor = 0;
    hadFocus = false;
    editStartText.clear();
    caretX.clear();
    pendingClickX = -1;
    Redraw();
}

void TrScaleUserArea::Timer(const BaseContainer& msg) {
    if (edit.active) TickOpenEdit([this] { CommitEdit(); });
}

Int32 TrScaleUserArea::Message(const BaseContainer& msg, BaseContainer& result) {
    // The arrows appear just where a press would start a drag, using the same rows as MouseInput.
    // Other requests go on to the base class.
    if (IsCursorRequest(msg) && !several && value.editable != 0 && !edit.active) {
        Int32 x = msg.GetInt32(BFM_CURSORINFO_X), y = msg.GetInt32(BFM_CURSORINFO_Y);
        Global2Local(&x, &y);
        if (x >= 0 && x < GetWidth() && y >= kBandTop && y <= kBandBottom)
            return AnswerHorizontalArrowsCursor(result);
    }
    return GeUserArea::Message(msg, result);
}

}  // namespace cinema
