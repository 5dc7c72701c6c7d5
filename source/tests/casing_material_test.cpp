// The custom casing material: its name, its two painting shaders, its lookup, and the texture as a file.
#include "projector/assembly/casing_material.h"

#include <gtest/gtest.h>

#include <thread>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "materials_fixture.h"
#include "preferences.h"
#include "projector/assembly/materials.h"
#include "scratch_folder.h"
#include "shader/projector_texture_shader.h"

namespace cinema {
namespace {

using testing::MaterialsTest;
namespace id = texture_shader_id;

// Lens offsets are left at their defaults, which the names below show as 0.0,0.0. The colour is
// not part of the record and is passed beside it.
CasingMaterialSpec Spec(Float width, bool branded) {
    CasingMaterialSpec spec;
    spec.width = width;
    spec.height = 40.0;
    spec.depth = 110.0;
    spec.lens_diameter = 10.0;
    spec.branded = branded;
    return spec;
}

// Materials are looked up by this name, so two paintings that differ must not share one. White and
// branded add nothing to the name; any other colour or an unbranded casing adds a suffix.
TEST(CustomCasingMaterialName, CarriesEverythingThatChangesThePainting) {
    const Vector white(1, 1, 1);
    EXPECT_EQ(CustomCasingMaterialName(Spec(80, true), white).Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0");
    EXPECT_EQ(CustomCasingMaterialName(Spec(80, false), white).Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0 unbranded");
    EXPECT_EQ(CustomCasingMaterialName(Spec(80, true), Vector(1, 0, 0)).Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0 #FF0000");
    // Sizes are written with one decimal: 80.04 becomes 80.0 and shares the name, while 80.06
    // becomes 80.1 and does not.
    EXPECT_EQ(CustomCasingMaterialName(Spec(80.0, true), white),
              CustomCasingMaterialName(Spec(80.04, true), white));
    EXPECT_NE(CustomCasingMaterialName(Spec(80.0, true), white),
              CustomCasingMaterialName(Spec(80.06, true), white));
    // A builder's casing: the frame's clamped offsets, unbranded and white.
    CasingParams casing;
    casing.lens_diameter = 16.0;
    // The offset of 60 lies beyond the front face; with a width of 80 and a diameter of 16 the
    // frame holds it at 80 / 2 - 16 / 2 = 32.
    casing.lens_offset_x = 60.0;
    EXPECT_EQ(CasingMaterialNameFromParams(casing, ResolveProceduralCasingFrame(casing)).Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 16.0 at 32.0,0.0 unbranded");
}

TEST_F(MaterialsTest, ACasingMaterialIsMadeOnceAndSharedByItsName) {
    CasingMaterialSpec spec = Spec(80.0, false);
    spec.lens_offset_x = 5.0;
    BaseMaterial* material = CustomCasingMaterial(document_, spec, Vector(1, 1, 1));
    ASSERT_NE(material, nullptr);
    const BaseContainer& bc = *material->GetDataInstance();
    EXPECT_TRUE(material->GetChannelState(kChannelColour));
    EXPECT_TRUE(material->GetChannelState(kChannelLuminance));
    EXPECT_EQ(bc.GetInt32(kMaterialBodyTexture), 1);
    EXPECT_EQ(bc.GetInt32(kMaterialPreviewSize), 11);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kMaterialLuminanceBrightness), 0.0);
    EXPECT_EQ(bc.GetInt32(kMaterialLuminanceMixMode), 1);
    // Compared with the preference itself and not with a number, so the case holds whatever the
    // preference is set to.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kMaterialLuminanceMix), ProjectorPreferences::GetReal1000());
    EXPECT_EQ(bc.GetInt32(kSystemMaterialMarker), kBodyMaterialMarker);
    EXPECT_TRUE(material->GetBit(BIT_HIDE_IN_MANAGER));
    EXPECT_EQ(material->GetUpdateCount(), 1u);
    // Both slots must carry the same settings, at a hundredth of the record's lengths: width 80
    // becomes 0.8, depth 110 becomes 1.1 and offset 5 becomes 0.05.
    for (const Int32 slot : {kMaterialColourShader, kMaterialLuminanceShader}) {
        BaseShader* shader = material->GetSlotShader(slot);
        ASSERT_NE(shader, nullptr) << slot;
        const BaseContainer& s = *shader->GetDataInstance();
        EXPECT_DOUBLE_EQ(s.GetFloat(id::kCasingWidth), 0.8);
        EXPECT_DOUBLE_EQ(s.GetFloat(id::kCasingDepth), 1.1);
        EXPECT_DOUBLE_EQ(s.GetFloat(id::kLensOffsetX), 0.05);
        EXPECT_DOUBLE_EQ(s.GetFloat(id::kLensDiameter), 0.1);
        EXPECT_TRUE(s.GetBool(id::kUnbranded));
        EXPECT_EQ(s.GetVector(id::kFallbackColour), Vector(1, 1, 1));
    }
    // The slots have separate shaders with equal settings, not one shader in two places.
    EXPECT_NE(material->GetSlotShader(kMaterialColourShader),
              material->GetSlotShader(kMaterialLuminanceShader));

    // Widths 80.00 and 80.04 share it; one already there comes back untouched, whatever its shaders.
    spec.width = 80.04;
    // Takes one of the two shaders away so that a repair would show: had the lookup filled the
    // slots again, the count below would be 2.
    BaseShader* first = material->GetShaders().front();
    BaseShader::Free(first);
    EXPECT_EQ(CustomCasingMaterial(document_, spec, Vector(1, 1, 1)), material);
    EXPECT_EQ(material->GetShaders().size(), 1u);
    EXPECT_EQ(material->GetUpdateCount(), 1u);
    EXPECT_EQ(document_->GetMaterials().size(), 1u);
    // Off the main thread a missing one is not made.
    BaseMaterial* elsewhere = reinterpret_cast<BaseMaterial*>(1);
    // The result starts as a non-null marker that is never dereferenced, so a null afterwards must
    // come from the call. Width 90 gives a name the document does not have yet; an existing name
    // would not test the refusal to make one.
    std::thread worker(
        [&] { elsewhere = CustomCasingMaterial(document_, Spec(90, false), Vector(1, 1, 1)); });
    // The thread writes to a local variable through a reference, so it must finish before that
    // variable is read or goes out of scope.
    worker.join();
    EXPECT_EQ(elsewhere, nullptr);
    EXPECT_EQ(document_->GetMaterials().size(), 1u);
    EXPECT_EQ(CustomCasingMaterial(nullptr, spec, Vector(1, 1, 1)), nullptr);
}

TEST_F(MaterialsTest, ABodyWearsTheCasingMaterialOrAWhiteDisplayColour) {
    CasingParams casing;
    const CasingFrame frame = ResolveProceduralCasingFrame(casing);
    BaseObject* bare = BaseObject::Alloc(kNullObjectType);
    ApplyCustomCasingMaterial(bare, document_, casing, frame);  // made here, on the main thread
    auto* tag = dynamic_cast<TextureTag*>(bare->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    // The second lookup finds by name the material that the first call made, so equal pointers
    // show that the tag refers to the shared one.
    EXPECT_EQ(tag->GetMaterial(document_), CustomCasingMaterialFromParams(document_, casing, frame));
    BaseObject* other = BaseObject::Alloc(kNullObjectType);
    // Without a document there is nowhere to keep a material, so the body gets no tag and is shown
    // in plain white instead.
    ApplyCustomCasingMaterial(other, nullptr, casing, frame);
    EXPECT_EQ(other->GetFirstTag(), nullptr);
    EXPECT_EQ(other->GetDataInstance()->GetInt32(kObjectDisplayColourMode), kDisplayColourOn);
    EXPECT_EQ(other->GetDataInstance()->GetVector(kObjectDisplayColour), Vector(1, 1, 1));
    // A null object must simply be tolerated; returning from the call is the whole check.
    ApplyCustomCasingMaterial(nullptr, document_, casing, frame);
    // Neither object was put into a document, so the test still owns both and has to free them.
    BaseObject::Free(bare);
    BaseObject::Free(other);
}

TEST(RenderCasingTexture, WritesA2048PixelPng) {
    common_ketra::testing::ScratchFolder folder;
    CasingParams casing;
    casing.lens_diameter = 16.0;
    casing.lens_offset_x = 20.0;
    const Filename file = Filename::FromPath(folder.path() / "casing.png");
    ASSERT_TRUE(RenderCasingTexture(file, casing, ResolveProceduralCasingFrame(casing)));
    BaseBitmap picture;
    ASSERT_EQ(picture.Init(file), ImageResult::Ok);
    // Just the longer side is pinned; the picture need not be square.
    EXPECT_EQ(std::max(picture.GetBw(), picture.GetBh()), 2048);
    // For a person to look at.
    const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "casing_material";
    // copy_file does not make folders, and without overwrite_existing it would throw on the second
    // run, when the picture is already there.
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(folder.path() / "casing.png", out / "casing_80x40x110_lens16_at20.png",
                               std::filesystem::copy_options::overwrite_existing);

    // A missing parent folder is not created; the save fails and the result is false.
    EXPECT_FALSE(RenderCasingTexture(Filename::FromPath(folder.path() / "missing" / "a.png"), casing,
                                     ResolveProceduralCasingFrame(casing)));
    // The same arguments succeeded above, so this failure can only be due to the refused
    // allocation.
    FailNextBitmapAllocations(1);
    EXPECT_FALSE(RenderCasingTexture(file, casing, ResolveProceduralCasingFrame(casing)));
    // Clears whatever is still armed, so that the flat casing below fails for its own reason.
    FailNextBitmapAllocations(0);
    CasingParams flat;
    // A body without width has no face to paint, so no picture is made.
    flat.body_width = 0.0;
    EXPECT_FALSE(RenderCasingTexture(file, flat, CasingFrame{}));
}

}  // namespace
}  // namespace cinema
