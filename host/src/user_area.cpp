#include "host/user_area.h"

#include <algorithm>
#include <cmath>

#include "host/custom_gui.h"

namespace cinema {

namespace {

Int32 Channel(Float v) {
    return static_cast<Int32>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

GeUserArea::GeUserArea() : canvas_(std::make_unique<GeClipMap>()) {}
GeUserArea::~GeUserArea() = default;

bool GeUserArea::SetSize(Int32 width, Int32 height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapEdge || height > kMaxBitmapEdge) return false;
    width_ = width;
    height_ = height;
    Sized(width, height);
    return true;
}

bool GeUserArea::RedrawArea() {
    if (width_ <= 0 || height_ <= 0) {
        Int32 w = 0, h = 0;
        if (!GetMinSize(w, h) || !SetSize(w, h)) return false;
    }
    if (canvas_->Init(width_, height_) != ImageResult::Ok) return false;
    canvas_->BeginDraw();
    DrawMsg(0, 0, width_ - 1, height_ - 1, BaseContainer());
    canvas_->EndDraw();
    return true;
}

bool GeUserArea::SendParentMessage(const BaseContainer& msg) {
    if (!dialog_) return false;
    dialog_->Deliver(msg);
    return true;
}

void GeUserArea::Redraw() {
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

void GeUserArea::FillRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    UsePen(pen_);
    canvas_->FillRect(x1, y1, x2, y2);
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    UsePen(pen_);
    canvas_->Line(x1, y1, x2, y2);
}

void GeUserArea::SetTextColours(const Vector& text, const Vector& background) {
    text_colour_ = text;
    text_background_ = background;
}

void GeUserArea::DrawText(const String& text, Int32 x, Int32 y, Int32 flags) {
    const Int32 w = MeasureTextWidth(text);
    if (w > 0) {
        UsePen(text_background_);
        canvas_->FillRect(x, y, x + w - 1, y + FontHeight() - 1);
    }
    UsePen(text_colour_);
    canvas_->TextAt(x, y, text);
}

void GeUserArea::DrawBitmap(const BaseBitmap& bitmap, Int32 x, Int32 y, Int32 width, Int32 height) {
    canvas_->Blit(bitmap, x, y, width, height);
}

Int32 GeUserArea::MeasureTextWidth(const String& text) const {
    return canvas_->TextWidth(text);
}

Int32 GeUserArea::FontHeight() const {
    return canvas_->TextHeight();
}

}  // namespace cinema
