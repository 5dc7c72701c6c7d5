#include "host/view_painter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/polygon_object.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// A wall of 400 x 300 cm in z = 0, seen from 1000 cm in front (camera on -Z looking along +Z) through a
// 400 x 300 pixel frame with the focal length equal to the aperture: the image plane lies 400 pixels away,
// and 1 cm of the wall is 0.4 pixels.
class ViewPainter : public testing::Test {
protected:
    void SetUp() override {
        view_ = doc_.GetActiveBaseDraw();
        view_->SetFrame(0, 0, 399, 299);
        view_->GetEditorCamera()->SetMl(
            Matrix(Vector(0, 0, -1000), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        PolygonObject* wall = PolygonObject::Alloc(4, 1);
        Vector* p = wall->GetPointW();
        p[0] = {-200, -150, 0};
        p[1] = {200, -150, 0};
        p[2] = {200, 150, 0};
        p[3] = {-200, 150, 0};
        wall->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
        doc_.InsertObject(wall, nullptr);
    }
    std::unique_ptr<BaseBitmap> Paint() { return std::unique_ptr<BaseBitmap>(PaintView(*view_, &doc_)); }
    static Vector Pixel(const BaseBitmap& bmp, Int32 x, Int32 y) {
        Int32 r, g, b;
        bmp.GetPixel(x, y, r, g, b);
        return Vector(r, g, b);
    }

    BaseDocument doc_;
    BaseDraw* view_ = nullptr;
};

TEST_F(ViewPainter, PaintsDepthOffsetsTransparencyTexturesAndText) {
    view_->SetMatrix_Matrix(nullptr, Matrix());
    view_->SetPen(Vector(1, 0, 0));
    view_->DrawLine(Vector(-150, 100, 50), Vector(150, 100, 50));  // behind the wall: hidden
    view_->DrawLine(Vector(-150, 80, -50), Vector(150, 80, -50));  // in front: red
    view_->SetDepth(false);
    view_->DrawLine(Vector(-150, 60, 50), Vector(150, 60, 50));  // behind, depth test off: shows
    view_->SetDepth(true);
    // A green square on the wall's plane: hidden without an offset, shown with the matrix depth offset.
    const Vector sq1[4] = {{-180, -100, 0}, {-120, -100, 0}, {-120, -40, 0}, {-180, -40, 0}};
    const Vector sq2[4] = {{-100, -100, 0}, {-40, -100, 0}, {-40, -40, 0}, {-100, -40, 0}};
    const Vector green[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    view_->SetMatrix_Matrix(nullptr,
                            Matrix(Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    view_->DrawPolygon(sq1, green, true);  // 1 cm behind the wall
    view_->SetMatrix_Matrix(nullptr, Matrix(), 6);
    view_->DrawPolygon(sq2, green, true);
    // Screen space: a half-transparent white quad and a quad with a colour per corner.
    view_->SetMatrix_Screen();
    view_->SetPen(Vector(1, 1, 1));
    view_->SetTransparency(-127);
    const Vector half[4] = {{300, 20, 0}, {380, 20, 0}, {380, 60, 0}, {300, 60, 0}};
    view_->DrawPolygon(half, nullptr, true);
    view_->SetTransparency(0);
    const Vector grad[3] = {{300, 200, 0}, {390, 200, 0}, {300, 290, 0}};
    const Vector rgb[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    view_->DrawPolygon(grad, rgb, false);
    // A 2 x 2 texture, nearest: each quarter of the square one texel; its alpha channel with NORMAL.
    BaseBitmap tex;
    ASSERT_EQ(tex.Init(2, 2, 32), ImageResult::Ok);
    tex.SetPixel(0, 0, 255, 0, 0);
    tex.SetPixel(1, 0, 0, 255, 0);
    tex.SetPixel(0, 1, 0, 0, 255);
    tex.SetPixel(1, 1, 255, 255, 0);
    tex.SetAlphaPixel(1, 1, 0);
    const Vector tq[4] = {{200, 200, 0}, {280, 200, 0}, {280, 280, 0}, {200, 280, 0}};
    view_->DrawTexture(&tex, tq, nullptr, nullptr, nullptr, 4, DRAW_ALPHA::NORMAL,
                       DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST);
    view_->DrawHUDText(10, 10, "Total: 2222.2 lux (2 projectors)");

    const auto bmp = Paint();
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->GetBw(), 400);
    EXPECT_EQ(bmp->GetBh(), 300);
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    EXPECT_EQ(bmp->Save(Filename::FromPath(out / "view_painter.png"), kImageFormatPng), ImageResult::Ok);

    const Vector wall = Pixel(*bmp, 200, 150);
    EXPECT_GT(wall.x, 100);  // grey geometry
    EXPECT_EQ(wall.x, wall.y);
    // Lines: y = 100 cm at 1050 cm depth is hidden; the front line (y 80 at 950) and the undepthed one show.
    EXPECT_EQ(Pixel(*bmp, 200, static_cast<Int32>(150 - 100 * 400.0 / 1050)), wall);
    const Vector front = Pixel(*bmp, 200, static_cast<Int32>(150 - 80 * 400.0 / 950));
    EXPECT_EQ(front, Vector(255, 0, 0));
    EXPECT_EQ(Pixel(*bmp, 200, static_cast<Int32>(150 - 60 * 400.0 / 1050)), Vector(255, 0, 0));
    EXPECT_EQ(Pixel(*bmp, static_cast<Int32>(200 - 150 * 0.4), static_cast<Int32>(150 + 70 * 0.4)), wall);
    EXPECT_EQ(Pixel(*bmp, static_cast<Int32>(200 - 70 * 0.4), static_cast<Int32>(150 + 70 * 0.4)),
              Vector(0, 255, 0));
    // Half transparent white over the background.
    const Vector bg = Pixel(*bmp, 390, 100);
    const Vector mixed = Pixel(*bmp, 340, 40);
    EXPECT_NEAR(mixed.x, bg.x + (255 - bg.x) * 128.0 / 255.0, 1.5);
    // Corner colours blend across the triangle.
    const Vector near_red = Pixel(*bmp, 302, 202), inside = Pixel(*bmp, 320, 230);
    EXPECT_GT(near_red.x, 240);
    EXPECT_GT(inside.x, 50);
    EXPECT_GT(inside.y, 30);
    EXPECT_GT(inside.z, 50);
    // Texture quarters; the transparent texel leaves the background.
    EXPECT_EQ(Pixel(*bmp, 220, 220), Vector(255, 0, 0));
    EXPECT_EQ(Pixel(*bmp, 260, 220), Vector(0, 255, 0));
    EXPECT_EQ(Pixel(*bmp, 220, 260), Vector(0, 0, 255));
    EXPECT_EQ(Pixel(*bmp, 260, 260), Pixel(*bmp, 290, 260));
    // The text is written in white over a dark box.
    Int32 bright = 0;
    for (Int32 x = 10; x < 200; ++x)
        for (Int32 y = 10; y < 24; ++y) bright += Pixel(*bmp, x, y).x > 200;
    EXPECT_GT(bright, 50);
}

TEST_F(ViewPainter, ParallelViewsAndAFramePaintToo) {
    BaseObject* camera = view_->GetEditorCamera();
    camera->GetDataInstance()->SetInt32(kCameraProjection, 1);
    camera->GetDataInstance()->SetFloat(kCameraParallelZoom, 0.5);
    view_->SetFrame(10, 20, 209, 169);
    view_->SetMatrix_Matrix(nullptr, Matrix());
    view_->SetPen(Vector(0, 0, 1));
    view_->DrawLine(Vector(-100, 0, -10), Vector(100, 0, -10));
    const auto bmp = Paint();
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->GetBw(), 200);
    EXPECT_EQ(bmp->GetBh(), 150);
    EXPECT_EQ(Pixel(*bmp, 100, 75), Vector(0, 0, 255));  // the centre of the frame
    EXPECT_GT(Pixel(*bmp, 100, 40).x, 100);              // the wall, 150 cm is 75 pixels high at zoom 0.5
    ViewPaintOptions no_geometry;
    no_geometry.geometry = false;
    const std::unique_ptr<BaseBitmap> plain(PaintView(*view_, &doc_, no_geometry));
    EXPECT_NEAR(Pixel(*plain, 100, 40).x, 0.22 * 255, 1.0);
    // A wall with the editor hide bit is not painted either.
    doc_.GetFirstObject()->ChangeNBit(NBIT_EDITOR_HIDE, NBITCONTROL::SET);
    EXPECT_EQ(Pixel(*Paint(), 100, 40), Pixel(*plain, 100, 40));
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

TEST_F(ViewPainter, ScreenCallsOverABackdrop) {
    BaseBitmap backdrop;
    ASSERT_EQ(backdrop.Init(400, 300, 24), ImageResult::Ok);
    for (Int32 y = 0; y < 300; ++y) {
        for (Int32 x = 0; x < 400; ++x) backdrop.SetPixel(x, y, 10, 20, 200);
    }
    const Vector corners[4] = {{-50, -50, -10}, {50, -50, -10}, {50, 50, -10}, {-50, 50, -10}};
    const Vector red[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    view_->SetMatrix_Matrix(nullptr, Matrix());
    view_->DrawPolygon(corners, red, true);  // a world call over the middle
    view_->SetMatrix_Screen();
    const Vector square[4] = {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}};
    const Vector green[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    view_->DrawPolygon(square, green, true);
    ViewPaintOptions options;
    options.geometry = false;
    options.backdrop = &backdrop;
    options.screen_calls_only = true;
    std::unique_ptr<BaseBitmap> bmp(PaintView(*view_, &doc_, options));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(Pixel(*bmp, 200, 150), Vector(10, 20, 200));  // the world call is left out
    EXPECT_EQ(Pixel(*bmp, 20, 20), Vector(0, 255, 0));
    EXPECT_EQ(Pixel(*bmp, 350, 250), Vector(10, 20, 200));
    options.screen_calls_only = false;
    bmp.reset(PaintView(*view_, &doc_, options));
    EXPECT_EQ(Pixel(*bmp, 200, 150), Vector(255, 0, 0));
}

}  // namespace
}  // namespace cinema
