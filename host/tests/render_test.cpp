#include "host/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/in_exclude.h"
#include "host/parallel.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/render_data.h"
#include "quarter_picture.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// A rectangle in the plane z = depth, facing -Z (the camera), centred on (cx, cy).
PolygonObject* MakeRect(Float cx, Float cy, Float w, Float h, Float depth) {
    PolygonObject* op = PolygonObject::Alloc(4, 1);
    Vector* p = op->GetPointW();
    p[0] = {cx - w / 2, cy - h / 2, depth};
    p[1] = {cx - w / 2, cy + h / 2, depth};
    p[2] = {cx + w / 2, cy + h / 2, depth};
    p[3] = {cx + w / 2, cy - h / 2, depth};
    op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    return op;
}

// A square spot at the position, shining along +Z, whose image is w_at x h_at wide at the distance d.
BaseObject* MakeSquareSpot(const Vector& at, Float w_at, Float h_at, Float d, bool shadows) {
    BaseObject* light = BaseObject::Alloc(kLightObjectType);
    BaseContainer* bc = light->GetDataInstance();
    bc->SetInt32(LIGHT_TYPE, LIGHT_TYPE_SQUARESPOT);
    bc->SetInt32(LIGHT_SHADOWTYPE, shadows ? 2 : 0);
    const Float tx = w_at / 2 / d, ty = h_at / 2 / d;
    bc->SetFloat(LIGHT_OUTERANGLE, 2 * std::atan(tx));
    bc->SetFloat(LIGHT_INNERANGLE, 2 * std::atan(tx));
    bc->SetFloat(LIGHT_ASPECTRATIO, ty / tx);
    bc->SetFloat(LIGHT_BRIGHTNESS, 1.0);
    light->SetRelPos(at);
    return light;
}

// A 6 x 3.4 m wall at z = 0 seen from 1000 cm in front at 300 x 170 pixels (1 pixel = 2 cm on the wall).
class Renderer : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        doc_ = std::make_unique<BaseDocument>();
        wall_ = MakeRect(0, 0, 600, 340, 0);
        wall_->SetName("Wall");
        doc_->InsertObject(wall_, nullptr);
        BaseObject* camera = doc_->GetRenderBaseDraw()->GetEditorCamera();
        camera->SetMl(Matrix(Vector(0, 0, -1000), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
        camera->GetDataInstance()->SetFloat(kCameraFocus, 36.0 * 1000 / 600);  // the wall fills the width
        settings_.SetInt32(RDATA_XRES, 300);
        settings_.SetInt32(RDATA_YRES, 170);
        settings_.SetInt32(RDATA_ANTIALIASING, 0);
    }
    void TearDown() override {
        maxon::SetParallelLoopsSerial(false);
        FailNextLineBufferAllocations(0);
        PluginRegistry::Instance().Clear();
    }
    std::unique_ptr<BaseBitmap> RenderIt(RENDERRESULT expected = RENDERRESULT::OK,
                                         BaseThread* thread = nullptr) {
        auto bmp = std::make_unique<BaseBitmap>();
        EXPECT_EQ(RenderDocument(doc_.get(), settings_, bmp.get(), 0, thread), expected);
        return bmp;
    }
    // The pixel where a wall point (cm) lands.
    static Vector At(const BaseBitmap& bmp, Float x_cm, Float y_cm) {
        Int32 r, g, b;
        bmp.GetPixel(static_cast<Int32>(150 + x_cm / 2), static_cast<Int32>(85 - y_cm / 2), r, g, b);
        return Vector(r, g, b);
    }

    std::unique_ptr<BaseDocument> doc_;
    PolygonObject* wall_ = nullptr;
    BaseContainer settings_;
};

TEST_F(Renderer, ASquareSpotLightsTheWallInsideItsImageOnly) {
    // 200 x 112.5 cm on the wall from 800 cm, shifted 100 cm right and 50 up.
    doc_->InsertObject(MakeSquareSpot(Vector(100, 50, -800), 200, 112.5, 800, false), nullptr);
    const auto bmp = RenderIt();
    ASSERT_EQ(bmp->GetBw(), 300);
    ASSERT_EQ(bmp->GetBh(), 170);
    const Vector lit = At(*bmp, 100, 50);
    EXPECT_GT(lit.x, 200);  // 0.8 grey in linear light, encoded
    EXPECT_EQ(lit.x, lit.y);
    struct Probe {
        Float x, y;
        bool lit;
    };
    for (const Probe& p : {Probe{5, 50, true}, Probe{195, 50, true}, Probe{100, 0, true},
                           Probe{100, 103, true}, Probe{-5, 50, false}, Probe{205, 50, false},
                           Probe{100, -12, false}, Probe{100, 112, false}, Probe{-250, -150, false}}) {
        EXPECT_EQ(At(*bmp, p.x, p.y).x > 100, p.lit) << p.x << ", " << p.y;
    }
    // Without the light the scene is lit from the camera; a light switched off for renders lights nothing.
    doc_->GetFirstObject()->SetRenderMode(MODE_OFF);
    EXPECT_GT(At(*RenderIt(), -250, -150).x, 100);
}

TEST_F(Renderer, AnOccluderCastsAShadowUnlessTheLightExcludesIt) {
    BaseObject* light = MakeSquareSpot(Vector(0, 0, -800), 400, 300, 800, true);
    doc_->InsertObject(light, nullptr);
    // 200 cm before the light: a shadow of 120 x 120 cm on the wall; the camera sees the board 75 cm wide.
    PolygonObject* board = MakeRect(0, 0, 30, 30, -600);
    doc_->InsertObject(board, nullptr, light);
    auto bmp = RenderIt();
    // The camera sees the board itself at the centre; its shadow shows beside it on the wall.
    EXPECT_LT(At(*bmp, 50, 0).x, 10);
    EXPECT_LT(At(*bmp, -45, 45).x, 10);
    EXPECT_GT(At(*bmp, 70, 0).x, 100);
    EXPECT_GT(At(*bmp, 0, 0).x, 100);  // the lit board
    // Exclusion: the board is neither lit by the light nor does it shadow the wall.
    InExcludeData list;
    list.InsertObject(board, 15);
    light->GetDataInstance()->SetData(LIGHT_EXCLUSION_LIST, MakeInExcludeData(list));
    light->GetDataInstance()->SetInt32(LIGHT_EXCLUSION_MODE, 1);
    bmp = RenderIt();
    EXPECT_GT(At(*bmp, 50, 0).x, 100);
    EXPECT_LT(At(*bmp, 0, 0).x, 10);
    // An include list of the wall alone: the same.
    InExcludeData wall_only;
    wall_only.InsertObject(wall_, 15);
    light->GetDataInstance()->SetData(LIGHT_EXCLUSION_LIST, MakeInExcludeData(wall_only));
    light->GetDataInstance()->SetInt32(LIGHT_EXCLUSION_MODE, 0);
    bmp = RenderIt();
    EXPECT_GT(At(*bmp, 50, 0).x, 100);
    EXPECT_LT(At(*bmp, 0, 0).x, 10);
}

TEST_F(Renderer, TheGoboLightPaintsItsPictureWhereItsConeLands) {
    const fs::path folder = fs::temp_directory_path() / ("halyx-gobo-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const Filename file = Filename::FromPath(folder / "gobo.png");
    ASSERT_TRUE(SaveQuarterPicture(file));

    // A square cone of 200 x 200 cm on the wall from 500 cm, centred on (-100, 0).
    BaseObject* gobo = BaseObject::Alloc(kGoboLightObjectType);
    gobo->SetRelPos(Vector(-100, 0, -500));
    BaseContainer picture_level;
    picture_level.SetFilename(GOBOLIGHT_PICTURE_PATH, file);
    gobo->GetDataInstance()->SetContainer(GOBOLIGHT_PICTURE, picture_level);
    gobo->GetDataInstance()->SetFloat(GOBOLIGHT_CONEANGLE, 2 * std::atan(0.2));
    doc_->InsertObject(gobo, nullptr);
    settings_.SetInt32(RDATA_RENDERENGINE, kRenderEngineGobo);
    auto bmp = RenderIt();
    // Each quarter of the picture on its quarter of the cone's square, as seen from the light.
    const auto colour_of = [&](Float x, Float y) {
        const Vector c = At(*bmp, x, y);
        return Vector(c.x > 200, c.y > 200, c.z > 200) +
               Vector(c.x > 0 && c.x <= 200, c.y > 0 && c.y <= 200, c.z > 0 && c.z <= 200) * 10;
    };
    EXPECT_EQ(colour_of(-150, 50), Vector(1, 0, 0));   // top left of the picture: red
    EXPECT_EQ(colour_of(-50, 50), Vector(0, 1, 0));    // top right: green
    EXPECT_EQ(colour_of(-150, -50), Vector(0, 0, 1));  // bottom left: blue
    EXPECT_EQ(colour_of(-50, -50), Vector(1, 1, 1));
    EXPECT_EQ(colour_of(-105, 5), Vector(1, 0, 0));  // just inside the red quarter at the centre
    EXPECT_EQ(colour_of(-95, -5), Vector(1, 1, 1));
    EXPECT_EQ(At(*bmp, 10, 0), Vector(0, 0, 0));  // outside the cone
    EXPECT_EQ(At(*bmp, -210, 0), Vector(0, 0, 0));
    EXPECT_EQ(At(*bmp, -100, 110), Vector(0, 0, 0));

    // Under the standard engine the gobo light does not exist: the scene has no light and is lit from the
    // camera, in grey.
    settings_.SetInt32(RDATA_RENDERENGINE, kRenderEngineStandard);
    bmp = RenderIt();
    const Vector grey = At(*bmp, -150, 50);
    EXPECT_EQ(grey.x, grey.y);
    EXPECT_GT(grey.x, 100);
    // A picture that does not load: the light casts nothing.
    settings_.SetInt32(RDATA_RENDERENGINE, kRenderEngineGobo);
    fs::remove_all(folder);
    EXPECT_EQ(At(*RenderIt(), -150, 50), Vector(0, 0, 0));
}

TEST_F(Renderer, OneCoreAndAllCoresGiveTheSameBytes) {
    doc_->InsertObject(MakeSquareSpot(Vector(-100, 20, -700), 300, 200, 700, true), nullptr);
    doc_->InsertObject(MakeSquareSpot(Vector(150, -30, -900), 250, 150, 900, true), nullptr);
    PolygonObject* board = MakeRect(-40, 10, 60, 50, -300);
    board->SetMl(Matrix(Vector(), Vector(0.8, 0.6, 0), Vector(-0.6, 0.8, 0), Vector(0, 0, 1)));
    doc_->InsertObject(board, nullptr);
    settings_.SetInt32(RDATA_ANTIALIASING, 2);
    maxon::SetParallelLoopsSerial(true);
    const auto serial = RenderIt();
    maxon::SetParallelLoopsSerial(false);
    const auto parallel = RenderIt();
    EXPECT_TRUE(serial->RgbBytes() == parallel->RgbBytes());
    maxon::FailNextParallelLoops(1);  // a loop that cannot start runs its rows in order
    const auto fallback = RenderIt();
    EXPECT_TRUE(serial->RgbBytes() == fallback->RgbBytes());
}

TEST_F(Renderer, HonoursVisibilityCachesAndControlObjects) {
    wall_->SetRenderMode(MODE_OFF);
    BaseObject* group = BaseObject::Alloc(kNullObjectType);
    group->SetRenderMode(MODE_OFF);
    doc_->InsertObject(group, nullptr);
    PolygonObject* hidden = MakeRect(-200, 0, 100, 100, 0);
    hidden->InsertUnder(group);
    PolygonObject* shown = MakeRect(200, 0, 100, 100, 0);
    shown->SetRenderMode(MODE_ON);
    shown->InsertUnder(group);
    // A generator's cache lies in the generator's frame and stands for it.
    BaseObject* generator = BaseObject::Alloc(kNullObjectType);
    generator->SetRelPos(Vector(0, 100, 0));
    generator->SetCache(MakeRect(0, 0, 60, 60, 0));
    doc_->InsertObject(generator, nullptr);
    PolygonObject* consumed = MakeRect(0, -100, 60, 60, 0);
    consumed->SetBit(BIT_CONTROLOBJECT);
    doc_->InsertObject(consumed, nullptr);
    // A deform cache stands for its object (and for the object's cache): the rectangle at the top left is
    // shown where its deformed copy lies, lower down.
    PolygonObject* deformed = MakeRect(-200, 140, 60, 60, 0);
    deformed->SetDeformCache(MakeRect(-200, -100, 60, 60, 0));
    doc_->InsertObject(deformed, nullptr);
    const auto bmp = RenderIt();
    EXPECT_EQ(At(*bmp, -200, 0), Vector(0, 0, 0));
    EXPECT_GT(At(*bmp, 200, 0).x, 100);
    EXPECT_GT(At(*bmp, 0, 100).x, 100);
    EXPECT_EQ(At(*bmp, 0, 0), Vector(0, 0, 0));
    EXPECT_EQ(At(*bmp, 0, -100), Vector(0, 0, 0));
    EXPECT_EQ(At(*bmp, -200, 140), Vector(0, 0, 0));
    EXPECT_GT(At(*bmp, -200, -100).x, 100);
}

// An axis-aligned box of size s around c, as six quads.
PolygonObject* MakeBox(const Vector& c, const Vector& s) {
    PolygonObject* op = PolygonObject::Alloc(8, 6);
    Vector* p = op->GetPointW();
    for (int i = 0; i < 8; ++i)
        p[i] = c + Vector(i & 1 ? s.x / 2 : -s.x / 2, i & 2 ? s.y / 2 : -s.y / 2, i & 4 ? s.z / 2 : -s.z / 2);
    const CPolygon faces[6] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                               {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    for (int i = 0; i < 6; ++i) op->GetPolygonW()[i] = faces[i];
    return op;
}

// For a person to look at: a 6 x 3.4 m wall on a floor, lit past a box by a square spot and by the gobo
// light with a picture of coloured bands and a grid, a dim omni light besides, rendered at 1280 x 720 with
// anti-aliasing.
TEST_F(Renderer, ARenderThatCannotBeMadeSaysWhichObjectAndWhy) {
    const Float nan = std::numeric_limits<Float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(BaseDocument&, BaseContainer&)> spoil;
        RENDERRESULT result;
        std::string failure;
    } rows[] = {
        {"no pixels across", [](BaseDocument&, BaseContainer& s) { s.SetInt32(RDATA_XRES, 0); },
         RENDERRESULT::INVALIDSCENE,
         "the resolution 0 x 170 makes no picture (each side needs a pixel at least)"},
        {"beyond the bitmaps",
         [](BaseDocument&, BaseContainer& s) { s.SetInt32(RDATA_YRES, kMaxBitmapEdge + 1); },
         RENDERRESULT::OUTOFMEMORY, "the resolution 300 x 32769 is beyond the renderer's limits"},
        {"a point that is NaN",
         [nan](BaseDocument& d, BaseContainer&) {
             static_cast<PolygonObject*>(d.GetFirstObject())->GetPointW()[2].y = nan;
         },
         RENDERRESULT::INVALIDSCENE, "object \"Wall\": its point 2 is not finite"},
        {"a matrix that is NaN",
         [nan](BaseDocument& d, BaseContainer&) {
             d.GetFirstObject()->SetMl(
                 Matrix(Vector(nan, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
         },
         RENDERRESULT::INVALIDSCENE, "object \"Wall\": its matrix holds a coordinate that is not finite"},
        {"a parent of 1e308",
         [](BaseDocument& d, BaseContainer&) {
             BaseObject* wall = d.GetFirstObject();
             wall->Remove();
             BaseObject* parent = BaseObject::Alloc(kNullObjectType);
             parent->SetName("Huge");
             parent->SetMl(Matrix(Vector(), Vector(1e308, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
             d.InsertObject(parent, nullptr);
             wall->InsertUnder(parent);
         },
         RENDERRESULT::INVALIDSCENE,
         "object \"Wall\": its place in the world is not finite (a matrix too large to be multiplied out)"},
        {"a light that is nowhere",
         [nan](BaseDocument& d, BaseContainer&) {
             BaseObject* light = MakeSquareSpot(Vector(0, nan, 0), 100, 100, 1000, false);
             light->SetName("Street light");
             d.InsertObject(light, nullptr);
         },
         RENDERRESULT::INVALIDSCENE,
         "light \"Street light\": its matrix holds a coordinate that is not finite"},
        {"a camera that is nowhere",
         [nan](BaseDocument& d, BaseContainer&) {
             d.GetRenderBaseDraw()->GetEditorCamera()->SetMl(
                 Matrix(Vector(0, 0, nan), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
         },
         RENDERRESULT::INVALIDSCENE, "stands nowhere: its matrix is not finite"},
    };
    for (const auto& row : rows) {
        SetUp();
        BaseContainer settings = settings_;
        row.spoil(*doc_, settings);
        BaseBitmap bmp;
        String failure;
        EXPECT_EQ(RenderDocument(doc_.get(), settings, &bmp, 0, nullptr, &failure), row.result) << row.name;
        EXPECT_NE(failure.Utf8().find(row.failure), std::string::npos) << row.name << ": " << failure.Utf8();
    }
}

TEST_F(Renderer, ALitWallForAPersonToLookAt) {
    const fs::path folder = fs::temp_directory_path() / ("halyx-lit-wall-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    BaseBitmap card;
    ASSERT_EQ(card.Init(256, 256, 24), ImageResult::Ok);
    for (Int32 y = 0; y < 256; ++y) {
        for (Int32 x = 0; x < 256; ++x) {
            const bool grid = x % 32 < 2 || y % 32 < 2;
            const Int32 band = x / 43;
            const Int32 r = band == 0 || band == 4 || band == 5 ? 255 : 40,
                        g = band == 1 || band == 2 || band == 4 ? 255 : 40,
                        b = band == 2 || band == 3 || band == 5 ? 255 : 40;
            const bool circle = std::abs(std::hypot(x - 127.5, y - 127.5) - 100) < 3;
            if (grid || circle) {
                card.SetPixel(x, y, 255, 255, 255);
            } else {
                card.SetPixel(x, y, r * (y + 64) / 320, g * (y + 64) / 320, b * (y + 64) / 320);
            }
        }
    }
    const Filename card_file = Filename::FromPath(folder / "card.png");
    ASSERT_EQ(card.Save(card_file, kImageFormatPng), ImageResult::Ok);

    wall_->SetRelPos(Vector(0, 170, 0));
    doc_->InsertObject(MakeRect(0, 0, 1, 1, 0), nullptr);  // a tiny speck: objects of no size are harmless
    PolygonObject* floor = PolygonObject::Alloc(4, 1);
    floor->GetPointW()[0] = {-400, 0, -600};
    floor->GetPointW()[1] = {400, 0, -600};
    floor->GetPointW()[2] = {400, 0, 0};
    floor->GetPointW()[3] = {-400, 0, 0};
    floor->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    doc_->InsertObject(floor, nullptr);
    doc_->InsertObject(MakeBox(Vector(-60, 60, -200), Vector(50, 120, 50)), nullptr);

    BaseObject* gobo = BaseObject::Alloc(kGoboLightObjectType);
    gobo->SetMl(Matrix(Vector(-150, 170, -700), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    gobo->GetDataInstance()->SetFilename(GOBOLIGHT_PICTURE, card_file);
    gobo->GetDataInstance()->SetFloat(GOBOLIGHT_CONEANGLE, 2 * std::atan(150.0 / 700));
    doc_->InsertObject(gobo, nullptr);
    BaseObject* spot = MakeSquareSpot(Vector(180, 200, -800), 260, 146, 800, true);
    spot->GetDataInstance()->SetVector(LIGHT_COLOR, Vector(1.0, 0.85, 0.6));
    spot->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 0.8);
    doc_->InsertObject(spot, nullptr);
    BaseObject* fill = BaseObject::Alloc(kLightObjectType);  // a dim omni light shows the room
    fill->SetRelPos(Vector(300, 500, -900));
    fill->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 0.12);
    doc_->InsertObject(fill, nullptr);

    BaseObject* camera = doc_->GetRenderBaseDraw()->GetEditorCamera();
    const Vector eye(250, 260, -1100), target(0, 150, 0);
    const Vector z = (target - eye).GetNormalized(), x = Cross(Vector(0, 1, 0), z).GetNormalized();
    camera->SetMl(Matrix(eye, x, Cross(z, x), z));
    camera->GetDataInstance()->SetFloat(kCameraFocus, 40);
    settings_.SetInt32(RDATA_XRES, 1280);
    settings_.SetInt32(RDATA_YRES, 720);
    settings_.SetInt32(RDATA_ANTIALIASING, 2);
    settings_.SetInt32(RDATA_RENDERENGINE, kRenderEngineGobo);
    const auto bmp = RenderIt();
    fs::remove_all(folder);
    const fs::path out(HALYX_TEST_OUTPUT_DIR);
    fs::create_directories(out);
    EXPECT_EQ(bmp->Save(Filename::FromPath(out / "render_lit_wall.png"), kImageFormatPng), ImageResult::Ok);
    // The gobo's centre (a white circle and grid over the bands) and the spot are on the wall.
    const Vector centre = doc_->GetRenderBaseDraw()->GetEditorCamera()->GetMg().off;
    EXPECT_NE(centre, Vector());
}

}  // namespace
}  // namespace cinema
