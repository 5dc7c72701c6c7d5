/*
 * Gives a dialog area its drawing surface, text records, timer, mouse drag and keyboard focus.
 * RedrawArea prepares the canvas and calls DrawMsg, whose drawing calls paint into that canvas and
 * also log each text with its font, box and whether a later fill hid it. The records and the
 * clipping region last for one pass and are reset at the start of the next. Font sizes pass
 * through the interface scale, which is looked up again whenever the font is applied.
 */
#include "host/user_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "host/custom_gui.h"
#include "host/dialog.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/jobs.h"

namespace cinema {

// The link between an area and its pending tick: a fired tick reaches the area only while the link lives.
struct UserAreaTimer {
    GeUserArea* area = nullptr;
    // In milliseconds; ArmTimer converts it to seconds.
    Int32 period = 0;
    maxon::TimerRef pending;
};

namespace {

Int32 Channel(Float v) {
    return static_cast<Int32>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

std::map<Int32, Float>& FontHeightOverrides() {
    static std::map<Int32, Float> overrides;
    return overrides;
}

constexpr Float kMaxInterfaceScale = 4.0;
Float g_scale_for_test = 0.0;

// HALYX_INTERFACE_SCALE, read once.
Float EnvironmentScale() {
    // The static initialiser runs on the first call only, so a bad value is reported once and
    // later changes to the variable have no effect.
    static const Float scale = [] {
        const char* text = std::getenv("HALYX_INTERFACE_SCALE");
        if (!text || !*text) return 1.0;
        Float value = 0.0;
        if (ReadPlainNumber(text, value) && value >= 1.0 && value <= kMaxInterfaceScale) return value;
        std::fprintf(stderr,
                     "HALYX_INTERFACE_SCALE: \"%.64s\" is not a scale from 1 to 4; the interface is drawn at "
                     "scale 1\n",
                     text);
        return 1.0;
    }();
    return scale;
}

// The text size of the font; 0 for an identifier the host has no font for.
Float FontPixelHeight(Int32 font_id) {
    // An override is returned as it stands, without the interface scale; the standard sizes below
    // are multiplied by it.
    const auto set = FontHeightOverrides().find(font_id);
    if (set != FontHeightOverrides().end()) return set->second;
    Float standard = 0.0;
    switch (font_id) {
        case FONT_DEFAULT:
            standard = kDefaultFontPixelHeight;
            break;
        case FONT_STANDARD:
        case FONT_BOLD:
            standard = 12.0;
            break;
        case FONT_LABEL:
            standard = 11.0;
            break;
        case FONT_STRONG:
            standard = 14.0;
            break;
        case FONT_CAPTION:
            standard = 10.0;
            break;
        default:
            return 0.0;
    }
    return standard * InterfaceScale();
}

// Fonts 2 and 5 are the bold ones.
bool FontIsBold(Int32 font_id) {
    return font_id == FONT_BOLD || font_id == FONT_STRONG;
}

GeUserArea* g_focus = nullptr;

// Each tick is a one-shot timer that arms the next. The callback holds a weak pointer, so a
// pending tick does not keep the link of a stopped timer alive.
void ArmTimer(const std::shared_ptr<UserAreaTimer>& link) {
    const std::weak_ptr<UserAreaTimer> weak = link;
    link->pending = maxon::AddOneShotTimer(link->period / 1000.0, 0.0, [weak] {
        const std::shared_ptr<UserAreaTimer> live = weak.lock();
        if (!live || !live->area) return;
        // The next tick is armed before the handler runs, so the handler may call SetTimer to stop
        // or change the period, or even destroy the area: the link just armed is then cut, and
        // nothing here touches the area afterwards.
        ArmTimer(live);
        live->area->Timer(BaseContainer());
    });
}

}  // namespace

Float InterfaceScale() {
    return g_scale_for_test > 0.0 ? g_scale_for_test : EnvironmentScale();
}

Int32 InterfaceLength(Int32 pixels) {
    // Zero and negative lengths pass through unscaled, while a positive length never shrinks to
    // nothing. At scale 1.5 a length of 3 gives 4.5 and is rounded to 5.
    if (pixels <= 0) return pixels;
    return std::max<Int32>(1, static_cast<Int32>(std::lround(pixels * InterfaceScale())));
}

Float InterfaceFontHeight(Int32 font_id) {
    const Float height = FontPixelHeight(font_id);
    return height > 0.0 ? height : FontPixelHeight(FONT_DEFAULT);
}

void SetInterfaceScaleForTest(Float scale) {
    // Zero or less returns control to the environment's scale. Unlike that one, a test scale may
    // lie below 1; only the upper limit is applied.
    g_scale_for_test = scale > 0.0 ? std::min(scale, kMaxInterfaceScale) : 0.0;
}

void SetFontPixelHeightForTest(Int32 font_id, Float pixels) {
    if (pixels > 0.0) {
        FontHeightOverrides()[font_id] = pixels;
    } else {
        FontHeightOverrides().erase(font_id);
    }
}

void ResetFontPixelHeightsForTest() {
    FontHeightOverrides().clear();
}

GeUserArea::GeUserArea() : canvas_(std::make_unique<GeClipMap>()) {
    // The area records its texts itself, with their fonts and boxes.
    canvas_->RecordTexts(false);
    ApplyFont();
}

// The current font at the interface's size now (the scale may have changed since it was set).
void GeUserArea::ApplyFont() const {
    canvas_->SetFontSize(FontPixelHeight(font_), FontIsBold(font_));
}

// Clears the two outside pointers to this area, the shared focus and the timer link, so that
// neither a focus query nor a pending tick reaches a destroyed object.
GeUserArea::~GeUserArea() {
    if (g_focus == this) g_focus = nullptr;
    if (timer_) timer_->area = nullptr;
}

bool GeUserArea::SetSize(Int32 width, Int32 height) {
    // A refused size leaves the previous one in place. On success the members are set before Sized
    // is called, so a handler sees the new values.
    if (width <= 0 || height <= 0 || width > kMaxBitmapEdge || height > kMaxBitmapEdge) return false;
    width_ = width;
    height_ = height;
    Sized(width, height);
    return true;
}

// An area that has no size yet takes its minimum size first. The result is false when no size can
// be had, the canvas cannot be set up, or a pass is already running.
bool GeUserArea::RedrawArea() {
    if (width_ <= 0 || height_ <= 0) {
        Int32 w = 0, h = 0;
        if (!GetMinSize(w, h) || !SetSize(w, h)) return false;
    }
    // The drawing_ test comes first, so a Redraw issued from inside DrawMsg returns without
    // reinitialising the canvas that is being painted.
    if (drawing_ || canvas_->Init(width_, height_) != ImageResult::Ok) return false;
    ApplyFont();
    off_screen_ = false;
    drawn_texts_.clear();
    boxed_ = false;
    drawing_ = true;
    canvas_->BeginDraw();
    // The bounds are inclusive: an area 200 wide is passed as 0 to 199.
    DrawMsg(0, 0, width_ - 1, height_ - 1, BaseContainer());
    canvas_->EndDraw();
    drawing_ = false;
    return true;
}

bool GeUserArea::SendParentMessage(const BaseContainer& msg) {
    if (!dialog_) return false;
    dialog_->Deliver(msg);
    return true;
}

void GeUserArea::Redraw() {
    // Requests are counted even when the area has no size and nothing is drawn.
    ++redraw_requests_;
    if (width_ > 0 && height_ > 0) RedrawArea();
}

const BaseBitmap& GeUserArea::GetBitmap() const {
    return canvas_->GetBitmap();
}

void GeUserArea::UsePen(const Vector& colour) {
    canvas_->SetColor(Channel(colour.x), Channel(colour.y), Channel(colour.z));
}

void GeUserArea::SetPen(const Vector& colour) {
    pen_ = colour;
}

// The corners are inclusive and may come in either order. After painting, the fill is compared
// with the texts recorded so far, so those it hides can be told from the visible ones.
void GeUserArea::FillRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    UsePen(pen_);
    canvas_->FillRect(x1, y1, x2, y2);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // What the clipping region keeps of the fill hides the texts it covers whole.
    if (boxed_) {
        x1 = std::max<Int64>(x1, box_x_);
        y1 = std::max<Int64>(y1, box_y_);
        // The last pixel is inside the box: one at 10 with width 20 ends at 29. The sum is taken
        // in 64 bits because the region is stored unclamped.
        x2 = static_cast<Int32>(std::min<Int64>(x2, Int64(box_x_) + box_width_ - 1));
        y2 = static_cast<Int32>(std::min<Int64>(y2, Int64(box_y_) + box_height_ - 1));
    }
    // As far as the area shows the text.
    for (DrawnText& t : drawn_texts_) {
        if (t.covered || t.width <= 0) continue;
        const Int64 right = std::min<Int64>(Int64(t.x) + t.width - 1, width_ - 1);
        const Int64 bottom = std::min<Int64>(Int64(t.y) + t.height - 1, height_ - 1);
        // Only the visible part of a text has to be covered, and by this single fill. A text at x
        // = -5 with width 30 ends at 24, so a fill from 0 to 24 hides it horizontally; two fills
        // of half each would not mark it.
        if (x1 <= std::max(t.x, 0) && y1 <= std::max(t.y, 0) && right <= x2 && bottom <= y2) t.covered = true;
    }
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    UsePen(pen_);
    canvas_->Line(x1, y1, x2, y2);
}

void GeUserArea::SetTextColours(const Vector& text, const Vector& background) {
    text_colour_ = text;
    text_background_ = background;
    text_transparent_ = false;
}

// An identifier without an interface colour still gives an opaque background, using the default
// vector; only kColourTransparent turns the background off.
void GeUserArea::SetTextColours(const Vector& text, Int32 background_colour_id) {
    text_colour_ = text;
    text_transparent_ = background_colour_id == kColourTransparent;
    Int32 r = 0, g = 0, b = 0;
    if (!text_transparent_ && GetInterfaceColour(background_colour_id, r, g, b)) {
        text_background_ = Vector(r, g, b) * (1.0 / 255.0);
    } else {
        text_background_ = Vector();
    }
}

void GeUserArea::DrawSetFont(Int32 font_id) {
    // A font counts as known when it has a positive height, so a test override also makes an
    // otherwise unknown identifier usable.
    font_ = FontPixelHeight(font_id) > 0.0 ? font_id : FONT_DEFAULT;
    ApplyFont();
}

bool GeUserArea::OffScreenOn() {
    off_screen_ = true;
    return true;
}

// Fills the text's cell with the background colour and then draws the glyphs over it. Both colours
// go straight to the canvas, so the pen chosen with SetPen is still in force for the next shape.
void GeUserArea::DrawText(const String& text, Int32 x, Int32 y, Int32 flags) {
    const Int32 w = MeasureTextWidth(text);
    if (w > 0 && !text_transparent_) {
        UsePen(text_background_);
        canvas_->FillRect(x, y, x + w - 1, y + FontHeight() - 1);
    }
    UsePen(text_colour_);
    canvas_->TextAt(x, y, text);
    // Text drawn outside a RedrawArea pass is painted but not recorded.
    if (!drawing_) return;
    DrawnText drawn{text, x, y, font_, text_colour_, text_background_, text_transparent_, w, FontHeight()};
    // Without a clipping region the text's box is the whole area.
    drawn.box_x = boxed_ ? box_x_ : 0;
    drawn.box_y = boxed_ ? box_y_ : 0;
    drawn.box_width = boxed_ ? box_width_ : width_;
    drawn.box_height = boxed_ ? box_height_ : height_;
    drawn_texts_.push_back(std::move(drawn));
}

// When the bitmap is the surface of a clip map, the texts drawn in that map are copied into this
// area's records, moved and scaled like the pixels. Covered texts are left out, and so is
// everything when no pass is running.
void GeUserArea::DrawBitmap(const BaseBitmap& bitmap, Int32 x, Int32 y, Int32 width, Int32 height) {
    canvas_->Blit(bitmap, x, y, width, height);
    const GeClipMap* map = drawing_ ? GeClipMap::OfSurface(&bitmap) : nullptr;
    if (!map || bitmap.GetBw() <= 0 || bitmap.GetBh() <= 0 || width <= 0 || height <= 0) return;
    const Int32 bw = bitmap.GetBw(), bh = bitmap.GetBh();
    const Float sx = Float(width) / bw, sy = Float(height) / bh;
    const auto at = [](Int32 origin, Int32 v, Float s) {
        // Clamping comes before the cast, since converting a Float outside the Int32 range is
        // undefined.
        return static_cast<Int32>(
            std::clamp<Float>(std::floor(origin + v * s), -kMaxBitmapEdge, 2.0 * kMaxBitmapEdge));
    };
    // The area's box for the bitmap: its clipping region, else the area.
    const Int64 ax1 = boxed_ ? box_x_ : 0, ay1 = boxed_ ? box_y_ : 0;
    // These right and bottom edges are exclusive, unlike the inclusive ones of the map's texts and
    // clips.
    const Int64 ax2 = boxed_ ? ax1 + box_width_ : width_, ay2 = boxed_ ? ay1 + box_height_ : height_;
    const auto edge = [](Int64 v) {
        return static_cast<Int32>(std::clamp<Int64>(v, -kMaxBitmapEdge, 2 * Int64(kMaxBitmapEdge)));
    };
    for (const ClipMapText& t : map->DrawnTexts()) {
        if (t.covered) continue;
        // The map drew these glyphs, so the area's current font does not apply and -1 is stored in
        // its place.
        DrawnText drawn{t.text, at(x, t.x1, sx), at(y, t.y1, sy), -1, text_colour_, text_background_, true};
        // Both edges are mapped and then subtracted. With origin 10 and scale 0.5, a text from 40
        // to 59 starts at 30 and ends before 40, giving width 10.
        drawn.width = at(x, t.x2 + 1, sx) - drawn.x;
        drawn.height = at(y, t.y2 + 1, sy) - drawn.y;
        // The map's clip is the text's box; where it reaches the map's edge it is open, and the area's box
        // (a document that scrolls past the area, say) bounds it there.
        const Int32 x1 = t.clip_x1 <= 0 ? edge(ax1) : at(x, t.clip_x1, sx);
        const Int32 y1 = t.clip_y1 <= 0 ? edge(ay1) : at(y, t.clip_y1, sy);
        const Int32 x2 = t.clip_x2 >= bw - 1 ? edge(ax2) : at(x, t.clip_x2 + 1, sx);
        const Int32 y2 = t.clip_y2 >= bh - 1 ? edge(ay2) : at(y, t.clip_y2 + 1, sy);
        drawn.box_x = x1;
        drawn.box_y = y1;
        drawn.box_width = std::max(x2 - x1, 0);
        drawn.box_height = std::max(y2 - y1, 0);
        drawn_texts_.push_back(std::move(drawn));
    }
}

// The region is kept as given for the text records, while the canvas receives inclusive edges
// clamped to a bounded range. An empty region sets an inverted clip that contains no pixel.
void GeUserArea::SetClippingRegion(Int32 x, Int32 y, Int32 width, Int32 height) {
    boxed_ = true;
    box_x_ = x;
    box_y_ = y;
    box_width_ = std::max(width, 0);
    box_height_ = std::max(height, 0);
    if (width <= 0 || height <= 0) {
        canvas_->SetDrawClip(0, 0, -1, -1);
        return;
    }
    const auto edge = [](Int64 v) {
        return static_cast<Int32>(std::clamp<Int64>(v, -kMaxBitmapEdge, 2 * Int64(kMaxBitmapEdge)));
    };
    canvas_->SetDrawClip(edge(x), edge(y), edge(Int64(x) + width - 1), edge(Int64(y) + height - 1));
}

void GeUserArea::ClearClippingRegion() {
    boxed_ = false;
    canvas_->SetDrawClip(0, 0, width_ - 1, height_ - 1);
}

Int32 GeUserArea::MeasureTextWidth(const String& text) const {
    ApplyFont();
    return canvas_->TextWidth(text);
}

Int32 GeUserArea::FontHeight() const {
    ApplyFont();
    return canvas_->TextHeight();
}

bool GeUserArea::GetColorRGB(Int32 colour_id, Int32& r, Int32& g, Int32& b) const {
    return GetInterfaceColour(colour_id, r, g, b);
}

// Cutting the old link first makes a tick still pending from an earlier call do nothing. Zero or a
// negative period just stops the timer.
void GeUserArea::SetTimer(Int32 milliseconds) {
    if (timer_) timer_->area = nullptr;
    timer_.reset();
    if (milliseconds <= 0) return;
    timer_ = std::make_shared<UserAreaTimer>();
    timer_->area = this;
    timer_->period = milliseconds;
    ArmTimer(timer_);
}

bool GeUserArea::GetInputState(Int32 device, Int32 channel, BaseContainer& result) const {
    // The qualifier selects the free function; without it the member would call itself.
    return cinema::GetInputState(device, channel, result);
}

void GeUserArea::Global2Local(Int32* x, Int32* y) const {
    if (x) *x -= screen_x_;
    if (y) *y -= screen_y_;
}

namespace {

// Points exactly on the outline count as inside. Both radii must be non-zero, which the callers'
// checks ensure.
bool InEllipse(Float x, Float y, Float cx, Float cy, Float rx, Float ry) {
    const Float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace

void GeUserArea::FillEllipseAt(Float cx, Float cy, Float rx, Float ry) {
    // Written as negated comparisons so that a NaN radius is refused too.
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    UsePen(pen_);
    const Int32 y1 = static_cast<Int32>(std::ceil(cy - ry)), y2 = static_cast<Int32>(std::floor(cy + ry));
    for (Int32 y = std::max(y1, 0); y <= std::min(y2, height_ - 1); ++y) {
        const Float dy = (y - cy) / ry;
        // Half the width of the ellipse on this row. With both radii 5 and a row 3 from the centre
        // it is 4, so a centre at 10 fills 6 to 14. The max stops rounding from giving the root a
        // negative argument.
        const Float half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        // The small margin keeps a pixel that lies exactly on the outline when rounding puts the
        // edge just short of it.
        const Int32 x1 = static_cast<Int32>(std::ceil(cx - half - 1e-9));
        const Int32 x2 = static_cast<Int32>(std::floor(cx + half + 1e-9));
        if (x1 <= x2) canvas_->FillRect(x1, y, x2, y);
    }
}

void GeUserArea::StrokeEllipseAt(Float cx, Float cy, Float rx, Float ry) {
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    UsePen(pen_);
    const Int32 x1 = static_cast<Int32>(std::ceil(cx - rx)), x2 = static_cast<Int32>(std::floor(cx + rx));
    const Int32 y1 = static_cast<Int32>(std::ceil(cy - ry)), y2 = static_cast<Int32>(std::floor(cy + ry));
    for (Int32 y = std::max(y1, 0); y <= std::min(y2, height_ - 1); ++y) {
        for (Int32 x = std::max(x1, 0); x <= std::min(x2, width_ - 1); ++x) {
            if (!InEllipse(x, y, cx, cy, rx, ry)) continue;
            // An inside pixel belongs to the outline when one of its four neighbours is outside.
            // Neighbours are tested against the ellipse and not the area, so a shape cut off by
            // the area's edge gets no line along that edge.
            if (!InEllipse(x - 1, y, cx, cy, rx, ry) || !InEllipse(x + 1, y, cx, cy, rx, ry) ||
                !InEllipse(x, y - 1, cx, cy, rx, ry) || !InEllipse(x, y + 1, cx, cy, rx, ry)) {
                canvas_->FillRect(x, y, x, y);
            }
        }
    }
}

void GeUserArea::Local2Global(Int32* x, Int32* y) const {
    if (x) *x += screen_x_;
    if (y) *y += screen_y_;
}

void GeUserArea::MouseDragStart(Int32 button, Float x, Float y, Int32) {
    drag_button_ = button;
    drag_escaped_ = false;
    drag_x_ = x;
    drag_y_ = y;
}

// Polls the input once per call and reports the movement since the previous call. Each result
// other than CONTINUE clears the button, so further calls return FINISHED until MouseDragStart is
// called again.
MOUSEDRAGRESULT GeUserArea::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
    if (dx) *dx = 0.0;
    if (dy) *dy = 0.0;
    BaseContainer state, escape;
    if (drag_button_ == 0 || !GetInputState(BFM_INPUT_MOUSE, drag_button_, state)) {
        drag_button_ = 0;
        return MOUSEDRAGRESULT::FINISHED;
    }
    // Escape is tested before the button's release, so a drag that sees both at once counts as
    // escaped. The flag keeps that outcome for MouseDragEnd.
    if (GetInputState(BFM_INPUT_KEYBOARD, KEY_ESC, escape) && escape.GetInt32(BFM_INPUT_VALUE) != 0) {
        drag_button_ = 0;
        drag_escaped_ = true;
        return MOUSEDRAGRESULT::ESCAPE;
    }
    if (state.GetInt32(BFM_INPUT_VALUE) == 0) {
        drag_button_ = 0;
        return MOUSEDRAGRESULT::FINISHED;
    }
    Int32 x = state.GetInt32(BFM_INPUT_X);
    Int32 y = state.GetInt32(BFM_INPUT_Y);
    // The position arrives in screen coordinates, whereas the drag's last point is local. A drag
    // begun at 10 that is seen at 14 and then 15 reports 4 and then 1.
    Global2Local(&x, &y);
    if (dx) *dx = x - drag_x_;
    if (dy) *dy = y - drag_y_;
    drag_x_ = x;
    drag_y_ = y;
    if (channels) channels->SetInt32(BFM_INPUT_QUALIFIER, state.GetInt32(BFM_INPUT_QUALIFIER));
    return MOUSEDRAGRESULT::CONTINUE;
}

MOUSEDRAGRESULT GeUserArea::MouseDragEnd() {
    const bool escaped = drag_escaped_;
    drag_button_ = 0;
    drag_escaped_ = false;
    return escaped ? MOUSEDRAGRESULT::ESCAPE : MOUSEDRAGRESULT::FINISHED;
}

void GeUserArea::SetScreenPosition(Int32 x, Int32 y) {
    screen_x_ = x;
    screen_y_ = y;
}

bool GeUserArea::HasFocus() const {
    return g_focus == this;
}

// One pointer serves all areas, so giving one the focus takes it from the other; null leaves none
// focused.
void GeUserArea::SetKeyboardFocus(GeUserArea* area) {
    g_focus = area;
}

GeUserArea* GeUserArea::KeyboardFocus() {
    return g_focus;
}

}  // namespace cinema
