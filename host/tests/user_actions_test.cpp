// What the host sends a node when the user works on it, the qualifier state, the host's own shaders and the
// undo of a deleted material.
#include "host/user_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "host/document.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/material.h"
#include "host/node_data.h"
#include "host/object.h"
#include "host/plugins.h"
#include "host/shader.h"

namespace cinema {
namespace {

// Ties the registration in SetUp to the objects the tests allocate; with another id they would not
// carry a RecordingObject for Log to read.
constexpr Int32 kRecordingObject = 424250;

// Records the messages it receives with their payloads.
class RecordingObject : public ObjectData {
public:
    static NodeData* Alloc() { return new RecordingObject; }
    // Each message becomes one string, its type number followed by what its payload says. A
    // document message of kind 1010 about the receiver itself, with a document, reads
    // "1001078:1010:self:document". Tests compare whole lists of these, so order and number of
    // messages count too.
    bool Message(GeListNode* node, Int32 type, void* data) override {
        // Updates are left out of the log, so the exact lists below do not depend on how many of
        // them are sent.
        if (type == kMsgUpdate) return true;
        std::string entry = std::to_string(type);
        // The type decides what data points to, so it is tested before the cast. With a null
        // payload the entry is the bare number.
        if (type == kMsgDescriptionValidate && data)
            entry += ":" + std::to_string(static_cast<const DescriptionPostSet*>(data)->id[0].id);
        if (type == kMsgMenuPrepare) entry += data ? ":document" : ":none";
        if (type == MSG_DOCUMENTINFO) {
            const auto* info = static_cast<const DocumentInfoData*>(data);
            // The node in the payload is compared with the receiver: ":self" when they are the
            // same, ":other" when they differ, and nothing when the payload names no node, as
            // after a load.
            entry += ":" + std::to_string(info->type) +
                     (info->node == node ? ":self"
                      : info->node       ? ":other"
                                         : "");
            if (info->doc) entry += ":document";
        }
        log.push_back(entry);
        return true;
    }
    std::vector<std::string> log;
};

// Gives each test an empty document and a registry holding just the recording plugin. The registry
// is shared by the process, so it is cleared before and after.
class UserActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(
            RegisterObjectPlugin(kRecordingObject, "Recording", 0, &RecordingObject::Alloc, "", nullptr, 0));
        document_.reset(BaseDocument::Alloc());
    }
    void TearDown() override {
        // The document is released here and not left to the member's destructor, which runs after
        // TearDown: its objects should go while their plugin is still registered.
        document_.reset();
        PluginRegistry::Instance().Clear();
    }
    // Returns the live list, not a copy, so it is valid just as long as the object. The object
    // must have been made from kRecordingObject.
    static std::vector<std::string>& Log(BaseObject* op) { return op->GetNodeData<RecordingObject>()->log; }

    // Documents come from BaseDocument::Alloc and have to go back through Free, so the default
    // deleter of unique_ptr would not do.
    struct FreeDocument {
        void operator()(BaseDocument* d) const { BaseDocument::Free(d); }
    };
    std::unique_ptr<BaseDocument, FreeDocument> document_;
};

TEST_F(UserActionsTest, SetsDragsAndCreationsSendTheirMessages) {
    BaseObject* op = CreateObjectAsUser(document_.get(), kRecordingObject);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetDocument(), document_.get());
    EXPECT_TRUE(SetParameterAsUser(op, DescID(1234), GeData(Int32(5))));
    EXPECT_EQ(op->GetDataInstance()->GetInt32(1234), 5);
    // Each value of a drag is set and announced in turn, and one closing message follows: two
    // values give "19:77" twice and then "32". The last value, 2.0, is the one that stays.
    DragParameterAsUser(op, DescID(77), {GeData(1.0), GeData(2.0)});
    EXPECT_EQ(op->GetDataInstance()->GetFloat(77), 2.0);
    EXPECT_EQ(Log(op),
              (std::vector<std::string>{"22:document", "19:1234", "1021543", "19:77", "19:77", "32"}));
    EXPECT_FALSE(SetParameterAsUser(nullptr, DescID(1), GeData(1.0)));
}

TEST_F(UserActionsTest, LoadsAndMergesAnnounceThemselves) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halyx-user-actions-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    BaseObject* saved = BaseObject::Alloc(kRecordingObject);
    document_->InsertObject(saved, nullptr);
    BaseMaterial* material = BaseMaterial::Alloc();
    material->SetName(String("Merged material"));
    document_->InsertMaterial(material);
    const Filename file = Filename::FromPath(folder / "scene.json");
    ASSERT_TRUE(SaveDocument(document_.get(), file));

    std::unique_ptr<BaseDocument, FreeDocument> loaded(LoadDocument(file));
    ASSERT_NE(loaded, nullptr);
    // Loading sends the object a single message, with the document but without a node.
    EXPECT_EQ(Log(loaded->GetFirstObject()), (std::vector<std::string>{"1001078:1001:document"}));

    BaseObject* existing = BaseObject::Alloc(kRecordingObject);
    std::unique_ptr<BaseDocument, FreeDocument> target(BaseDocument::Alloc());
    target->InsertObject(existing, nullptr);
    ASSERT_TRUE(MergeDocument(target.get(), file));
    BaseObject* merged = existing->GetNext();
    ASSERT_NE(merged, nullptr);
    // Objects already in the target hear of the merged one as another node. The merged object
    // first gets the same message as after a load, then the merge message about itself.
    EXPECT_EQ(Log(existing), (std::vector<std::string>{"1001078:1010:other:document"}));
    EXPECT_EQ(Log(merged), (std::vector<std::string>{"1001078:1001:document", "1001078:1010:self:document"}));
    EXPECT_NE(target->SearchMaterial(String("Merged material")), nullptr);
    String error;
    // A missing file makes the merge fail and fills the error text. The pointer is optional, as
    // the call above leaves it out.
    EXPECT_FALSE(MergeDocument(target.get(), Filename::FromPath(folder / "missing.json"), &error));
    EXPECT_FALSE(error.IsEmpty());
    std::filesystem::remove_all(folder);
}

// Selecting by name: the first object of each name in tree order (children too), the first named becoming
// the active one; a name no object has changes nothing; no name clears the selection.
TEST_F(UserActionsTest, ObjectsAreSelectedByName) {
    BaseObject* parent = BaseObject::Alloc(kRecordingObject);
    BaseObject* child = BaseObject::Alloc(kRecordingObject);
    BaseObject* twin = BaseObject::Alloc(kRecordingObject);
    parent->SetName(String("Truss"));
    child->SetName(String("Facade 2"));
    twin->SetName(String("Facade 2"));
    document_->InsertObject(twin, nullptr);
    document_->InsertObject(parent, nullptr);  // first, before the twin
    document_->InsertObject(child, parent);
    const auto selected = [this] {
        std::vector<BaseObject*> objects;
        document_->GetActiveObjects(objects);
        return objects;
    };
    // The event count is shared and may already be above zero, so the test checks that it grows,
    // not its value.
    const Int64 events = EventAddCount();
    std::string missing;
    // Tree order is parent, child, twin, so "Facade 2" finds the child and never the twin. The
    // selection is listed in tree order, but the active object follows the order of the names,
    // which makes it the child.
    ASSERT_TRUE(SelectObjectsAsUser(document_.get(), {"Facade 2", "Truss"}, missing));
    EXPECT_EQ(selected(), (std::vector<BaseObject*>{parent, child}));
    EXPECT_EQ(document_->GetActiveObject(), child);
    EXPECT_GT(EventAddCount(), events);

    // "Truss" exists, yet one unknown name fails the whole call. The earlier selection and the
    // active child must survive it, so nothing may be changed before all names are found.
    EXPECT_FALSE(SelectObjectsAsUser(document_.get(), {"Truss", "Facade 9"}, missing));
    EXPECT_EQ(missing, "Facade 9");
    EXPECT_EQ(selected(), (std::vector<BaseObject*>{parent, child}));
    ASSERT_TRUE(SelectObjectsAsUser(document_.get(), {}, missing));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(document_->GetActiveObject(), nullptr);
    EXPECT_FALSE(SelectObjectsAsUser(nullptr, {}, missing));
}

TEST(InputQualifiers, TheKeyboardAnswersTheHeldQualifiers) {
    // Input state is global to the process, so whatever an earlier test left held or scripted has
    // to go first.
    ResetInputState();
    BaseContainer state;
    SetInputQualifiers(QUALIFIER_SHIFT);
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), QUALIFIER_SHIFT);
    // Asking the keyboard for channel 7 is refused, even with a qualifier held. The mouse query
    // below does answer, and carries the same qualifier.
    EXPECT_FALSE(GetInputState(BFM_INPUT_KEYBOARD, 7, state));
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), QUALIFIER_SHIFT);
    // Makes exactly the next query fail, whatever it asks for. The reset that follows also lets go
    // of the held qualifier, hence the 0 at the end.
    FailNextInputStates(1);
    EXPECT_FALSE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
    ResetInputState();
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_QUALIFIER), 0);
}

TEST(HostShaders, ColourAndBitmapShadersComeWithTheirValues) {
    // With no plugins registered, the two shader types can come only from the host itself.
    PluginRegistry::Instance().Clear();
    BaseShader* colour = BaseShader::Alloc(kColourShaderType);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetDataInstance()->GetVector(kColourShaderColour), Vector(1.0, 1.0, 1.0));
    EXPECT_EQ(colour->GetDataInstance()->GetFloat(kColourShaderBrightness), 1.0);
    colour->GetDataInstance()->SetVector(kColourShaderColour, Vector(0.5, 0.25, 1.0));
    colour->GetDataInstance()->SetFloat(kColourShaderBrightness, 0.5);
    // The sample is the colour times the brightness: 0.5, 0.25 and 1.0 at brightness 0.5 give
    // 0.25, 0.125 and 0.5. A null argument is accepted here.
    EXPECT_EQ(colour->Sample(nullptr), Vector(0.25, 0.125, 0.5));
    BaseShader* picture = BaseShader::Alloc(kBitmapShaderType);
    ASSERT_NE(picture, nullptr);
    // The file entry exists from the start but is empty, so code can tell a bitmap shader without
    // a file from one lacking the entry.
    EXPECT_TRUE(picture->GetDataInstance()->Contains(kBitmapShaderFile));
    EXPECT_FALSE(picture->GetDataInstance()->GetFilename(kBitmapShaderFile).IsPopulated());
    BaseShader::Free(colour);
    BaseShader::Free(picture);
}

TEST(MaterialUndo, ADeletedMaterialComesBackInItsPlace) {
    BaseDocument* document = BaseDocument::Alloc();
    for (const char* name : {"first", "second", "third"}) {
        BaseMaterial* m = BaseMaterial::Alloc();
        m->SetName(String(name));
        m->GetDataInstance()->SetInt32(7, 3);
        document->InsertMaterial(m);
    }
    BaseMaterial* second = document->SearchMaterial(String("second"));
    // The shader and entry 7 are there to show that the undo brings back the contents of the
    // material along with its name.
    second->InsertShader(BaseShader::Alloc(kColourShaderType));
    ASSERT_TRUE(document->StartUndo());
    // Recorded while the material is still in the list, since its place and contents have to be
    // captured before Remove and Free. After Free the pointer second must not be used.
    ASSERT_TRUE(document->AddUndo(UNDOTYPE::DELETEOBJ, second));
    second->Remove();
    BaseMaterial::Free(second);
    ASSERT_TRUE(document->EndUndo());
    ASSERT_EQ(document->GetMaterials().size(), 2u);
    ASSERT_TRUE(document->DoUndo());
    ASSERT_EQ(document->GetMaterials().size(), 3u);
    // Index 1 lies between "first" and "third"; a material simply appended again would be at index
    // 2. It is fetched from the document because the old pointer is dead.
    const BaseMaterial* back = document->GetMaterials()[1];
    EXPECT_EQ(back->GetName().Utf8(), "second");
    EXPECT_EQ(back->GetDataInstance()->GetInt32(7), 3);
    EXPECT_EQ(back->GetShaders().size(), 1u);
    EXPECT_EQ(back->GetDocument(), document);
    // A material of another document or none is not recorded.
    BaseMaterial* loose = BaseMaterial::Alloc();
    document->StartUndo();
    EXPECT_FALSE(document->AddUndo(UNDOTYPE::DELETEOBJ, loose));
    document->EndUndo();
    BaseMaterial::Free(loose);
    BaseDocument::Free(document);
}

}  // namespace
}  // namespace cinema
