/*
 * Renders a view in software and returns it as a bitmap. PaintView fills a float colour buffer and
 * a depth buffer, then has a Painter draw the document's geometry followed by the view's logged
 * draw calls in their order. World positions go to camera space, are clipped at the near plane and
 * projected; screen positions skip all of that and the depth test. HUD texts are held back and
 * drawn last through a clip map, from which the final 24-bit bitmap is copied.
 */
#include "host/view_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/document.h"
#include "host/polygon_object.h"
#include "raster.h"

namespace cinema {

namespace {

constexpr Float kNear = 0.1;              // camera-space near plane of the painter
constexpr Float kDepthOffsetStep = 2e-4;  // one unit of depth offset pulls a point this fraction nearer
constexpr Float kLineBias = 1e-3;         // lines win over the surface they lie on

// Row-major buffers with three colour floats and one depth per pixel. The methods do no bounds
// check, so callers must discard pixels outside w by h first; left and top are the frame's origin
// on the screen.
struct Canvas {
    int w = 0, h = 0;
    Int32 left = 0, top = 0;
    std::vector<float> rgb;
    std::vector<float> depth;

    void Blend(int x, int y, const Vector& c, Float alpha) {
        float* p = &rgb[3 * (static_cast<std::size_t>(y) * w + x)];
        p[0] = static_cast<float>(c.x * alpha + p[0] * (1.0 - alpha));
        p[1] = static_cast<float>(c.y * alpha + p[1] * (1.0 - alpha));
        p[2] = static_cast<float>(c.z * alpha + p[2] * (1.0 - alpha));
    }
    // Depth test and write; `test` off draws whatever is there.
    bool Depth(int x, int y, Float z, bool test, bool write) {
        float& d = depth[static_cast<std::size_t>(y) * w + x];
        // Equal depth passes, so of two surfaces at the same depth the later one shows. The
        // negated form also rejects a NaN depth.
        if (test && !(z <= d)) return false;
        if (write) d = static_cast<float>(z);
        return true;
    }
};

Float AlphaOf(const DrawState& s) {
    // The sign is ignored and the amount capped at 255: 0 is opaque, 255 invisible, and -51 gives
    // 0.8.
    return 1.0 - std::min(std::abs(s.transparency), 255) / 255.0;
}

Float DepthScale(Int32 offset) {
    // An offset of 5 scales depth by 0.999. The floor, reached at 4950, keeps the factor positive
    // so that larger offsets cannot turn depth negative.
    return std::max(1.0 - offset * kDepthOffsetStep, 0.01);
}

// Texel lookup with (u, v) in 0..1, v = 0 the top; answers colour and alpha.
void Sample(const BaseBitmap& bmp, Float u, Float v, bool nearest, bool use_alpha, Vector& colour,
            Float& alpha) {
    const int w = bmp.GetBw(), h = bmp.GetBh();
    auto texel = [&](int x, int y, Vector& c, Float& a) {
        // Clamping repeats the border texels for neighbours and coordinates that fall outside the
        // bitmap.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        Int32 r, g, b;
        bmp.GetPixel(x, y, r, g, b);
        c = Vector(r, g, b) * (1.0 / 255.0);
        a = use_alpha ? bmp.GetAlphaPixel(x, y) / 255.0 : 1.0;
    };
    // Texel centres lie at half positions. For width 4 and u = 0.5, fx is 1.5: the smooth path
    // mixes columns 1 and 2 equally, the nearest path takes column 2.
    const Float fx = u * w - 0.5, fy = v * h - 0.5;
    if (nearest) {
        texel(static_cast<int>(std::floor(fx + 0.5)), static_cast<int>(std::floor(fy + 0.5)), colour, alpha);
        return;
    }
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const Float tx = fx - x0, ty = fy - y0;
    Vector c00, c10, c01, c11;
    Float a00, a10, a01, a11;
    texel(x0, y0, c00, a00);
    texel(x0 + 1, y0, c10, a10);
    texel(x0, y0 + 1, c01, a01);
    texel(x0 + 1, y0 + 1, c11, a11);
    colour = (c00 * (1 - tx) + c10 * tx) * (1 - ty) + (c01 * (1 - tx) + c11 * tx) * ty;
    alpha = (a00 * (1 - tx) + a10 * tx) * (1 - ty) + (a01 * (1 - tx) + a11 * tx) * ty;
}

// What a face carries across: colour (a0..a2), texture coordinates (a3, a4).
struct FaceStyle {
    const BaseBitmap* texture = nullptr;
    bool nearest = false;
    bool use_alpha = false;
    Float alpha = 1.0;
    bool screen = false;
    bool depth_test = true;
    bool depth_write = true;
    // Multiplies the camera depth before it is tested or stored; below 1 brings the shape nearer.
    Float depth_scale = 1.0;
};

class Painter {
public:
    // Both arguments are kept by reference and must outlive the painter.
    Painter(Canvas& canvas, const CameraProjectionFrame& camera) : c_(canvas), cam_(camera) {}

    // A convex face of up to four corners: world (or frame) positions already in world space, or screen.
    void Face(const Vector* p, const Vector* colour, const Vector* uv, int n, const FaceStyle& st) {
        // Clipping a convex face against one plane adds at most one corner, hence five slots for
        // four inputs. More than four corners would overrun the array.
        raster::ClipVertex in[4], clipped[5];
        for (int i = 0; i < n; ++i) {
            in[i].c = st.screen ? p[i] : cam_.inv * p[i];
            // Colour and texture coordinates travel as vertex attributes, so corners made by the
            // clipping can carry them too.
            in[i].a = {colour[i].x, colour[i].y, colour[i].z, uv ? uv[i].x : 0.0, uv ? uv[i].y : 0.0};
        }
        int m = n;
        const raster::ClipVertex* poly = in;
        if (!st.screen) {
            m = raster::ClipNear(in, n, kNear, clipped);
            poly = clipped;
        }
        // Splits the face into a fan around its first corner: a quad becomes 0, 1, 2 and 0, 2, 3.
        // This relies on the face being convex, and draws nothing when fewer than three corners
        // remain.
        for (int k = 1; k + 1 < m; ++k) Triangle(poly[0], poly[k], poly[k + 1], st);
    }

    void Line(const Vector& a, const Vector& b, const Vector& colour, const FaceStyle& st) {
        Vector pa = a, pb = b;
        if (!st.screen) {
            pa = cam_.inv * a;
            pb = cam_.inv * b;
            if (pa.z < kNear && pb.z < kNear) return;
            // Moves the end behind the near plane onto it. With depths -0.9 and 1.1 the factor is
            // 1.0 / 2.0, which lands at 0.1. The divisor cannot be zero, because the ends lie on
            // different sides here.
            if (pa.z < kNear) pa = pb + (pa - pb) * ((pb.z - kNear) / (pb.z - pa.z));
            if (pb.z < kNear) pb = pa + (pb - pa) * ((pa.z - kNear) / (pa.z - pb.z));
            pa = cam_.CameraToScreen(pa);
            pb = cam_.CameraToScreen(pb);
        }
        const Float dx = pb.x - pa.x, dy = pb.y - pa.y;
        // At least one step per pixel of the longer axis leaves no gaps. The cap bounds the loop
        // and the cast for far-off ends, and the added 1 keeps the division below valid for a line
        // of no length.
        const int steps =
            static_cast<int>(std::ceil(std::min(std::max(std::abs(dx), std::abs(dy)), 1e5))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const Float t = static_cast<Float>(i) / steps;
            const int x = static_cast<int>(std::floor(pa.x + dx * t)) - c_.left;
            const int y = static_cast<int>(std::floor(pa.y + dy * t)) - c_.top;
            if (x < 0 || y < 0 || x >= c_.w || y >= c_.h) continue;
            // Perspective-correct depth: 1/z is linear on the screen.
            const Float z = st.screen ? 0.0 : 1.0 / ((1.0 - t) / pa.z + t / pb.z);
            // Lines are tested slightly nearer than they are but never write depth, so they do not
            // hide what is painted later.
            if (!st.screen && !c_.Depth(x, y, z * st.depth_scale * (1.0 - kLineBias), st.depth_test, false))
                continue;
            c_.Blend(x, y, colour, st.alpha);
        }
    }

private:
    void Triangle(const raster::ClipVertex& v0, const raster::ClipVertex& v1, const raster::ClipVertex& v2,
                  const FaceStyle& st) {
        const raster::ClipVertex* v[3] = {&v0, &v1, &v2};
        Float sx[3], sy[3], inv_z[3];
        for (int i = 0; i < 3; ++i) {
            const Vector s = st.screen ? v[i]->c : cam_.CameraToScreen(v[i]->c);
            sx[i] = s.x - c_.left;
            sy[i] = s.y - c_.top;
            // Equal weights make the correction below a no-op where screen position and depth are
            // already linearly related.
            inv_z[i] = st.screen || cam_.projection == CameraProjection::Parallel ? 1.0 : 1.0 / v[i]->c.z;
        }
        raster::ForEachSample(
            sx, sy, 0, c_.w - 1, 0, c_.h - 1, 1, [&](int x, int y, int, Float l0, Float l1, Float l2) {
                // Perspective-correct weights.
                Float w0 = l0 * inv_z[0], w1 = l1 * inv_z[1], w2 = l2 * inv_z[2];
                const Float sum = w0 + w1 + w2;
                w0 /= sum;
                w1 /= sum;
                w2 /= sum;
                auto at = [&](int k) { return v0.a[k] * w0 + v1.a[k] * w1 + v2.a[k] * w2; };
                if (!st.screen) {
                    const Float z = (v0.c.z * w0 + v1.c.z * w1 + v2.c.z * w2) * st.depth_scale;
                    // Tested without writing, because whether the sample is opaque is known only
                    // after the texture lookup.
                    if (!c_.Depth(x, y, z, st.depth_test, false)) return;
                }
                Vector colour(at(0), at(1), at(2));
                Float alpha = st.alpha;
                if (st.texture) {
                    Vector texel;
                    Float ta = 1.0;
                    Sample(*st.texture, at(3), at(4), st.nearest, st.use_alpha, texel, ta);
                    colour = Vector(colour.x * texel.x, colour.y * texel.y, colour.z * texel.z);
                    alpha *= ta;
                }
                if (alpha <= 0.0) return;
                // A translucent sample leaves the depth alone, so that surfaces painted later
                // behind it are not rejected.
                if (!st.screen && st.depth_write && alpha >= 1.0) {
                    const Float z = (v0.c.z * w0 + v1.c.z * w1 + v2.c.z * w2) * st.depth_scale;
                    c_.Depth(x, y, z, false, true);
                }
                c_.Blend(x, y, colour, alpha);
            });
    }

    Canvas& c_;
    const CameraProjectionFrame& cam_;
};

// The document's polygon objects the editor shows (deform caches or caches in place of their generators; a
// node with the editor hide bit and what lies below it left out), flat shaded by the angle to the camera.
void PaintGeometry(Painter& painter, const CameraProjectionFrame& cam, const BaseObject* first,
                   bool parent_hidden, const Vector& colour) {
    for (const BaseObject* op = first; op; op = op->GetNext()) {
        if (op->GetNBit(NBIT_EDITOR_HIDE)) continue;
        const Int32 mode = op->GetEditorMode();
        // An undefined mode inherits from the parent, while any other mode but off shows the
        // object even below a hidden parent.
        const bool hidden = mode == MODE_OFF || (mode == MODE_UNDEF && parent_hidden);
        if (const BaseObject* cache = op->GetShownCache()) {
            // The owner's visibility is already settled here, so the cache starts from an unhidden
            // parent.
            if (!hidden) PaintGeometry(painter, cam, cache, false, colour);
        } else if (const auto* poly = dynamic_cast<const PolygonObject*>(op); poly && !hidden) {
            const Matrix mg = poly->GetMg();
            const Vector* pts = poly->GetPointR();
            FaceStyle st;
            for (Int32 i = 0; i < poly->GetPolygonCount(); ++i) {
                const CPolygon& f = poly->GetPolygonR()[i];
                const Vector p[4] = {mg * pts[f.a], mg * pts[f.b], mg * pts[f.c], mg * pts[f.d]};
                // The first three corners decide the shading, also for a quad.
                const Vector n = Cross(p[1] - p[0], p[2] - p[0]).GetNormalized();
                const Vector centre = (p[0] + p[1] + p[2]) * (1.0 / 3.0);
                // A parallel view has no eye point, so one direction serves all faces.
                const Vector to_eye =
                    cam.projection == CameraProjection::Parallel ? -cam.mg.v3 : cam.mg.off - centre;
                // The absolute value lights both sides alike. Shade runs from 0.3 edge-on to 1.0
                // facing the camera; at 60 degrees it is 0.3 + 0.7 * 0.5 = 0.65.
                const Float shade = 0.3 + 0.7 * std::abs(Dot(n, to_eye.GetNormalized()));
                const Vector c = colour * shade;
                const Vector cols[4] = {c, c, c, c};
                painter.Face(p, cols, nullptr, f.IsTriangle() ? 3 : 4, st);
            }
        }
        PaintGeometry(painter, cam, op->GetDown(), hidden, colour);
    }
}

void PaintCall(Painter& painter, const DrawCall& call, std::vector<const DrawCall*>& texts) {
    const DrawState& s = call.state;
    FaceStyle st;
    st.screen = s.screen;
    st.alpha = AlphaOf(s);
    st.depth_test = s.depth;
    st.depth_write = s.depth;
    Vector world[4];
    // A call may hold at most four points, the size of the array.
    for (int i = 0; i < call.count; ++i) world[i] = s.screen ? call.points[i] : s.matrix * call.points[i];
    switch (call.kind) {
        case DrawCallKind::Line:
            st.depth_scale = DepthScale(s.z_offset + s.line_z_offset);
            painter.Line(world[0], world[1], call.colours[0], st);
            break;
        case DrawCallKind::Line2D:
            st.screen = true;
            // Uses the raw points, since a 2D line is in screen pixels even when the state's
            // matrix and screen flag say otherwise.
            painter.Line(call.points[0], call.points[1], call.colours[0], st);
            break;
        case DrawCallKind::Polygon:
            st.depth_scale = DepthScale(s.z_offset);
            painter.Face(world, call.colours.data(), nullptr, call.count, st);
            break;
        case DrawCallKind::Texture:
            st.depth_scale = DepthScale(s.z_offset);
            st.texture = call.texture.get();
            st.nearest = (call.flags & static_cast<Int32>(DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST)) != 0;
            // Texture alpha needs both the call's request and an alpha channel. With no texture
            // the face is drawn in its corner colours alone.
            st.use_alpha = call.value == static_cast<Int32>(DRAW_ALPHA::NORMAL) && call.texture &&
                           call.texture->HasAlphaChannel();
            painter.Face(world, call.colours.data(), call.uvs.data(), call.count, st);
            break;
        case DrawCallKind::HUDText:
            // Only the pointer is kept, so the draw log must stay unchanged until the texts are
            // painted.
            texts.push_back(&call);
            break;
        default:
            break;
    }
}

Int32 Byte(float v) {
    return static_cast<Int32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

BaseBitmap* PaintView(const BaseDraw& view, const BaseDocument* document, const ViewPaintOptions& options) {
    Int32 l, t, r, b;
    view.GetFrame(&l, &t, &r, &b);
    Canvas canvas;
    // The frame's edges are inclusive: 0 to 799 is 800 pixels.
    canvas.w = r - l + 1;
    canvas.h = b - t + 1;
    canvas.left = l;
    canvas.top = t;
    if (canvas.w <= 0 || canvas.h <= 0 || canvas.w > kMaxBitmapEdge || canvas.h > kMaxBitmapEdge)
        return nullptr;
    const std::size_t pixels = static_cast<std::size_t>(canvas.w) * canvas.h;
    canvas.rgb.resize(3 * pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        canvas.rgb[3 * i] = static_cast<float>(options.background.x);
        canvas.rgb[3 * i + 1] = static_cast<float>(options.background.y);
        canvas.rgb[3 * i + 2] = static_cast<float>(options.background.z);
    }
    const BaseBitmap* backdrop = options.backdrop;
    // A backdrop of another size is ignored rather than scaled, which leaves the plain background.
    if (backdrop && backdrop->GetBw() == canvas.w && backdrop->GetBh() == canvas.h) {
        for (Int32 y = 0; y < canvas.h; ++y) {
            for (Int32 x = 0; x < canvas.w; ++x) {
                Int32 r = 0, g = 0, bl = 0;
                backdrop->GetPixel(x, y, r, g, bl);
                float* p = &canvas.rgb[3 * (static_cast<std::size_t>(y) * canvas.w + x)];
                p[0] = static_cast<float>(r / 255.0), p[1] = static_cast<float>(g / 255.0);
                p[2] = static_cast<float>(bl / 255.0);
            }
        }
    }
    // Infinite depth lets the first finite sample at each pixel pass the test.
    canvas.depth.assign(pixels, std::numeric_limits<float>::infinity());

    const CameraProjectionFrame cam = view.GetProjectionFrame();
    Painter painter(canvas, cam);
    if (options.geometry && document)
        PaintGeometry(painter, cam, document->GetFirstObject(), false, options.geometry_colour);
    std::vector<const DrawCall*> texts;
    for (const DrawCall& call : view.GetDrawLog()) {
        const bool screen =
            call.state.screen || call.kind == DrawCallKind::Line2D || call.kind == DrawCallKind::HUDText;
        if (!options.screen_calls_only || screen) PaintCall(painter, call, texts);
    }

    std::unique_ptr<GeClipMap> map(GeClipMap::Alloc());
    if (!map || map->Init(canvas.w, canvas.h, 32) != ImageResult::Ok) return nullptr;
    map->BeginDraw();
    for (int y = 0; y < canvas.h; ++y) {
        for (int x = 0; x < canvas.w; ++x) {
            const float* p = &canvas.rgb[3 * (static_cast<std::size_t>(y) * canvas.w + x)];
            map->SetColor(Byte(p[0]), Byte(p[1]), Byte(p[2]), 255);
            map->SetPixel(x, y);
        }
    }
    for (const DrawCall* text : texts) {
        // Text positions are screen coordinates, so the frame's origin is taken off. The plate
        // behind the text is filled first, otherwise it would cover the glyphs.
        const Int32 x = text->x - l, y = text->y - t;
        map->SetColor(0, 0, 0, 90);
        map->FillRect(x - 2, y - 1, x + map->TextWidth(text->text) + 1, y + map->TextHeight());
        map->SetColor(255, 255, 255, 255);
        map->TextAt(x, y, text->text);
    }
    map->EndDraw();

    std::unique_ptr<BaseBitmap> out(BaseBitmap::Alloc());
    if (!out || out->Init(canvas.w, canvas.h, 24) != ImageResult::Ok) return nullptr;
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(canvas.w));
    for (Int32 y = 0; y < canvas.h; ++y) {
        map->GetBitmap().GetPixelRow(0, y, canvas.w, row.data());
        out->SetPixelRow(0, y, canvas.w, row.data());
    }
    // Failures before this point free the bitmap through the smart pointer; from here the caller
    // owns it.
    return out.release();
}

}  // namespace cinema
