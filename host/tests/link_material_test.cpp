// Links between nodes, the standard material's channels and shader slots, texture tags, and the scene-file
// form of links.
#include "host/link.h"

#include <gtest/gtest.h>

#include <string>

#include "host/document.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/scene_file.h"
#include "host/shader.h"
#include "host/tags.h"

namespace cinema {
namespace {

TEST(BaseLink, ResolvesOnlyALivingNodeInItsOwnDocument) {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseDocument* other = BaseDocument::Alloc();
    BaseMaterial* material = BaseMaterial::Alloc();
    BaseLink link(material);
    EXPECT_EQ(link.ForceGetLink(), material);
    EXPECT_EQ(link.GetLink(doc), nullptr);  // not in a document yet
    doc->InsertMaterial(material);
    // The link was made before the insertion and not touched since: membership is looked up at
    // each GetLink, not stored when the link is set.
    EXPECT_EQ(link.GetLink(doc), material);
    EXPECT_EQ(link.GetLink(other), nullptr);
    EXPECT_EQ(link.GetLink(nullptr), nullptr);

    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    doc->InsertObject(op, nullptr);
    BaseTag* tag = op->MakeTag(kPhongTagType);
    // A tag counts as part of the document through the object that carries it, and a document
    // counts as part of itself.
    EXPECT_EQ(BaseLink(tag).GetLink(doc), tag);
    EXPECT_EQ(BaseLink(doc).GetLink(doc), doc);

    BaseContainer bc;
    bc.SetLink(9011, material);
    // Copying a container copies the link, not the node it points to, so both containers reach the
    // same material and compare equal.
    const BaseContainer copy = bc;
    EXPECT_EQ(copy.GetLink(9011, doc), material);
    EXPECT_EQ(copy, bc);
    // A freed node is never reached again, even through copies of the link.
    BaseMaterial::Free(material);
    EXPECT_EQ(link.ForceGetLink(), nullptr);
    EXPECT_EQ(copy.GetLink(9011, doc), nullptr);
    EXPECT_TRUE(BaseLink().IsEmpty());
    // An id that was never set gives null, just as a link with a dead target does.
    EXPECT_EQ(bc.GetLink(1, doc), nullptr);
    BaseDocument::Free(other);
    BaseDocument::Free(doc);
}

TEST(StandardMaterial, ChannelsSlotsUpdatesAndClone) {
    BaseMaterial* material = BaseMaterial::Alloc();
    EXPECT_FALSE(material->GetChannelState(kChannelColour));
    material->SetChannelState(kChannelColour, true);
    material->SetChannelState(kChannelReflection, true);
    material->SetChannelState(kChannelCount, true);  // ignored
    EXPECT_TRUE(material->GetChannelState(kChannelColour));
    EXPECT_FALSE(material->GetChannelState(kChannelLuminance));
    EXPECT_TRUE(material->GetChannelState(kChannelReflection));

    BaseShader* colour = BaseShader::Alloc(424600);
    BaseShader* glow = BaseShader::Alloc(424600);
    // Left out of the material's shader list on purpose. It tests the slot lookup below, and since
    // no material owns it, the test has to free it itself.
    BaseShader* foreign = BaseShader::Alloc(424601);
    material->InsertShader(colour);
    material->InsertShader(glow);
    colour->GetDataInstance()->SetInt32(1000, 7);
    BaseContainer& bc = *material->GetDataInstance();
    bc.SetLink(kMaterialColourShader, colour);
    bc.SetLink(kMaterialLuminanceShader, glow);
    bc.SetLink(kMaterialTransparencyShader, foreign);
    EXPECT_EQ(material->GetSlotShader(kMaterialColourShader), colour);
    // A shader outside the material's own list does not fill a slot.
    EXPECT_EQ(material->GetSlotShader(kMaterialTransparencyShader), nullptr);

    // The three counters move separately. The message raises only the general count to 1. The
    // first flag of Update counts preview updates and the second render updates, so the two calls
    // give 2 previews and 1 render.
    material->Message(kMsgUpdate);
    material->Update(true, true);
    material->Update(true, false);
    EXPECT_EQ(material->GetUpdateCount(), 1u);
    EXPECT_EQ(material->GetPreviewUpdateCount(), 2u);
    EXPECT_EQ(material->GetRenderUpdateCount(), 1u);

    material->SetName(String("Body"));
    material->SetBit(BIT_HIDE_IN_MANAGER);
    BaseMaterial* copy = material->GetClone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName().Utf8(), "Body");
    EXPECT_TRUE(copy->GetBit(BIT_HIDE_IN_MANAGER));
    EXPECT_TRUE(copy->GetChannelState(kChannelColour));
    ASSERT_EQ(copy->GetShaders().size(), 2u);
    // The clone's slot links must be moved over to the cloned shaders. Had they kept pointing at
    // the originals, the lookup would return null, because a slot accepts only shaders from its
    // own material's list.
    BaseShader* colour_copy = copy->GetSlotShader(kMaterialColourShader);
    ASSERT_NE(colour_copy, nullptr);
    EXPECT_NE(colour_copy, colour);
    EXPECT_EQ(colour_copy->GetDataInstance()->GetInt32(1000), 7);
    // The second slot must lead to the second copied shader, which shows that each link is matched
    // to its own counterpart and not just to the first one.
    EXPECT_EQ(copy->GetSlotShader(kMaterialLuminanceShader), copy->GetShaders()[1]);
    // Removing and freeing a shader empties its slot.
    BaseShader::Free(colour);
    EXPECT_EQ(material->GetSlotShader(kMaterialColourShader), nullptr);
    EXPECT_EQ(material->GetShaders().size(), 1u);
    // A clone is all or nothing: when one of its shaders cannot be allocated, the result is null
    // and not a material with a shader missing.
    FailNextShaderAllocations(1);
    EXPECT_EQ(material->GetClone(), nullptr);
    // Resets the injected failure so that none is left over for shader allocations in later tests.
    FailNextShaderAllocations(0);
    BaseShader::Free(foreign);
    BaseMaterial::Free(copy);
    BaseMaterial::Free(material);
}

TEST(BaseLink, AllocatedLinksOutliveDocumentsAndAcceptOneType) {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseObject* object = BaseObject::Alloc(kNullObjectType);
    doc->InsertObject(object, nullptr);
    BaseLink* link = BaseLink::Alloc();
    ASSERT_NE(link, nullptr);
    link->SetLink(object);
    EXPECT_EQ(link->GetLink(doc, kNullObjectType), object);
    // The type argument filters the result: a living target in the right document still gives null
    // when its type differs.
    EXPECT_EQ(link->GetLink(doc, kCameraObjectType), nullptr);
    EXPECT_EQ(link->GetLink(nullptr, kNullObjectType), nullptr);
    // Freeing the document frees the object inside it, while the separately allocated link stays
    // valid and has to be freed on its own.
    BaseDocument::Free(doc);
    EXPECT_EQ(link->ForceGetLink(), nullptr);
    // Empty means that no target was set. A link whose target has died resolves to null but is not
    // empty, so IsEmpty cannot stand in for a null check on the resolved node.
    EXPECT_FALSE(link->IsEmpty());
    BaseLink::Free(link);
    // Free takes the pointer by reference and sets it to null, which makes the second call below
    // harmless.
    EXPECT_EQ(link, nullptr);
    BaseLink::Free(link);  // a null link frees nothing
    FailNextLinkAllocations(1);
    EXPECT_EQ(BaseLink::Alloc(), nullptr);
    BaseLink* again = BaseLink::Alloc();
    EXPECT_NE(again, nullptr);
    BaseLink::Free(again);
}

TEST(TextureTag, HoldsItsMaterialByLinkAndGoesFirstOrAfterATag) {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseMaterial* material = BaseMaterial::Alloc();
    doc->InsertMaterial(material);
    BaseObject* op = BaseObject::Alloc(kNullObjectType);
    doc->InsertObject(op, nullptr);
    BaseTag* phong = op->MakeTag(kPhongTagType);
    auto* tag = dynamic_cast<TextureTag*>(BaseTag::Alloc(kTextureTagType));
    ASSERT_NE(tag, nullptr);
    // The second argument names the tag to insert after, so the texture tag lands behind the phong
    // tag at the back of the list.
    op->InsertTag(tag, phong);
    EXPECT_EQ(op->GetTags().back(), tag);
    tag->SetMaterial(material);
    EXPECT_EQ(tag->GetMaterial(doc), material);
    BaseObject* copy = op->GetClone();
    auto* tag_copy = dynamic_cast<TextureTag*>(copy->GetTag(kTextureTagType));
    ASSERT_NE(tag_copy, nullptr);
    // The cloned object is in no document, so the material is fetched without one. Cloning the tag
    // shares the material instead of duplicating it, so freeing that material empties both tags.
    EXPECT_EQ(tag_copy->GetMaterial(), material);
    BaseMaterial::Free(material);
    EXPECT_EQ(tag->GetMaterial(doc), nullptr);
    EXPECT_EQ(tag_copy->GetMaterial(), nullptr);
    // The clone was never inserted, so freeing the document would not reach it.
    BaseObject::Free(copy);
    BaseDocument::Free(doc);
}

TEST(LinkSceneForm, LinksSurviveSaveAndLoad) {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseMaterial* slide = BaseMaterial::Alloc();
    BaseMaterial* glow = BaseMaterial::Alloc();
    doc->InsertMaterial(slide);
    doc->InsertMaterial(glow);
    BaseShader* shader = BaseShader::Alloc(kColourShaderType);  // a shader the file can make again
    glow->InsertShader(shader);
    glow->GetDataInstance()->SetLink(kMaterialColourShader, shader);
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    doc->InsertObject(root, nullptr);
    BaseObject* child = BaseObject::Alloc(kNullObjectType);
    child->SetName(String("Projector"));
    child->InsertUnder(root);
    auto* tag = dynamic_cast<TextureTag*>(child->MakeTag(kTextureTagType));
    tag->SetMaterial(glow);
    child->GetDataInstance()->SetLink(9010, slide);
    // Together with the tag's link from child to glow, this makes a cycle between an object and a
    // material. Whichever of the two is read first, one link points at an element that comes
    // later.
    glow->GetDataInstance()->SetLink(1067157, child);
    BaseObject* stray = BaseObject::Alloc(kNullObjectType);
    root->GetDataInstance()->SetLink(5, stray);  // outside the document: written empty

    std::string text;
    String error;
    ASSERT_TRUE(WriteSceneText(*doc, text, &error)) << error.Utf8();
    // Paths count from zero by position: glow was inserted after slide, so it is materials[1], and
    // the child under the first object is objects[0].children[0].
    EXPECT_NE(text.find("\"link\": \"materials[1]\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"link\": \"objects[0].children[0]\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"link\": \"materials[1].shaders[0]\""), std::string::npos) << text;
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    BaseObject* projector = loaded->GetFirstObject()->GetDown();
    BaseMaterial* loaded_glow = loaded->GetMaterials()[1];
    EXPECT_EQ(dynamic_cast<TextureTag*>(projector->GetFirstTag())->GetMaterial(loaded.get()), loaded_glow);
    EXPECT_EQ(projector->GetDataInstance()->GetLink(9010, loaded.get()), loaded->GetMaterials()[0]);
    EXPECT_EQ(loaded_glow->GetDataInstance()->GetLink(1067157, loaded.get()), projector);
    EXPECT_EQ(loaded_glow->GetSlotShader(kMaterialColourShader), loaded_glow->GetFirstShader());
    // The entry for the stray target is still in the container after loading, as an empty link, so
    // the id is not lost.
    const GeData* empty = loaded->GetFirstObject()->GetDataInstance()->GetDataPointer(5);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetBaseLink()->IsEmpty());

    // A link to an element the file does not hold is named.
    const auto broken = ReadSceneText(
        R"({"format": "halyx.scene", "version": 1, "objects": [
            {"type": 5140, "data": [{"id": 9010, "link": "materials[3]"}]}]})",
        &error);
    // The file holds no materials, so index 3 cannot resolve. The whole load is refused, and the
    // error quotes the path.
    EXPECT_EQ(broken, nullptr);
    EXPECT_NE(error.Utf8().find("materials[3]"), std::string::npos) << error.Utf8();
    BaseObject::Free(stray);
    BaseDocument::Free(doc);
}

// A scene hook's links (the projector groups, say) name elements of the file like any other node's and
// resolve when the file is read.
TEST(LinkSceneForm, AHooksLinksResolveOnLoad) {
    // The registry is shared by the whole process, so it is emptied before and after the test. The
    // hook is registered before the document is made, and it has to stay registered until the text
    // has been read back, since both documents are asked for it.
    PluginRegistry::Instance().Clear();
    ASSERT_TRUE(RegisterSceneHookPlugin(1069639, "Hook", 0, nullptr, 3000, 0));
    BaseDocument doc;
    BaseObject* first = BaseObject::Alloc(kNullObjectType);
    BaseObject* second = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(first, nullptr);
    // The third argument places this object after the first as a sibling, which gives it the path
    // objects[1] and makes it GetNext of the first object after loading.
    doc.InsertObject(second, nullptr, first);
    BaseMaterial* material = BaseMaterial::Alloc();
    doc.InsertMaterial(material);
    BaseContainer& hook = *doc.FindSceneHook(1069639)->GetDataInstance();
    hook.SetLink(9201, second);
    hook.SetLink(9202, material);

    std::string text;
    String error;
    ASSERT_TRUE(WriteSceneText(doc, text, &error)) << error.Utf8();
    EXPECT_NE(text.find("\"link\": \"objects[1]\""), std::string::npos) << text;
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    BaseSceneHook* loaded_hook = loaded->FindSceneHook(1069639);
    ASSERT_NE(loaded_hook, nullptr);
    const BaseContainer& data = *loaded_hook->GetDataInstance();
    EXPECT_EQ(data.GetLink(9201, loaded.get()), loaded->GetFirstObject()->GetNext());
    EXPECT_EQ(data.GetLink(9202, loaded.get()), loaded->GetMaterials()[0]);
    PluginRegistry::Instance().Clear();
}

}  // namespace
}  // namespace cinema
