// Catalogue materials in the host document: names, creation on the main thread only, repair of a lost
// texture shader, zones, the lens-on material and the small setters.
#include "projector/assembly/materials.h"

#include <gtest/gtest.h>

#include <thread>

#include "database_access.h"
#include "db/model_materials.h"
#include "materials_fixture.h"
#include "preferences.h"
#include "shader/projector_texture_shader.h"

namespace cinema {
namespace {

using testing::MaterialsTest;

// Joined at once, so lambdas may capture locals by reference and their results can be read
// afterwards without a lock. The new thread is not the one the fixture marked as main.
template <typename F>
void OnWorker(F&& f) {
    std::thread worker(std::forward<F>(f));
    worker.join();
}

TEST_F(MaterialsTest, NamesFollowTheLabelAndTint) {
    // A tint within a small tolerance of white counts as white and adds nothing to the name.
    // Otherwise the tint follows in upper-case hex: 0.5 x 255 = 127.5 is rounded to 128, which is
    // 80.
    struct Case {
        Vector tint;
        const char* name;
    } cases[] = {{Vector(1, 1, 1), "Plain"},
                 {Vector(0.9995, 0.9995, 0.9995), "Plain"},
                 {Vector(0.5, 0.5, 0.5), "Plain #808080"},
                 {Vector(1, 0, 0), "Plain #FF0000"}};
    for (const Case& c : cases) {
        BaseMaterial* material = ProjectorMaterialForPbr(document_, 2, false, c.tint);
        ASSERT_NE(material, nullptr) << c.name;
        EXPECT_EQ(material->GetName().Utf8(), c.name);
    }
    // Four cases but three materials, since the first two lead to the same name.
    EXPECT_EQ(document_->GetMaterials().size(), 3u);
    // Found again by name: no new material.
    EXPECT_EQ(ProjectorMaterialForPbr(document_, 2, false, Vector(1, 1, 1)),
              document_->SearchMaterial(String("Plain")));
    EXPECT_EQ(document_->GetMaterials().size(), 3u);
    // No label, no id, unknown id, no document: nothing, and no tag.
    EXPECT_EQ(ProjectorMaterialForPbr(document_, 4, false, Vector(1, 1, 1)), nullptr);
    EXPECT_EQ(ProjectorMaterialForPbr(document_, 0, false, Vector(1, 1, 1)), nullptr);
    EXPECT_EQ(ProjectorMaterialForPbr(document_, 99, false, Vector(1, 1, 1)), nullptr);
    EXPECT_EQ(ProjectorMaterialForPbr(nullptr, 2, false, Vector(1, 1, 1)), nullptr);
    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    // Material 4 has no label, so there is no material to apply, and the object must not be left
    // with an empty texture tag.
    ApplyPbrMaterial(op, document_, 4, true, Vector(1, 1, 1));
    EXPECT_EQ(op->GetFirstTag(), nullptr);
    ApplyPbrMaterial(op, document_, 2, false, Vector(1, 1, 1));
    auto* tag = dynamic_cast<TextureTag*>(op->GetFirstTag());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetMaterial(document_)->GetName().Utf8(), "Plain");
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kTextureTagProjection), 6);
    // The tag covers the whole object. The tags of zones, by contrast, name a selection under this
    // key.
    EXPECT_FALSE(tag->GetDataInstance()->Contains(kTextureTagRestriction));
    // The object was never inserted into the document, so the test has to free it.
    BaseObject::Free(op);
}

TEST_F(MaterialsTest, HexColours) {
    // The # is optional, and six or eight digits are accepted. The last two of eight do not affect
    // the colour but must still be hex digits, which is why ff8000c! fails.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"#ff8000", true}, {"ff8000cc", true}, {"FF8000", true},    {"ff80", false},
                 {"#ff800", false}, {"gg8000", false},  {"ff8000c!", false}, {"", false}};
    for (const Case& c : cases) {
        // A value no hex text can give, so the else branch can tell that a failed parse left the
        // colour alone.
        Vector colour(9, 9, 9);
        EXPECT_EQ(ParseHexColour(c.text, colour), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(colour.x, 1.0, 1e-12);
            // Hex 80 is 128, and 128 / 255 is about 0.50196.
            EXPECT_NEAR(colour.y, 0.502, 0.001);
            EXPECT_EQ(colour.z, 0.0);
        } else {
            EXPECT_EQ(colour, Vector(9, 9, 9)) << c.text;
        }
    }
    // A colour that parses is tinted into both colours; one that does not leaves them unset.
    const BaseContainer& plain =
        *ProjectorMaterialForPbr(document_, 2, false, Vector(0.5, 1, 1))->GetDataInstance();
    // The red of #ff8000 is 1 and is halved by the tint; the green, 128 / 255, is multiplied by 1
    // and stays.
    EXPECT_NEAR(plain.GetVector(kMaterialColour).x, 0.5, 1e-12);
    EXPECT_NEAR(plain.GetVector(kMaterialLuminanceColour).y, 128.0 / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(plain.GetFloat(kMaterialLuminanceBrightness), ProjectorPreferences::GetReal1001());
    EXPECT_EQ(plain.GetInt32(kSystemMaterialMarker), kPartMaterialMarker);
    const BaseContainer& odd =
        *ProjectorMaterialForPbr(document_, 3, false, Vector(1, 1, 1))->GetDataInstance();
    EXPECT_FALSE(odd.Contains(kMaterialColour));
    EXPECT_FALSE(odd.Contains(kMaterialLuminanceColour));
}

TEST_F(MaterialsTest, TexturePreviewSizes) {
    // The result is a power of two that covers the longer side: 2048 is 2 to the 11th, while 4097
    // is just above 4096, the 12th, and needs 13. Without a readable picture the answer is 10.
    EXPECT_EQ(TexturePreviewSize(1), 11);  // 2048 x 1024
    EXPECT_EQ(TexturePreviewSize(2), 13);  // a 4097-pixel side
    EXPECT_EQ(TexturePreviewSize(3), 10);  // not a picture
    EXPECT_EQ(TexturePreviewSize(4), 10);  // no such texture
    EXPECT_EQ(TexturePreviewSize(0), 10);
}

TEST_F(MaterialsTest, ABodyMaterialWithTextureGetsTwoShaders) {
    BaseMaterial* body = ProjectorMaterialForPbr(document_, 1, true, Vector(0.5, 0.5, 0.5));
    ASSERT_NE(body, nullptr);
    const BaseContainer& bc = *body->GetDataInstance();
    EXPECT_EQ(body->GetName().Utf8(), "Body #808080");
    EXPECT_TRUE(body->GetChannelState(kChannelColour));
    EXPECT_TRUE(body->GetChannelState(kChannelLuminance));
    EXPECT_EQ(bc.GetInt32(kMaterialBodyTexture), 1);
    EXPECT_EQ(bc.GetInt32(kMaterialPreviewSize), 11);
    BaseShader* colour = body->GetSlotShader(kMaterialColourShader);
    BaseShader* glow = body->GetSlotShader(kMaterialLuminanceShader);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(glow, nullptr);
    // Two separate shaders, not one linked into both slots.
    EXPECT_NE(colour, glow);
    EXPECT_EQ(colour->GetType(), kProjectorTextureShaderId);
    EXPECT_EQ(colour->GetDataInstance()->GetInt32(texture_shader_id::kTextureId), 1);
    // With a texture the tint travels in the shader, which multiplies nothing into the material's
    // name beyond the suffix checked above.
    EXPECT_EQ(colour->GetDataInstance()->GetVector(texture_shader_id::kTint), Vector(0.5, 0.5, 0.5));
    // With a texture the plain luminance brightness is 0 and the preference sets the mix strength
    // instead. The untextured material in HexColours takes its brightness from a preference.
    EXPECT_DOUBLE_EQ(bc.GetFloat(kMaterialLuminanceBrightness), 0.0);
    EXPECT_EQ(bc.GetInt32(kMaterialLuminanceMixMode), 1);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kMaterialLuminanceMix), ProjectorPreferences::GetReal1000());
    EXPECT_EQ(bc.GetInt32(kSystemMaterialMarker), kBodyMaterialMarker);
    EXPECT_TRUE(body->GetBit(BIT_HIDE_IN_MANAGER));
    // The whole setup ends in a single update, not one for each value set.
    EXPECT_EQ(body->GetUpdateCount(), 1u);
    // New materials go first.
    BaseMaterial* plain = ProjectorMaterialForPbr(document_, 2, false, Vector(1, 1, 1));
    EXPECT_EQ(document_->GetFirstMaterial(), plain);
}

TEST_F(MaterialsTest, ALostTextureShaderIsRepairedOnTheMainThreadOnly) {
    // Made by hand under the name that a lookup of material 1 with a white tint searches for, with
    // a shader of another type in the colour slot.
    BaseMaterial* found = BaseMaterial::Alloc();
    found->SetName(String("Body"));
    BaseShader* foreign = BaseShader::Alloc(424700);
    found->InsertShader(foreign);
    found->GetDataInstance()->SetLink(kMaterialColourShader, foreign);
    document_->InsertMaterial(found);

    // On a worker thread the found material comes back as it is, and nothing is made.
    BaseMaterial* seen = nullptr;
    // Starts as a pointer that is not null, so the nullptr checked below must have come from the
    // call.
    BaseMaterial* missing = reinterpret_cast<BaseMaterial*>(1);
    OnWorker([&] {
        seen = ProjectorMaterialForPbr(document_, 1, true, Vector(1, 1, 1));
        missing = ProjectorMaterialForPbr(document_, 2, false, Vector(1, 1, 1));
    });
    EXPECT_EQ(seen, found);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(found->GetSlotShader(kMaterialColourShader), foreign);
    EXPECT_EQ(found->GetUpdateCount(), 0u);
    EXPECT_FALSE(found->GetDataInstance()->Contains(kSystemMaterialMarker));
    EXPECT_EQ(document_->GetMaterials().size(), 1u);

    // On the main thread it gets a new texture shader and the foreign one is freed.
    const BaseLink old(foreign);
    EXPECT_EQ(ProjectorMaterialForPbr(document_, 1, true, Vector(1, 1, 1)), found);
    BaseShader* repaired = found->GetSlotShader(kMaterialColourShader);
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(repaired->GetType(), kProjectorTextureShaderId);
    EXPECT_EQ(old.ForceGetLink(), nullptr);
    // The repair fills the colour slot only. A newly made body material has two shaders, this one
    // ends up with one.
    EXPECT_EQ(found->GetShaders().size(), 1u);
    EXPECT_EQ(found->GetDataInstance()->GetInt32(kMaterialPreviewSize), 11);
    EXPECT_EQ(found->GetDataInstance()->GetInt32(kSystemMaterialMarker), kBodyMaterialMarker);
    EXPECT_EQ(found->GetUpdateCount(), 1u);
    EXPECT_EQ(found->GetName().Utf8(), "Body");
    // Once repaired it stays as it is.
    ProjectorMaterialForPbr(document_, 1, true, Vector(1, 1, 1));
    EXPECT_EQ(found->GetSlotShader(kMaterialColourShader), repaired);
    EXPECT_EQ(found->GetUpdateCount(), 1u);
}

TEST_F(MaterialsTest, ZonesShowTheLensOnMaterialOnlyWhenLit) {
    BaseObject* projector = BaseObject::Alloc(kNullObjectType);
    projector->SetName(String("P1"));
    projector->GetDataInstance()->SetVector(kProjectorGlowColour, Vector(0, 0, 1));
    document_->InsertObject(projector, nullptr);
    LensOnMaterial(projector, document_, 8);
    BaseMaterial* lens_on = FindLensOnMaterial(projector, document_);
    ASSERT_NE(lens_on, nullptr);

    // The fields are slot index, slot name, rest material, lit material and faces. A lit material
    // of 0 means that the zone has none of its own.
    const std::vector<ModelMaterialSlot> zones = {
        {0, "Glass", 7, 8, {0, 1}}, {1, "Rim", 2, 0, {2}}, {2, "Bare", 4, 0, {3}}};
    for (const bool lit : {true, false}) {
        BaseObject* mesh = BaseObject::Alloc(kNullObjectType);
        // An existing tag, put there to show that the zone tags are added behind it and in zone
        // order.
        BaseTag* phong = mesh->MakeTag(kPhongTagType);
        AddMaterialZones(mesh, document_, zones, lit, lens_on);
        // The unlabelled zone is skipped; each selection is followed by its texture tag.
        const std::vector<BaseTag*>& tags = mesh->GetTags();
        // The phong tag plus a selection and a texture tag for each of the two labelled zones: 1 +
        // 2 x 2 = 5.
        ASSERT_EQ(tags.size(), 5u);
        EXPECT_EQ(tags[0], phong);
        EXPECT_EQ(tags[1]->GetName().Utf8(), "MaterialZone 0");
        EXPECT_TRUE(dynamic_cast<SelectionTag*>(tags[1])->GetBaseSelect()->IsSelected(1));
        auto* glass = dynamic_cast<TextureTag*>(tags[2]);
        ASSERT_NE(glass, nullptr);
        EXPECT_EQ(glass->GetDataInstance()->GetString(kTextureTagRestriction).Utf8(), "MaterialZone 0");
        // When lit, the zone takes the projector's own material passed in, not a catalogue
        // material made from id 8. At rest it goes back to the catalogue's LensOff.
        EXPECT_EQ(glass->GetMaterial(document_),
                  lit ? lens_on : document_->SearchMaterial(String("LensOff")));
        EXPECT_EQ(tags[3]->GetName().Utf8(), "MaterialZone 1");
        // Plain in both rounds, because the Rim zone has no lit material to change to.
        EXPECT_EQ(dynamic_cast<TextureTag*>(tags[4])->GetMaterial(document_)->GetName().Utf8(), "Plain");
        BaseObject::Free(mesh);
    }
}

TEST_F(MaterialsTest, TheLensOnMaterialBelongsToOneProjector) {
    BaseObject* projector = BaseObject::Alloc(kNullObjectType);
    projector->SetName(String("P1"));
    projector->GetDataInstance()->SetVector(kProjectorGlowColour, Vector(1, 0.5, 0));
    document_->InsertObject(projector, nullptr);
    EXPECT_EQ(FindLensOnMaterial(projector, document_), nullptr);
    LensOnMaterial(projector, document_, 8);
    BaseMaterial* lens_on = FindLensOnMaterial(projector, document_);
    ASSERT_NE(lens_on, nullptr);
    const BaseContainer& bc = *lens_on->GetDataInstance();
    EXPECT_EQ(lens_on->GetName().Utf8(), "LensOn_P1");
    // Id 8 is green, #00ff00, in the catalogue. The projector's glow colour replaces it in both
    // channels.
    EXPECT_EQ(bc.GetVector(kMaterialColour), Vector(1, 0.5, 0));
    EXPECT_EQ(bc.GetVector(kMaterialLuminanceColour), Vector(1, 0.5, 0));
    EXPECT_DOUBLE_EQ(bc.GetFloat(kMaterialLuminanceBrightness), 1.0);
    EXPECT_EQ(bc.GetInt32(kSystemMaterialMarker), kLensOnMaterialMarker);
    // The link back to the projector is what makes the material its own; the copy below fails on
    // exactly this link.
    EXPECT_EQ(bc.GetLink(kLensOnProjectorLink, document_), projector);
    EXPECT_TRUE(lens_on->GetBit(BIT_HIDE_IN_MANAGER));
    EXPECT_NE(lens_on, document_->SearchMaterial(String("LensOn")));
    const UInt32 updates = lens_on->GetUpdateCount();
    EXPECT_EQ(updates, 1u);
    // A second run with nothing changed sends no update; a colour change does.
    LensOnMaterial(projector, document_, 8);
    EXPECT_EQ(lens_on->GetUpdateCount(), updates);
    projector->GetDataInstance()->SetVector(kProjectorGlowColour, Vector(0, 0, 1));
    LensOnMaterial(projector, document_, 8);
    EXPECT_EQ(lens_on->GetUpdateCount(), updates + 1);

    // A copy links the original's material, which does not link back: it makes its own.
    BaseObject* copy = projector->GetClone();
    copy->SetName(String("P2"));
    document_->InsertObject(copy, nullptr);
    EXPECT_EQ(FindLensOnMaterial(copy, document_), nullptr);
    LensOnMaterial(copy, document_, 8);
    BaseMaterial* own = FindLensOnMaterial(copy, document_);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, lens_on);
    EXPECT_EQ(own->GetName().Utf8(), "LensOn_P2");
    // Making the copy's material must not take the first one away from the original.
    EXPECT_EQ(FindLensOnMaterial(projector, document_), lens_on);

    // Off the main thread nothing changes.
    BaseObject* third = BaseObject::Alloc(kNullObjectType);
    document_->InsertObject(third, nullptr);
    const std::size_t count = document_->GetMaterials().size();
    OnWorker([&] { LensOnMaterial(third, document_, 8); });
    EXPECT_EQ(document_->GetMaterials().size(), count);
    EXPECT_EQ(FindLensOnMaterial(third, document_), nullptr);
}

TEST_F(MaterialsTest, ModelNamesDisplayColourAndSetters) {
    // Starts with an entry to show that names are appended and the list is not cleared.
    std::vector<std::string> names{"kept"};
    const auto database = AcquireProjectorDatabase();
    CollectModelMaterialNames(database.get(), "lens-zones", names);
    // Slot by slot, the rest material before the lit one. Slot 2 uses the material without a label
    // and so adds nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "LensOff", "LensOn", "Plain"}));
    // An empty model name or a missing database adds nothing and leaves the list as it was.
    CollectModelMaterialNames(database.get(), "", names);
    CollectModelMaterialNames(nullptr, "lens-zones", names);
    EXPECT_EQ(names.size(), 4u);

    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    SetObjectDisplayColour(op, Vector(1, 1, 1));
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kObjectDisplayColourMode), 2);
    EXPECT_EQ(op->GetDataInstance()->GetVector(kObjectDisplayColour), Vector(1, 1, 1));
    BaseObject::Free(op);

    BaseMaterial* material = BaseMaterial::Alloc();
    bool changed = false;
    // The setter keeps a reference to changed and only ever needs to raise it, so the test clears
    // the flag itself between calls.
    SetMaterialRealIfChanged set(material, changed);
    set(kMaterialLuminanceMix, 0.0);  // reads 0 already
    EXPECT_FALSE(changed);
    set(kMaterialLuminanceMix, 0.3);
    EXPECT_TRUE(changed);
    changed = false;
    set(kMaterialLuminanceMix, 0.3 + 1e-7);
    EXPECT_FALSE(changed);

    BaseShader* slide = BaseShader::Alloc(424700);
    // Inserted first, so that the material owns the shader; the calls below only link it into a
    // slot.
    material->InsertShader(slide);
    // The first brackets choose the material and the slot, true for luminance and false for
    // transparency. The second take the shader and whether to link it again even if it is already
    // there.
    SetSlideMaterialShader(material, true)(slide, false);
    EXPECT_EQ(material->GetSlotShader(kMaterialLuminanceShader), slide);
    // Linking sends one update each to the material and the shader, and one render update to the
    // material.
    EXPECT_EQ(material->GetUpdateCount(), 1u);
    EXPECT_EQ(slide->GetUpdateCount(), 1u);
    EXPECT_EQ(material->GetRenderUpdateCount(), 1u);
    SetSlideMaterialShader(material, true)(slide, false);  // linked already
    EXPECT_EQ(material->GetUpdateCount(), 1u);
    SetSlideMaterialShader(material, true)(slide, true);  // forced
    EXPECT_EQ(material->GetUpdateCount(), 2u);
    // The other slot is still empty, so the shader is linked there without being forced.
    SetSlideMaterialShader(material, false)(slide, false);
    EXPECT_EQ(material->GetSlotShader(kMaterialTransparencyShader), slide);
    BaseMaterial::Free(material);
}

}  // namespace
}  // namespace cinema
