// Filter transparency in renders: a light shines through a polygon whose material has the transparency
// channel on with a shader in its slot, coloured by the shader where its UV coordinates say.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/in_exclude.h"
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

// A square in the plane z = depth, centred on the axis, as `columns` quads side by side (left to right),
// with UV coordinates that lay one picture over the whole square (its top-left corner at the square's).
PolygonObject* MakeSlide(Float half, Float depth, Int32 columns) {
    PolygonObject* op = PolygonObject::Alloc(2 * (columns + 1), columns);
    Vector* p = op->GetPointW();
    for (Int32 i = 0; i <= columns; ++i) {
        const Float x = -half + 2 * half * i / columns;
        p[2 * i] = {x, -half, depth};
        p[2 * i + 1] = {x, half, depth};
    }
    UVWTag* uvw = UVWTag::Alloc(columns);
    for (Int32 i = 0; i < columns; ++i) {
        op->GetPolygonW()[i] = CPolygon(2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2);
        const Float u0 = Float(i) / columns, u1 = Float(i + 1) / columns;
        uvw->Set(i, {Vector(u0, 1, 0), Vector(u0, 0, 0), Vector(u1, 0, 0), Vector(u1, 1, 0)});
    }
    op->InsertTag(uvw);
    return op;
}

// A 6 x 3.4 m wall at z = 0 seen from 1000 cm in front at 300 x 170 pixels (1 pixel = 2 cm on the wall), lit
// only by a square spot with hard shadows at (0, 0, -500) whose cone covers the wall. A 20 cm slide at
// z = -450 throws its shadow ten times as large: (-100, -100) to (100, 100) on the wall. Its material has the
// transparency channel on with the test picture (red and green over blue and white) in the slot.
class FilterRender : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        folder_ = fs::temp_directory_path() / ("halyx-filter-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        doc_ = std::make_unique<BaseDocument>();
        wall_ = AddViewedWall(*doc_);

        light_ = BaseObject::Alloc(kLightObjectType);
        BaseContainer* lc = light_->GetDataInstance();
        lc->SetInt32(LIGHT_TYPE, LIGHT_TYPE_SQUARESPOT);
        lc->SetInt32(LIGHT_SHADOWTYPE, 2);
        lc->SetFloat(LIGHT_OUTERANGLE, 2 * std::atan(0.8));
        lc->SetFloat(LIGHT_INNERANGLE, 2 * std::atan(0.8));
        lc->SetFloat(LIGHT_BRIGHTNESS, 1.0);
        light_->SetRelPos(Vector(0, 0, -500));
        doc_->InsertObject(light_, nullptr);

        const Filename file = Filename::FromPath(folder_ / "slide.png");
        ASSERT_TRUE(SaveQuarterPicture(file));
        material_ = AddPictureMaterial(*doc_, file, kChannelTransparency, kMaterialTransparencyShader);
        settings_ = ViewedWallSettings();
    }
    void TearDown() override {
        doc_.reset();
        fs::remove_all(folder_);
        PluginRegistry::Instance().Clear();
    }
    PolygonObject* AddSlide(Int32 columns = 1) {
        PolygonObject* slide = MakeSlide(10, -450, columns);
        doc_->InsertObject(slide, nullptr);
        return slide;
    }
    static BaseTag* Texture(BaseObject* op, const BaseMaterial* material, const char* restriction = nullptr) {
        BaseTag* tag = op->MakeTag(kTextureTagType);
        BaseContainer* bc = tag->GetDataInstance();
        bc->SetInt32(kTextureTagProjection, kTextureProjectionUvw);
        if (material) bc->SetLink(kTextureTagMaterial, material);
        if (restriction) bc->SetString(kTextureTagRestriction, String(restriction));
        return tag;
    }
    std::unique_ptr<BaseBitmap> RenderIt() {
        auto bmp = std::make_unique<BaseBitmap>();
        EXPECT_EQ(RenderDocument(doc_.get(), settings_, bmp.get(), 0, nullptr), RENDERRESULT::OK);
        return bmp;
    }
    static Rgb At(const BaseBitmap& bmp, Float x_cm, Float y_cm) { return WallPixel(bmp, x_cm, y_cm); }
    static bool Same(const BaseBitmap& a, const BaseBitmap& b) {
        for (Int32 y = 0; y < 170; ++y) {
            for (Int32 x = 0; x < 300; ++x) {
                Rgb p{}, q{};
                a.GetPixel(x, y, p.r, p.g, p.b);
                b.GetPixel(x, y, q.r, q.g, q.b);
                if (p != q) return false;
            }
        }
        return true;
    }

    fs::path folder_;
    std::unique_ptr<BaseDocument> doc_;
    PolygonObject* wall_ = nullptr;
    BaseObject* light_ = nullptr;
    BaseMaterial* material_ = nullptr;
    BaseContainer settings_;
};

// Hue of a lit pixel: which channels the light kept.
Rgb Kept(const Rgb& c) {
    return {c.r > 100  ? 1
            : c.r == 0 ? 0
                       : -1,
            c.g > 100  ? 1
            : c.g == 0 ? 0
                       : -1,
            c.b > 100  ? 1
            : c.b == 0 ? 0
                       : -1};
}

struct Spot {
    Float x, y;
    Rgb kept;
};

constexpr Rgb kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kWhite{1, 1, 1}, kDark{0, 0, 0};

TEST_F(FilterRender, TheLightTakesTheColourOfTheSlideWhereItsUvSays) {
    BaseObject* slide = AddSlide();
    Texture(slide, material_);
    const auto bmp = RenderIt();
    const Spot spots[] = {
        {-50, 50, kRed},     {50, 50, kGreen},  {-50, -50, kBlue}, {50, -50, kWhite}, {-90, 90, kRed},
        {90, -90, kWhite},   {-30, -70, kBlue}, {150, 0, kWhite},  // outside the slide's shadow
        {-200, 120, kWhite},
    };
    for (const Spot& s : spots) EXPECT_EQ(Kept(At(*bmp, s.x, s.y)), s.kept) << s.x << ", " << s.y;
    // White lets the whole light through: the wall is lit there as without the slide.
    const Rgb through = At(*bmp, 50, -50);
    BaseObject::Free(slide);
    EXPECT_EQ(At(*RenderIt(), 50, -50), through);
}

TEST_F(FilterRender, PolygonsTheMaterialDoesNotMakeTransparentBlock) {
    BaseMaterial* plain = BaseMaterial::Alloc();
    doc_->InsertMaterial(plain);
    BaseMaterial* empty_slot = BaseMaterial::Alloc();
    doc_->InsertMaterial(empty_slot);
    empty_slot->SetChannelState(kChannelTransparency, true);
    BaseMaterial* channel_off = material_->GetClone();
    doc_->InsertMaterial(channel_off);
    channel_off->SetChannelState(kChannelTransparency, false);
    // A blocker in front of the filtering slide, over the bottom-right quarter of its shadow.
    const struct {
        const char* what;
        const BaseMaterial* material;
    } cases[] = {
        {"no texture tag", nullptr},
        {"a material without transparency", plain},
        {"transparency without a shader", empty_slot},
        {"the transparency channel off", channel_off},
    };
    Texture(AddSlide(), material_);
    for (const auto& c : cases) {
        PolygonObject* blocker = MakeSlide(3, -470, 1);
        blocker->SetRelPos(Vector(3, -3, 0));
        doc_->InsertObject(blocker, nullptr);
        if (c.material) Texture(blocker, c.material);
        const auto bmp = RenderIt();
        EXPECT_EQ(Kept(At(*bmp, 50, -50)), kDark) << c.what;
        EXPECT_EQ(Kept(At(*bmp, -50, 50)), kRed) << c.what;
        EXPECT_EQ(Kept(At(*bmp, -50, -50)), kBlue) << c.what;
        BaseObject* gone = blocker;
        BaseObject::Free(gone);
    }
}

TEST_F(FilterRender, ARestrictedTagFiltersItsSelectionOnly) {
    PolygonObject* slide = AddSlide(2);
    auto* selection = static_cast<SelectionTag*>(BaseTag::Alloc(kPolygonSelectionTagType));
    selection->SetName(String("gate"));
    selection->GetBaseSelect()->Select(1);
    slide->InsertTag(selection);
    BaseTag* tag = Texture(slide, material_, "gate");
    auto bmp = RenderIt();
    EXPECT_EQ(Kept(At(*bmp, -50, 50)), kDark);  // the left half has no transparency
    EXPECT_EQ(Kept(At(*bmp, 50, 50)), kGreen);
    EXPECT_EQ(Kept(At(*bmp, 50, -50)), kWhite);
    // A selection of another name covers nothing: the slide blocks all of it.
    tag->GetDataInstance()->SetString(kTextureTagRestriction, String("elsewhere"));
    bmp = RenderIt();
    EXPECT_EQ(Kept(At(*bmp, 50, 50)), kDark);
    EXPECT_EQ(Kept(At(*bmp, 150, 0)), kWhite);
    // A later tag over the whole slide wins over the earlier one.
    Texture(slide, material_);
    bmp = RenderIt();
    EXPECT_EQ(Kept(At(*bmp, -50, 50)), kRed);
}

TEST_F(FilterRender, AnObjectExcludedFromTheShadowsDoesNotFilter) {
    PolygonObject* slide = AddSlide();
    Texture(slide, material_);
    InExcludeData list;
    list.InsertObject(slide, INEXCLUDE_FLAG_SHADOW);
    light_->GetDataInstance()->SetData(LIGHT_EXCLUSION_LIST, MakeInExcludeData(list));
    light_->GetDataInstance()->SetInt32(LIGHT_EXCLUSION_MODE, 1);
    const auto bmp = RenderIt();
    for (const Spot& s : {Spot{-50, 50, kWhite}, Spot{50, 50, kWhite}, Spot{-50, -50, kWhite}})
        EXPECT_EQ(Kept(At(*bmp, s.x, s.y)), s.kept) << s.x << ", " << s.y;
}

TEST_F(FilterRender, WithoutTransparencyThePictureIsTheOpaqueOne) {
    PolygonObject* slide = AddSlide();
    const auto bare = RenderIt();
    EXPECT_EQ(Kept(At(*bare, -50, 50)), kDark);
    material_->SetChannelState(kChannelTransparency, false);
    Texture(slide, material_);
    EXPECT_TRUE(Same(*RenderIt(), *bare));
    // A light without shadows passes every slide as it did.
    light_->GetDataInstance()->SetInt32(LIGHT_SHADOWTYPE, 0);
    const auto unshadowed = RenderIt();
    material_->SetChannelState(kChannelTransparency, true);
    EXPECT_TRUE(Same(*RenderIt(), *unshadowed));
}

// A render reads the slide's points and UVs on its threads while other threads clone the slide (the clones
// share its arrays), write their clones through every accessor and free them: the render sees the slide as
// it was, and so does each clone's clone.
TEST_F(FilterRender, ARenderReadsTheSlideWhileItsClonesAreWrittenAndFreed) {
    PolygonObject* slide = AddSlide(8);
    Texture(slide, material_);
    slide->Message(kMsgUpdate);  // its arrays are written: clones share them
    const auto expected = RenderIt();
    const std::vector<Vector> points = slide->Points();
    const std::vector<UVWStruct> uvs = static_cast<UVWTag*>(slide->GetTag(kUvwTagType))->Entries();
    std::atomic<bool> rendering{true};
    std::vector<std::unique_ptr<BaseBitmap>> renders;
    std::thread render([&] {
        for (int k = 0; k < 3; ++k) renders.push_back(RenderIt());
        rendering = false;
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&, t] {
            for (int round = 0; rendering || round < 20; ++round) {
                BaseObject* copy = slide->GetClone();
                BaseObject* second = copy ? copy->GetClone() : nullptr;
                auto* mesh = dynamic_cast<PolygonObject*>(copy);
                auto* again = dynamic_cast<PolygonObject*>(second);
                ASSERT_TRUE(mesh && again);
                auto* uvw = static_cast<UVWTag*>(mesh->GetTag(kUvwTagType));
                EXPECT_TRUE(mesh->SharesPointsWith(*slide) &&
                            uvw->SharesEntriesWith(*static_cast<UVWTag*>(slide->GetTag(kUvwTagType))));
                mesh->GetPointW()[t] = Vector(1e4 + round, 0, 0);
                mesh->GetPolygonW()[t] = CPolygon(0, 0, 0);
                uvw->Set(t, {Vector(0.5), Vector(0.5), Vector(0.5), Vector(0.5)});
                EXPECT_EQ(mesh->Points()[static_cast<std::size_t>(t)], Vector(1e4 + round, 0, 0));
                EXPECT_EQ(again->Points(), points);
                EXPECT_EQ(static_cast<UVWTag*>(again->GetTag(kUvwTagType))->Entries(), uvs);
                BaseObject::Free(copy);
                BaseObject::Free(second);
            }
        });
    }
    render.join();
    for (std::thread& writer : writers) writer.join();
    for (const auto& seen : renders) EXPECT_TRUE(Same(*seen, *expected));
    EXPECT_EQ(slide->Points(), points);
}

}  // namespace
}  // namespace cinema
