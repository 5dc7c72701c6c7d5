// Camera-mapping texture tags in renders: the tag's material seen through its camera shades the object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host/shader.h"
#include "host/tags.h"
#include "quarter_picture.h"
#include "viewed_wall.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

constexpr Int32 kLuminanceBrightness = 2301;

// A 6 x 3.4 m wall at z = 0 seen from 1000 cm in front at 300 x 170 pixels (1 pixel = 2 cm on the wall), in
// the dark (one light at brightness 0). The map camera stands at (-100, 0, -500) looking at the wall with
// 90 mm on a 36 mm film, a film offset of a quarter width to the right and half a height up (a negative Y
// offset): its 2:1 frame covers x from -150 to 50 cm and y from 0 to 100 cm. The picture: red, green over
// blue, white.
class CameraMapRender : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        folder_ = fs::temp_directory_path() / ("halyx-camera-map-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        doc_ = std::make_unique<BaseDocument>();
        wall_ = AddViewedWall(*doc_);
        dark_ = BaseObject::Alloc(kLightObjectType);
        dark_->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 0.0);
        doc_->InsertObject(dark_, nullptr);

        map_camera_ = BaseObject::Alloc(kCameraObjectType);
        map_camera_->SetRelPos(Vector(-100, 0, -500));
        map_camera_->GetDataInstance()->SetFloat(kCameraFocus, 90.0);
        map_camera_->GetDataInstance()->SetFloat(kCameraAperture, 36.0);
        map_camera_->GetDataInstance()->SetFloat(kCameraFilmOffsetX, 0.25);
        map_camera_->GetDataInstance()->SetFloat(kCameraFilmOffsetY, -0.5);
        doc_->InsertObject(map_camera_, nullptr);

        const Filename file = Filename::FromPath(folder_ / "slide.png");
        ASSERT_TRUE(SaveQuarterPicture(file));
        material_ = AddPictureMaterial(*doc_, file, kChannelLuminance, kMaterialLuminanceShader);
        bitmap_ = material_->GetSlotShader(kMaterialLuminanceShader);
        settings_ = ViewedWallSettings();
    }
    void TearDown() override {
        doc_.reset();
        fs::remove_all(folder_);
        PluginRegistry::Instance().Clear();
    }
    BaseTag* AddTag(const BaseList2D* camera, const BaseList2D* material) {
        BaseTag* tag = wall_->MakeTag(kTextureTagType);
        BaseContainer* bc = tag->GetDataInstance();
        bc->SetInt32(kTextureTagProjection, kTextureProjectionCamera);
        if (camera) bc->SetLink(kTextureTagCamera, camera);
        if (material) bc->SetLink(kTextureTagMaterial, material);
        bc->SetFloat(kTextureTagCameraAspect, 2.0);
        return tag;
    }
    std::unique_ptr<BaseBitmap> RenderIt() {
        auto bmp = std::make_unique<BaseBitmap>();
        EXPECT_EQ(RenderDocument(doc_.get(), settings_, bmp.get(), 0, nullptr), RENDERRESULT::OK);
        return bmp;
    }
    static Rgb At(const BaseBitmap& bmp, Float x_cm, Float y_cm) { return WallPixel(bmp, x_cm, y_cm); }

    fs::path folder_;
    std::unique_ptr<BaseDocument> doc_;
    PolygonObject* wall_ = nullptr;
    BaseObject* map_camera_ = nullptr;
    BaseObject* dark_ = nullptr;
    BaseMaterial* material_ = nullptr;
    BaseShader* bitmap_ = nullptr;
    BaseContainer settings_;
};

constexpr Rgb kBlack{0, 0, 0};

struct Probe {
    Float x, y;
    Rgb colour;
};

// Each quarter of the picture on its quarter of the camera's frame; the dark wall elsewhere.
const Probe kPicture[] = {
    {-100, 75, {255, 0, 0}}, {0, 75, {0, 255, 0}},       {-100, 25, {0, 0, 255}}, {0, 25, {255, 255, 255}},
    {-55, 55, {255, 0, 0}},  {-45, 45, {255, 255, 255}}, {-145, 95, {255, 0, 0}}, {45, 5, {255, 255, 255}},
    {-160, 50, kBlack},      {60, 50, kBlack},           {0, 110, kBlack},        {-100, -12, kBlack},
    {200, 100, kBlack},
};

TEST_F(CameraMapRender, TheMaterialShowsThroughTheCameraFrameOnly) {
    AddTag(map_camera_, material_);
    const auto bmp = RenderIt();
    for (const Probe& p : kPicture) EXPECT_EQ(At(*bmp, p.x, p.y), p.colour) << p.x << ", " << p.y;
    // The render prepared the picture and freed it again.
    ChannelData cd;
    cd.p = Vector(0.25, 0.25, 0.0);
    EXPECT_EQ(bitmap_->Sample(&cd), Vector());
}

TEST_F(CameraMapRender, TagsThatCannotMapAreIgnored) {
    BaseShader* colour = BaseShader::Alloc(kColourShaderType);
    BaseMaterial* colourless = BaseMaterial::Alloc();
    doc_->InsertMaterial(colourless);
    colourless->InsertShader(colour);
    colourless->GetDataInstance()->SetLink(kMaterialLuminanceShader, colour);  // but the channel is off
    BaseMaterial* missing_picture = BaseMaterial::Alloc();
    doc_->InsertMaterial(missing_picture);
    BaseShader* unreadable = BaseShader::Alloc(kBitmapShaderType);
    unreadable->GetDataInstance()->SetFilename(kBitmapShaderFile, Filename::FromPath(folder_ / "none.png"));
    missing_picture->InsertShader(unreadable);
    missing_picture->GetDataInstance()->SetLink(kMaterialLuminanceShader, unreadable);
    missing_picture->SetChannelState(kChannelLuminance, true);
    const struct {
        const char* what;
        const BaseList2D* camera;
        const BaseList2D* material;
        Int32 projection;
    } cases[] = {
        {"no camera", nullptr, material_, kTextureProjectionCamera},
        {"no material", map_camera_, nullptr, kTextureProjectionCamera},
        {"a light for a camera", dark_, material_, kTextureProjectionCamera},
        {"UVW projection", map_camera_, material_, kTextureProjectionUvw},
        {"the luminance channel off", map_camera_, colourless, kTextureProjectionCamera},
        {"a picture that does not load", map_camera_, missing_picture, kTextureProjectionCamera},
    };
    for (const auto& c : cases) {
        BaseTag* tag = AddTag(c.camera, c.material);
        tag->GetDataInstance()->SetInt32(kTextureTagProjection, c.projection);
        const auto bmp = RenderIt();
        for (const Probe& p : kPicture)
            EXPECT_EQ(At(*bmp, p.x, p.y), kBlack) << c.what << " " << p.x << ", " << p.y;
        BaseTag::Free(tag);
    }
}

TEST_F(CameraMapRender, APointBehindTheCameraIsNotMapped) {
    // The camera turned round (looking along -Z from in front of the wall): the wall lies behind it, where
    // a projection without the depth test would land the picture upside down.
    map_camera_->SetMl(Matrix(Vector(-100, 0, -500), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    AddTag(map_camera_, material_);
    const auto bmp = RenderIt();
    for (Float x = -290; x <= 290; x += 20) {
        for (Float y = -160; y <= 160; y += 20) EXPECT_EQ(At(*bmp, x, y), kBlack) << x << ", " << y;
    }
}

TEST_F(CameraMapRender, LuminanceBrightnessScalesAndTagsAddUp) {
    // White at half brightness is 0.5 in linear light (188 encoded); two such tags make full white.
    material_->GetDataInstance()->SetFloat(kLuminanceBrightness, 0.5);
    AddTag(map_camera_, material_);
    EXPECT_EQ(At(*RenderIt(), 0, 25), (Rgb{188, 188, 188}));
    AddTag(map_camera_, material_);
    const auto bmp = RenderIt();
    EXPECT_EQ(At(*bmp, 0, 25), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(*bmp, 0, 75), (Rgb{0, 255, 0}));
}

TEST_F(CameraMapRender, AColourChannelMultipliesTheLitColour) {
    // Lit from the camera (no lights): grey everywhere, red where a red colour material is mapped.
    BaseObject::Free(dark_);
    BaseMaterial* red = BaseMaterial::Alloc();
    doc_->InsertMaterial(red);
    BaseShader* colour = BaseShader::Alloc(kColourShaderType);
    colour->GetDataInstance()->SetVector(kColourShaderColour, Vector(1, 0, 0));
    red->InsertShader(colour);
    red->GetDataInstance()->SetLink(kMaterialColourShader, colour);
    red->SetChannelState(kChannelColour, true);
    red->SetChannelState(kChannelLuminance, false);
    AddTag(map_camera_, red);
    const auto bmp = RenderIt();
    const Rgb inside = At(*bmp, -100, 50), outside = At(*bmp, 100, 50);
    EXPECT_GT(outside.r, 100);
    EXPECT_EQ(outside.r, outside.g);
    EXPECT_EQ(inside, (Rgb{outside.r, 0, 0}));
}

// The maps of an object are projected two at a time: maps that cover nothing (of a green material), a
// parallel camera's among them, beside the map that shows the picture, in every order and count, leave the
// picture the map alone makes.
TEST_F(CameraMapRender, MapsThatCoverNothingLeaveThePictureAsItIs) {
    BaseTag* picture = AddTag(map_camera_, material_);
    const auto alone = RenderIt();
    BaseTag::Free(picture);
    BaseMaterial* green = BaseMaterial::Alloc();
    doc_->InsertMaterial(green);
    BaseShader* colour = BaseShader::Alloc(kColourShaderType);
    colour->GetDataInstance()->SetVector(kColourShaderColour, Vector(0, 1, 0));
    green->InsertShader(colour);
    green->GetDataInstance()->SetLink(kMaterialLuminanceShader, colour);
    green->SetChannelState(kChannelLuminance, true);
    BaseObject* away = BaseObject::Alloc(kCameraObjectType);  // looks away from the wall
    away->SetMl(Matrix(Vector(0, 0, -500), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    doc_->InsertObject(away, nullptr);
    BaseObject* beside = BaseObject::Alloc(kCameraObjectType);  // parallel, its frame off the wall's side
    beside->SetRelPos(Vector(5000, 0, -500));
    beside->GetDataInstance()->SetInt32(kCameraProjection, 1);
    doc_->InsertObject(beside, nullptr);
    const struct {
        const char* what;
        std::vector<const BaseList2D*> cameras;
    } cases[] = {
        {"after one", {away, map_camera_}},
        {"before one", {map_camera_, away}},
        {"between two", {away, map_camera_, beside}},
        {"third of four", {beside, away, map_camera_, away}},
        {"after a parallel one", {beside, map_camera_}},
        {"seventeenth",
         {away, away, away, away, away, away, away, away, away, away, away, away, away, away, away, away,
          map_camera_}},
    };
    for (const auto& c : cases) {
        std::vector<BaseTag*> tags;
        for (const BaseList2D* camera : c.cameras)
            tags.push_back(AddTag(camera, camera == map_camera_ ? material_ : green));
        const auto bmp = RenderIt();
        int differ = 0;
        for (Int32 y = 0; y < alone->GetBh(); ++y)
            for (Int32 x = 0; x < alone->GetBw(); ++x) {
                Int32 r0, g0, b0, r1, g1, b1;
                alone->GetPixel(x, y, r0, g0, b0);
                bmp->GetPixel(x, y, r1, g1, b1);
                differ += r0 != r1 || g0 != g1 || b0 != b1;
            }
        EXPECT_EQ(differ, 0) << c.what;
        for (BaseTag* tag : tags) BaseTag::Free(tag);
    }
}

}  // namespace
}  // namespace cinema
