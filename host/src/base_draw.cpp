/*
 * Records what is drawn in a view as a log of calls, and runs the passes that fill that log.
 * Setters change the current draw state, and each logged call takes a copy of it, so an entry can
 * be read without replaying the ones before. DrawView clears log and state, then lets objects,
 * their handles, the scene hooks and the active tool draw, in that order. Conversions between
 * screen and world build a projection from the view's camera and frame rectangle each time they
 * are asked.
 */
#include "host/base_draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "document_state.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/object.h"
#include "host/plugins.h"
#include "host/tools.h"

namespace cinema {

namespace {

// The dragged object is kept by GUID, not by pointer, so nothing dangles if it is deleted; 0
// stands for no drag.
std::atomic<UInt64> g_handle_drag_object{0};

// %g prints at most six significant digits, so three numbers fit the buffer with room to spare.
std::string Format(const Vector& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

}  // namespace

const char* DrawCallKindName(DrawCallKind kind) {
    switch (kind) {
        case DrawCallKind::SetMatrixMatrix:
            return "SetMatrix_Matrix";
        case DrawCallKind::SetMatrixScreen:
            return "SetMatrix_Screen";
        case DrawCallKind::SetPen:
            return "SetPen";
        case DrawCallKind::SetTransparency:
            return "SetTransparency";
        case DrawCallKind::SetLightList:
            return "SetLightList";
        case DrawCallKind::FlushPolygons:
            return "FlushPolygons";
        case DrawCallKind::LineZOffset:
            return "LineZOffset";
        case DrawCallKind::SetDepth:
            return "SetDepth";
        case DrawCallKind::Line:
            return "DrawLine";
        case DrawCallKind::Line2D:
            return "DrawLine2D";
        case DrawCallKind::Polygon:
            return "DrawPolygon";
        case DrawCallKind::Texture:
            return "DrawTexture";
        case DrawCallKind::HUDText:
            return "DrawHUDText";
    }
    return "?";
}

BaseDraw::BaseDraw() : BaseList2D(kBaseDrawType), editor_camera_(BaseObject::Alloc(kCameraObjectType)) {
    // The allocation may give null; GetViewCamera can then return null too, and GetMg falls back
    // to a default matrix.
    if (editor_camera_) editor_camera_->SetName("Editor Camera");
    GetDataInstance()->SetBool(BASEDRAW_SHOW_OVERLAYS, true);
}

BaseDraw::~BaseDraw() = default;

void BaseDraw::GetFrame(Int32* left, Int32* top, Int32* right, Int32* bottom) const {
    if (left) *left = left_;
    if (top) *top = top_;
    if (right) *right = right_;
    if (bottom) *bottom = bottom_;
}

// Corners are inclusive. A right or bottom edge that lies before its opposite is pulled to it, so
// SetFrame(10, 10, 5, 5) gives a frame one pixel wide and high.
void BaseDraw::SetFrame(Int32 left, Int32 top, Int32 right, Int32 bottom) {
    left_ = left;
    top_ = top;
    right_ = std::max(right, left);
    bottom_ = std::max(bottom, top);
}

// The camera is looked up by GUID on each call. An id that finds nothing, or an object that
// belongs to another document, gives null, and the view then falls back to its editor camera.
BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* document) const {
    if (!document || scene_camera_ == 0) return nullptr;
    BaseObject* camera = FindObjectByGUID(scene_camera_);
    return camera && camera->GetDocument() == document ? camera : nullptr;
}

void BaseDraw::SetSceneCamera(const BaseObject* camera) {
    scene_camera_ = camera ? camera->GetGUID() : 0;
}

const BaseObject* BaseDraw::GetViewCamera() const {
    if (const BaseObject* scene = GetSceneCamera(document_)) return scene;
    return editor_camera_.get();
}

CameraProjectionFrame BaseDraw::GetProjectionFrame() const {
    // Both corners count, hence the added 1: left 0 and right 799 make a width of 800.
    return MakeCameraProjection(GetViewCamera(), left_, top_, right_ - left_ + 1.0, bottom_ - top_ + 1.0);
}

Matrix BaseDraw::GetMg() const {
    const BaseObject* camera = GetViewCamera();
    return camera ? camera->GetMg() : Matrix();
}

CameraProjection BaseDraw::GetProjection() const {
    return GetProjectionFrame().projection;
}

Vector BaseDraw::WS(const Vector& world) const {
    return GetProjectionFrame().WorldToScreen(world);
}

Vector BaseDraw::SW(const Vector& screen) const {
    return GetProjectionFrame().ScreenToWorld(screen);
}

// Tests a square, not a circle: with a range of 5, a point 5 pixels off on both axes still hits.
// The point's depth is ignored.
bool BaseDraw::PointInRange(const Vector& screen, Int32 x, Int32 y, Int32 range) const {
    return std::abs(screen.x - x) <= range && std::abs(screen.y - y) <= range;
}

Float BaseDraw::PixelWorldSize(Float depth) const {
    return GetProjectionFrame().PixelWorldSize(depth);
}

// Copies the state as it stands, so a setter must change state_ before calling this. The reference
// points into the log; fill the entry in before another call is recorded.
DrawCall& BaseDraw::Record(DrawCallKind kind) {
    DrawCall& call = log_.emplace_back();
    call.kind = kind;
    call.state = state_;
    return call;
}

void BaseDraw::SetMatrix_Matrix(BaseObject* object, const Matrix& matrix, Int32 z_offset) {
    state_.screen = false;
    state_.matrix = matrix;
    state_.matrix_object = object ? object->GetGUID() : 0;
    state_.z_offset = z_offset;
    Record(DrawCallKind::SetMatrixMatrix).value = z_offset;
}

void BaseDraw::SetMatrix_Screen(Int32 z_offset) {
    state_.screen = true;
    // Resetting matrix and object keeps an earlier object's placement out of entries recorded in
    // screen space.
    state_.matrix = Matrix();
    state_.matrix_object = 0;
    state_.z_offset = z_offset;
    Record(DrawCallKind::SetMatrixScreen).value = z_offset;
}

void BaseDraw::SetPen(const Vector& colour, Int32 flags) {
    state_.pen = colour;
    Record(DrawCallKind::SetPen).flags = flags;
}

void BaseDraw::SetTransparency(Int32 value) {
    // The state holds the clamped value while the entry keeps the one passed: 300 is logged as 300
    // but drawn state says 255.
    state_.transparency = std::clamp(value, -255, 255);
    Record(DrawCallKind::SetTransparency).value = value;
}

void BaseDraw::SetLightList(Int32 mode) {
    state_.light_list = mode;
    Record(DrawCallKind::SetLightList).value = mode;
}

void BaseDraw::FlushPolygons() {
    Record(DrawCallKind::FlushPolygons);
}

void BaseDraw::LineZOffset(Int32 offset) {
    state_.line_z_offset = offset;
    Record(DrawCallKind::LineZOffset).value = offset;
}

void BaseDraw::SetDepth(bool enabled) {
    state_.depth = enabled;
    Record(DrawCallKind::SetDepth).value = enabled ? 1 : 0;
}

void BaseDraw::DrawLine(const Vector& p1, const Vector& p2, Int32 flags) {
    DrawCall& call = Record(DrawCallKind::Line);
    call.count = 2;
    call.points[0] = p1;
    call.points[1] = p2;
    call.colours[0] = call.colours[1] = state_.pen;
    call.value = flags;
}

void BaseDraw::DrawLine2D(const Vector& p1, const Vector& p2) {
    DrawCall& call = Record(DrawCallKind::Line2D);
    call.count = 2;
    call.points[0] = p1;
    call.points[1] = p2;
    call.colours[0] = call.colours[1] = state_.pen;
}

// Reads four points for a quad and three otherwise; colours, when given, must hold as many.
// Without them each corner takes the pen's colour. Null points leave no entry at all.
void BaseDraw::DrawPolygon(const Vector* points, const Vector* colours, bool quad) {
    if (!points) return;
    DrawCall& call = Record(DrawCallKind::Polygon);
    call.count = quad ? 4 : 3;
    call.value = quad ? 1 : 0;
    for (Int32 i = 0; i < call.count; ++i) {
        call.points[i] = points[i];
        call.colours[i] = colours ? colours[i] : state_.pen;
    }
}

void BaseDraw::DrawTexture(const BaseBitmap* bitmap, const Vector* points, const Vector* colours,
                           const Vector* normals, const Vector* uvs, Int32 count, DRAW_ALPHA alpha,
                           DRAW_TEXTUREFLAGS flags) {
    // Fewer than three points span no area and are not logged. More than four are cut to four, the
    // most an entry is given here.
    if (!points || count < 3) return;
    // Default texture coordinates go round the unit square in the order of the points; a triangle
    // takes the first three.
    static constexpr Vector kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    DrawCall& call = Record(DrawCallKind::Texture);
    call.count = std::min(count, 4);
    call.value = static_cast<Int32>(alpha);
    call.flags = static_cast<Int32>(flags);
    for (Int32 i = 0; i < call.count; ++i) {
        call.points[i] = points[i];
        // The fallback is white, not the pen's colour as for polygons.
        call.colours[i] = colours ? colours[i] : Vector(1.0);
        call.normals[i] = normals ? normals[i] : Vector(0.0, 0.0, 1.0);
        call.uvs[i] = uvs ? uvs[i] : kCorners[i];
    }
    // The entry gets its own copy of the bitmap, so the caller may change or free the original
    // while the log lives. An empty bitmap leaves the entry without a texture.
    if (bitmap && bitmap->GetBw() > 0) call.texture = std::make_shared<const BaseBitmap>(*bitmap);
}

void BaseDraw::DrawHUDText(Int32 x, Int32 y, const String& text) {
    DrawCall& call = Record(DrawCallKind::HUDText);
    call.x = x;
    call.y = y;
    call.text = text;
}

Vector BaseDraw::GetViewColor(Int32 id) const {
    switch (id) {
        case VIEWCOLOR_HANDLES:
            return {0.85, 0.85, 0.2};
        case VIEWCOLOR_ACTIVEHANDLE:
            return {1.0, 0.5, 0.15};
        default:
            return {0.5, 0.5, 0.5};
    }
}

void BaseDraw::ClearDrawLog() {
    log_.clear();
}

// Unlike ClearDrawLog this also resets the state, so a pen or matrix left from the last drawing
// does not leak into the next.
void BaseDraw::BeginDrawing() {
    log_.clear();
    state_ = DrawState();
}

// Gives one text line per entry. Setters print just the value they set, such as "SetDepth 1", and
// transparency appears as it was passed, before clamping.
std::string BaseDraw::DumpDrawLog() const {
    std::ostringstream out;
    for (const DrawCall& c : log_) {
        out << DrawCallKindName(c.kind);
        switch (c.kind) {
            case DrawCallKind::SetMatrixMatrix:
                out << " off " << Format(c.state.matrix.off) << " z " << c.value;
                break;
            case DrawCallKind::SetPen:
                out << ' ' << Format(c.state.pen);
                break;
            case DrawCallKind::SetTransparency:
            case DrawCallKind::SetLightList:
            case DrawCallKind::LineZOffset:
            case DrawCallKind::SetDepth:
            case DrawCallKind::SetMatrixScreen:
                out << ' ' << c.value;
                break;
            case DrawCallKind::HUDText:
                out << " (" << c.x << ", " << c.y << ") \"" << c.text.Utf8() << '"';
                break;
            case DrawCallKind::FlushPolygons:
                break;
            // Lines, polygons and textures print all their points but the colour of the first one
            // alone.
            default:
                for (Int32 i = 0; i < c.count; ++i) out << ' ' << Format(c.points[i]);
                out << " colour " << Format(c.colours[0]);
                break;
        }
        out << '\n';
    }
    return out.str();
}

Matrix BaseDrawHelp::GetMg() const {
    return object_ ? object_->GetMg() : Matrix();
}

bool BaseDrawHelp::IsDraggingHandles() const {
    return IsHandleDragObject(object_);
}

void SetHandleDragObject(const BaseObject* object) {
    g_handle_drag_object.store(object ? object->GetGUID() : 0);
}

bool IsHandleDragObject(const BaseObject* object) {
    // The null test is needed because the stored id is 0 when nothing is dragged; a null object
    // must not count as dragged.
    return object && object->GetGUID() == g_handle_drag_object.load();
}

namespace {

// Calls the object pass or the handles pass for every object the editor shows, in tree order (an object
// with the editor hide bit and what lies below it are left out).
void DrawObjects(BaseDocument* doc, BaseDraw* view, BaseObject* first, bool parent_hidden, DRAWPASS pass) {
    for (BaseObject* op = first; op; op = op->GetNext()) {
        if (op->GetNBit(NBIT_EDITOR_HIDE)) continue;
        const Int32 mode = op->GetEditorMode();
        // An undefined mode inherits from the parent, while a mode that is neither off nor
        // undefined shows the object even below a hidden parent.
        const bool hidden = mode == MODE_OFF || (mode == MODE_UNDEF && parent_hidden);
        if (!hidden) {
            if (auto* data = dynamic_cast<ObjectData*>(op->GetNodeData())) {
                BaseDrawHelp help(doc, view, op);
                data->Draw(op, pass, view, &help);
            }
        }
        // Children are visited even when this object is hidden, since their own mode may show them
        // again.
        DrawObjects(doc, view, op->GetDown(), hidden, pass);
    }
}

}  // namespace

// Lists the document's scene hooks with the highest priority first. The sort is stable, so hooks
// of equal priority keep the registry's order. A plugin is left out when the document has no hook
// for it or the hook's data is not a SceneHookData; a null document gives an empty list.
std::vector<std::pair<BaseSceneHook*, SceneHookData*>> SceneHooksByPriority(BaseDocument* document) {
    std::vector<RegisteredPlugin> plugins;
    for (RegisteredPlugin& p : PluginRegistry::Instance().Plugins()) {
        if (p.kind == PluginKind::SceneHook) plugins.push_back(std::move(p));
    }
    std::stable_sort(
        plugins.begin(), plugins.end(),
        [](const RegisteredPlugin& a, const RegisteredPlugin& b) { return a.priority > b.priority; });
    std::vector<std::pair<BaseSceneHook*, SceneHookData*>> hooks;
    if (!document) return hooks;
    for (const RegisteredPlugin& p : plugins) {
        BaseSceneHook* hook = document->FindSceneHook(p.id);
        if (auto* data = hook ? dynamic_cast<SceneHookData*>(hook->GetNodeData()) : nullptr)
            hooks.emplace_back(hook, data);
    }
    return hooks;
}

void DrawView(BaseDocument* document, BaseDraw* view) {
    if (!document || !view) return;
    view->BeginDrawing();
    ++view->draws_;
    DrawObjects(document, view, document->GetFirstObject(), false, DRAWPASS::OBJECT);
    // Handles take a second walk over the whole tree, so their entries follow those of all objects
    // instead of mixing with them.
    DrawObjects(document, view, document->GetFirstObject(), false, DRAWPASS::HANDLES);

    for (const auto& [hook, data] : SceneHooksByPriority(document))
        data->Draw(hook, document, view, nullptr, nullptr, SCENEHOOKDRAW::DRAW_PASS);

    if (const auto tool = PluginRegistry::Instance().Find(PluginKind::Tool, document->GetAction());
        tool && tool->tool) {
        // The tool's Draw takes its settings by reference, so without a container the tool is not
        // drawn.
        if (BaseContainer* data = GetToolData(document, document->GetAction())) {
            BaseDrawHelp help(document, view, nullptr);
            tool->tool->Draw(document, *data, view, &help, nullptr, TOOLDRAWFLAGS::NONE);
        }
    }
}

}  // namespace cinema
