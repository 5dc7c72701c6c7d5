#include "host/scene_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/base_draw.h"
#include "host/file_io.h"
#include "host/gradient.h"
#include "host/hyper_file.h"
#include "host/material.h"
#include "host/memory.h"
#include "host/plugins.h"

namespace cinema {
namespace {

constexpr Int32 kHoldType = 424400;    // an object whose plugin data keeps state in the file
constexpr Int32 kPairType = 424401;    // a custom data type
constexpr Int32 kHookType = 424402;    // a scene hook
constexpr Int32 kPostType = 424403;    // a video post
constexpr Int32 kShaderType = 424404;  // a shader that writes defaults

struct PairRecord : CustomDataType {
    Int32 count = 3;
    Float ratio = 1.5;
};

class PairType : public CustomDataTypeClass {
public:
    Int32 GetId() const override { return kPairType; }
    CustomDataType* AllocData() override {
        void* block = AllocateHostMemory(sizeof(PairRecord));
        return block ? new (block) PairRecord() : nullptr;
    }
    void FreeData(CustomDataType* data) override { FreeHostMemory(data); }
    bool CopyData(const CustomDataType* source, CustomDataType* destination) const override {
        *static_cast<PairRecord*>(destination) = *static_cast<const PairRecord*>(source);
        return true;
    }
    Int32 Compare(const CustomDataType* left, const CustomDataType* right) const override {
        const auto* a = static_cast<const PairRecord*>(left);
        const auto* b = static_cast<const PairRecord*>(right);
        return a->count == b->count && a->ratio == b->ratio ? 0 : 1;
    }
    bool WriteData(const CustomDataType* data, HyperFile* file) const override {
        const auto* r = static_cast<const PairRecord*>(data);
        return file->WriteInt32(r->count) && file->WriteFloat64(r->ratio);
    }
    bool ReadData(CustomDataType* data, HyperFile* file, Int32 level) override {
        auto* r = static_cast<PairRecord*>(data);
        return level == 2 && file->ReadInt32(&r->count) && file->ReadFloat64(&r->ratio);
    }
    const char* GetResourceSym() const override { return "PAIR"; }
};

// Writes its defaults (10 = 5, 11 = 0.5) and keeps a mode and a point in the file.
class HoldData : public ObjectData {
public:
    bool Init(GeListNode* node, bool is_clone_init) override {
        if (is_clone_init) return true;
        BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
        bc->SetInt32(10, 5);
        bc->SetFloat(11, 0.5);
        return true;
    }
    bool Read(GeListNode*, HyperFile* file, Int32 level) override {
        read_level = level;
        return level < 1 || (file->ReadInt32(&mode) && file->ReadVector(&point));
    }
    bool Write(const GeListNode*, HyperFile* file) const override {
        return !refuse_write && file->WriteInt32(mode) && file->WriteVector(point);
    }
    Int32 mode = 0;
    Vector point;
    Int32 read_level = -1;
    static inline bool refuse_write = false;
};

class DefaultsShader : public ShaderData {
public:
    bool Init(GeListNode* node, bool) override {
        static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(1020, 1);
        return true;
    }
};

class SceneFileTest : public testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterCustomDataTypePlugin("Pair", 0, new PairType, 2));
        ASSERT_TRUE(RegisterObjectPlugin(
            kHoldType, "Hold", 0, [] { return static_cast<NodeData*>(new HoldData); }, "", nullptr, 1));
        ASSERT_TRUE(RegisterSceneHookPlugin(kHookType, "Hook", 0, nullptr, 0, 0));
        ASSERT_TRUE(RegisterVideoPostPlugin(kPostType, "Post", 0, nullptr, "", 0, 0));
        ASSERT_TRUE(RegisterShaderPlugin(
            kShaderType, "Defaults", 0, [] { return static_cast<NodeData*>(new DefaultsShader); }, "", 0));
        folder_ = std::filesystem::temp_directory_path() / ("halyx-scene-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        HoldData::refuse_write = false;
        PluginRegistry::Instance().Clear();
        std::filesystem::remove_all(folder_);
    }

    static GeData Pair(Int32 count, Float ratio) {
        GeData value = MakeRegisteredCustomData(kPairType);
        auto* r = static_cast<PairRecord*>(value.GetCustomDataWritable()->data.get());
        r->count = count;
        r->ratio = ratio;
        return value;
    }

    // One entry of every kind.
    static BaseContainer EveryKind() {
        BaseContainer bc;
        bc.SetInt32(1, -7);
        bc.SetInt64(2, Int64(1) << 40);
        bc.SetFloat(3, 0.1);
        bc.SetFloat(4, std::numeric_limits<Float>::quiet_NaN());
        bc.SetFloat(5, -std::numeric_limits<Float>::infinity());
        bc.SetBool(6, true);
        bc.SetVector(7, Vector(90.0 / 255.0, -0.0, 1e-300));
        bc.SetMatrix(8, Matrix(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
        bc.SetString(9, "Zoom – tele \"quoted\"");
        bc.SetFilename(10, Filename("pictures/card.png"));
        BaseContainer sub(1068537);
        sub.SetVector(1000, Vector(1, 2, 3));
        BaseContainer inner(4);
        inner.SetString(1, "deep");
        sub.SetContainer(1001, inner);
        bc.SetContainer(11, sub);
        bc.SetData(12, Pair(9, 2.25));
        return bc;
    }

    // A document with a container, a hook, render settings with video posts, materials with shaders, and
    // objects with node data, tags and children.
    static std::unique_ptr<BaseDocument> MakeDocument() {
        auto doc = std::make_unique<BaseDocument>();
        doc->GetDataInstance()->SetString(1, "Hall A");
        BaseContainer groups = EveryKind();
        groups.RemoveData(4);  // NaN never compares equal
        doc->FindSceneHook(kHookType)->GetDataInstance()->SetContainer(9200, groups);
        RenderData& rd = *doc->GetActiveRenderData();
        rd.GetDataInstance()->SetInt32(5, 1920);
        for (bool enabled : {true, false}) {
            BaseVideoPost* post = BaseVideoPost::Alloc(kPostType);
            post->SetEnabled(enabled);
            post->GetDataInstance()->SetFloat(1, enabled ? 0.5 : 0.25);
            rd.InsertVideoPostLast(post);
        }
        BaseMaterial* material = BaseMaterial::Alloc();
        material->SetName("Diapositive_P1");
        material->GetDataInstance()->SetInt32(500, 11);
        BaseShader* shader = BaseShader::Alloc(kShaderType);
        shader->InsertShader(BaseShader::Alloc(5832));
        material->InsertShader(shader);
        doc->InsertMaterial(material);

        BaseObject* hold = BaseObject::Alloc(kHoldType);
        hold->SetName("P1");
        hold->SetMl(Matrix(Vector(100, 250, -300), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0)));
        hold->GetDataInstance()->SetData(2015, Pair(2, 0.75));
        hold->GetDataInstance()->SetContainer(3, EveryKind());
        hold->GetNodeData<HoldData>()->mode = 6;
        hold->GetNodeData<HoldData>()->point = Vector(0.1, 0.2, 0.3);
        BaseTag* tag = hold->MakeTag(5629);
        tag->SetName("Protection");
        tag->GetDataInstance()->SetInt32(1002, 1);
        BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
        camera->SetName("Map camera");
        camera->GetDataInstance()->SetInt32(1067157, 1);
        camera->InsertUnder(hold);
        BaseObject::Alloc(kNullObjectType)->InsertUnderLast(camera);
        doc->InsertObject(hold, nullptr);
        BaseObject* wall = BaseObject::Alloc(kNullObjectType);
        wall->SetName("Wall");
        doc->InsertObject(wall, nullptr, hold);
        return doc;
    }

    static std::string Text(const BaseDocument& doc) {
        std::string text;
        String error;
        EXPECT_TRUE(WriteSceneText(doc, text, &error)) << error.Utf8();
        return text;
    }

    static std::string Error(std::string_view text) {
        String error;
        EXPECT_EQ(ReadSceneText(text, &error), nullptr) << text;
        return error.Utf8();
    }

    // Scene files made of the head and a body, each refused with a message that holds its text.
    struct Refusal {
        std::string body;
        std::string message;
    };
    static void ExpectRefusals(const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            const std::string error = Error(R"({"format": "halyx.scene", "version": 1, )" + r.body);
            EXPECT_NE(error.find(r.message), std::string::npos) << r.message << "\ngot: " << error;
        }
    }

    std::filesystem::path folder_;
};

TEST_F(SceneFileTest, ADocumentRoundTripsEqual) {
    const auto doc = MakeDocument();
    const std::string text = Text(*doc);
    String error;
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    EXPECT_EQ(Text(*loaded), text);

    EXPECT_EQ(*loaded->GetDataInstance(), *doc->GetDataInstance());
    EXPECT_EQ(*loaded->FindSceneHook(kHookType)->GetDataInstance(),
              *doc->FindSceneHook(kHookType)->GetDataInstance());
    const BaseObject* hold = loaded->GetFirstObject();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(DumpObject(*hold), DumpObject(*doc->GetFirstObject()));
    // Containers compare equal entry by entry; NaN never equals itself, so compare its text form instead.
    const BaseContainer every = hold->GetDataInstance()->GetContainer(3);
    EXPECT_TRUE(std::isnan(every.GetFloat(4)));
    EXPECT_EQ(every.GetFloat(5), -std::numeric_limits<Float>::infinity());
    EXPECT_EQ(every.GetFloat(3), 0.1);
    EXPECT_EQ(every.GetVector(7), Vector(90.0 / 255.0, -0.0, 1e-300));
    EXPECT_TRUE(std::signbit(every.GetVector(7).y));
    EXPECT_EQ(every.GetContainer(11).GetId(), 1068537);
    EXPECT_EQ(every.GetContainer(11).GetContainer(1001).GetString(1).Utf8(), "deep");
    EXPECT_EQ(hold->GetDataInstance()->GetData(2015), Pair(2, 0.75));
    EXPECT_EQ(hold->GetNodeData<HoldData>()->mode, 6);
    EXPECT_EQ(hold->GetNodeData<HoldData>()->point, Vector(0.1, 0.2, 0.3));
    EXPECT_EQ(hold->GetNodeData<HoldData>()->read_level, 1);
    EXPECT_EQ(hold->GetTag(5629)->GetName().Utf8(), "Protection");
    ASSERT_NE(hold->GetDown(), nullptr);
    EXPECT_EQ(hold->GetDown()->GetType(), kCameraObjectType);
    ASSERT_NE(hold->GetDown()->GetDown(), nullptr);
    ASSERT_NE(hold->GetNext(), nullptr);
    EXPECT_EQ(hold->GetNext()->GetName().Utf8(), "Wall");

    const RenderData& rd = *loaded->GetActiveRenderData();
    EXPECT_EQ(rd.GetDataInstance()->GetInt32(5), 1920);
    ASSERT_EQ(rd.GetVideoPosts().size(), 2u);
    EXPECT_TRUE(rd.GetVideoPosts()[0]->IsEnabled());
    EXPECT_FALSE(rd.GetVideoPosts()[1]->IsEnabled());
    EXPECT_EQ(rd.GetVideoPosts()[1]->GetDataInstance()->GetFloat(1), 0.25);
    EXPECT_EQ(rd.FindVideoPost(kPostType), rd.GetVideoPosts()[0]);
    ASSERT_EQ(loaded->GetMaterials().size(), 1u);
    const BaseMaterial* material = loaded->GetMaterials()[0];
    EXPECT_EQ(material->GetName().Utf8(), "Diapositive_P1");
    ASSERT_NE(material->GetFirstShader(), nullptr);
    EXPECT_EQ(material->GetFirstShader()->GetType(), kShaderType);
    ASSERT_EQ(material->GetFirstShader()->GetInputs().size(), 1u);
    EXPECT_EQ(material->GetFirstShader()->GetDown()->GetType(), 5832);
    EXPECT_FALSE(loaded->GetChanged());
}

// The camera the active view looks through is kept by its element path, nested or not; a view without a
// scene camera, or one whose camera is in another document, writes none.
TEST_F(SceneFileTest, TheViewsCameraRoundTrips) {
    auto doc = MakeDocument();
    EXPECT_EQ(Text(*doc).find("\"view\""), std::string::npos);
    BaseObject* nested = doc->GetFirstObject()->GetDown();
    ASSERT_EQ(nested->GetType(), kCameraObjectType);
    doc->GetActiveBaseDraw()->SetSceneCamera(nested);
    const std::string text = Text(*doc);
    EXPECT_NE(text.find(R"("view": {"camera": "objects[0].children[0]"})"), std::string::npos) << text;
    String error;
    const auto loaded = ReadSceneText(text, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    const BaseObject* camera = loaded->GetActiveBaseDraw()->GetSceneCamera(loaded.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, loaded->GetFirstObject()->GetDown());
    EXPECT_EQ(Text(*loaded), text);

    const auto other = MakeDocument();
    doc->GetActiveBaseDraw()->SetSceneCamera(other->GetFirstObject()->GetDown());
    EXPECT_EQ(Text(*doc).find("\"view\""), std::string::npos);
}

TEST_F(SceneFileTest, NodesAreMadeByTypeAndTheFileSetsWhatDiffers) {
    const auto doc = ReadSceneText(R"({"format": "halyx.scene", "version": 1, "objects": [
        {"type": 424400, "name": "P", "data": [{"id": 11, "real": 2}, {"id": 12, "bool": true}]},
        {"type": 5140}],
        "materials": [{"shaders": [{"type": 424404, "data": [{"id": 7, "string": "x"}]}]}]})");
    ASSERT_NE(doc, nullptr);
    const BaseObject* p = doc->GetFirstObject();
    EXPECT_EQ(p->GetName().Utf8(), "P");
    EXPECT_EQ(p->GetDataInstance()->GetInt32(10), 5);    // from Init
    EXPECT_EQ(p->GetDataInstance()->GetFloat(11), 2.0);  // set over it
    EXPECT_TRUE(p->GetDataInstance()->GetBool(12));
    EXPECT_EQ(p->GetMl(), Matrix());                        // identity when absent
    EXPECT_EQ(p->GetNodeData<HoldData>()->read_level, -1);  // no "node": nothing read
    EXPECT_EQ(p->GetNext()->GetType(), kNullObjectType);
    const BaseMaterial* m = doc->GetMaterials()[0];
    EXPECT_EQ(m->GetType(), kMaterialType);
    EXPECT_EQ(m->GetFirstShader()->GetDataInstance()->GetInt32(1020), 1);
    EXPECT_EQ(m->GetFirstShader()->GetDataInstance()->GetString(7).Utf8(), "x");
    // A matrix names only what differs from the identity.
    const auto moved = ReadSceneText(R"({"format": "halyx.scene", "version": 1, "objects": [
        {"type": 5140, "matrix": {"off": [0, 300, -800]}}]})");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetFirstObject()->GetMl(),
              Matrix(Vector(0, 300, -800), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
}

TEST_F(SceneFileTest, ElementsThatDoNotReadAreNamedByTheirPath) {
    ExpectRefusals({
        {R"("objects": [)", "not valid JSON"},
        {R"("objects": [], "extra": 1})", "extra: unknown member"},
        {R"("objects": [{"name": "x"}]})", "objects[0]: \"type\" missing"},
        {R"("objects": [{"type": 5140, "children": [{"type": 5140}, {"type": 5140,
            "data": [{"id": 1, "colour": [1, 2, 3]}]}]}]})",
         "objects[0].children[1].data[0].colour: unknown kind \"colour\""},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "int32": 3000000000}]}]})",
         "objects[0].data[0].int32: a 32-bit integer expected, got 3000000000"},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "int32": 1, "real": 2}]}]})",
         "objects[0].data[0]: an entry holds its \"id\" and exactly one value"},
        {R"("objects": [{"type": 5140, "data": [{"int32": 1}]}]})", "objects[0].data[0]: \"id\" missing"},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "vector": [1, 2]}]}]})",
         "objects[0].data[0].vector: [x, y, z] expected"},
        {R"("objects": [{"type": 5140, "matrix": {"off": [0, 0, 0], "v4": [1, 0, 0]}}]})",
         "objects[0].matrix.v4: unknown member"},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "real": "many"}]}]})",
         "objects[0].data[0].real: a number expected, got \"many\""},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "custom": {"type": 5, "values": []}}]}]})",
         "objects[0].data[0].custom.type: no custom data type 5 is registered"},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "custom": {"type": 424401, "level": 1,
            "values": [{"int32": 1}, {"real": 2}]}}]}]})",
         "objects[0].data[0].custom: the custom data does not read"},
        {R"("objects": [{"type": 5140, "data": [{"id": 1, "container": {"data": [{"id": 2, "bool": 1}]}}]}]})",
         "objects[0].data[0].container.data[0].bool: true or false expected, got 1"},
        {R"("hooks": [{"type": 77}]})", "hooks[0]: no scene hook of type 77 is registered"},
        {R"("objects": [{"type": 5140, "node": {"level": 1, "values": []}}]})",
         "objects[0].node: an object of type 5140 keeps no data of its own"},
        {R"("objects": [{"type": 424400, "node": {"level": 1, "values": [{"int32": 6}]}}]})",
         "objects[0].node: the object's data does not read"},
        {R"("objects": [{"type": 424400, "node": {"level": 1, "values": [{"float": 6}]}}]})",
         "objects[0].node.values[0]: unknown kind \"float\""},
        {R"("render": {"video_posts": [{"type": 424403, "enabled": "yes"}]}})",
         "render.video_posts[0].enabled: true or false expected"},
        {R"("materials": [{"shaders": [{"type": 424404, "shaders": [{"name": 3}]}]}]})",
         "materials[0].shaders[0].shaders[0]: \"type\" missing"},
        {R"("objects": [{"type": 5140, "tags": [{"type": 5629, "data": 3}]}]})",
         "objects[0].tags[0].data: a list of entries expected"},
        {R"("objects": [{"type": 5140, "points": [[0, 0, 0]]}]})",
         "objects[0].points: only polygon objects have points"},
        {R"("objects": [{"type": 5100, "points": [[0, 0, 0]], "polygons": [[0, 0, 1]]}]})",
         "objects[0].polygons[0][2]: no point 1"},
        {R"("objects": [{"type": 5100, "polygons": [[0, 1]]}]})",
         "objects[0].polygons[0]: [a, b, c, d] or [a, b, c] expected"},
        {R"("objects": [{"type": 5100, "tags": [{"type": 5671, "uvw": [[[0, 0, 0]]]}]}]})",
         "objects[0].tags[0].uvw[0]: four corners [u, v, w] expected"},
        {R"("objects": [{"type": 5100, "tags": [{"type": 5612, "uvw": []}]}]})",
         "objects[0].tags[0].uvw: only UVW tags have uvw"},
        {R"("objects": [{"type": 5100, "tags": [{"type": 5673, "selection": [[4, 2]]}]}]})",
         "objects[0].tags[0].selection[0]: not a range of indices from 0"},
        {R"("objects": [{"type": 5140}], "view": {"camera": "objects[0]"}})",
         "view.camera: \"objects[0]\" is no camera object of the file"},
        {R"("objects": [{"type": 5103}], "view": {"camera": "objects[1]"}})",
         "view.camera: \"objects[1]\" is no camera object of the file"},
        {R"("objects": [{"type": 5103}], "view": {"camera": 0}})", "view.camera: a text expected"},
        {R"("objects": [{"type": 5103}], "view": {"editor": "objects[0]"}})", "view.editor: unknown member"},
        {R"("view": [1]})", "view: {\"camera\"} expected"},
    });
    EXPECT_NE(Error(R"({"format": "other", "version": 1})").find("format: not a scene file"),
              std::string::npos);
    EXPECT_NE(Error(R"({"format": "halyx.scene", "version": 2})").find("version 2 is not supported"),
              std::string::npos);
    EXPECT_NE(Error("[1, 2]").find("not a JSON object"), std::string::npos);
}

// A key given twice would be read silently, the last one winning (a second "polygons": [] empties a wall):
// the file is refused, naming the key's path and line. A number too large for a double gets its path and line
// after the library's text.
TEST_F(SceneFileTest, AKeyGivenTwiceOrANumberTooLargeIsNamedByPathAndLine) {
    const std::string head = "{\"format\": \"halyx.scene\", \"version\": 1,\n";
    const std::pair<std::string, std::string> rows[] = {
        {head + "\"objects\": [{\"type\": 5100, \"name\": \"Wall\",\n  \"points\": [[0, 0, 0]],\n"
                "  \"polygons\": [[0, 0, 0]],\n  \"polygons\": []}]}",
         "objects[0].polygons: the key is given twice (line 5)"},
        {head + "\"objects\": [], \"objects\": []}", "objects: the key is given twice (line 2)"},
        {head + "\"format\": \"halyx.scene\"}", "format: the key is given twice (line 2)"},
        {head + "\"objects\": [{\"type\": 5140,\n \"data\": [{\"id\": 1, \"real\": 1e400}]}]}",
         "not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e400' at "
         "objects[0].data[0].real (line 3)"},
        {head + "\"objects\": [{\"type\": 5140, \"matrix\": {\"off\": [0, -1e999, 0]}}]}",
         "not valid JSON: [json.exception.out_of_range.406] number overflow parsing '-1e999' at "
         "objects[0].matrix.off[1] (line 2)"},
    };
    for (const auto& [text, message] : rows) EXPECT_EQ(Error(text), message) << text;
    // The same key in objects side by side is no fault.
    String error;
    EXPECT_NE(ReadSceneText(head + "\"objects\": [{\"type\": 5140, \"name\": \"a\"}, {\"type\": 5140, "
                                   "\"name\": \"b\"}]}",
                            &error),
              nullptr)
        << error.Utf8();
}

TEST_F(SceneFileTest, NodesOfTypesTheHostDoesNotKnowAreRefusedForEveryKind) {
    ExpectRefusals({
        {R"("objects": [{"type": 999999}]})",
         "objects[0].type: no object of type 999999 is known (neither the host's nor a registered plugin's)"},
        {R"("objects": [{"type": -1}]})", "objects[0].type: no object of type -1 is known"},
        {R"("objects": [{"type": 5140, "children": [{"type": 5629}]}]})",
         "objects[0].children[0].type: no object of type 5629 is known"},  // a tag's type
        {R"("objects": [{"type": 5140, "tags": [{"type": 5140}]}]})",
         "objects[0].tags[0].type: no tag of type 5140 is known"},  // an object's type
        {R"("objects": [{"type": 5140, "tags": [{"type": 999999}]}]})",
         "objects[0].tags[0].type: no tag of type 999999 is known"},
        {R"("materials": [{"type": 999999}]})",
         "materials[0].type: no material of type 999999 is known (the host's materials are of type 5703)"},
        {R"("materials": [{"shaders": [{"type": 5832, "shaders": [{"type": 999999}]}]}]})",
         "materials[0].shaders[0].shaders[0].type: no shader of type 999999 is known"},
        {R"("materials": [{"shaders": [{"type": 424400}]}]})",  // an object plugin's type
         "materials[0].shaders[0].type: no shader of type 424400 is known"},
        {R"("render": {"video_posts": [{"type": 999999}]}})",
         "render.video_posts[0].type: no video post of type 999999 is known"},
        {R"("render": {"video_posts": [{"type": 424404}]}})",  // a shader plugin's type
         "render.video_posts[0].type: no video post of type 424404 is known"},
    });
    // A document made in memory with such a node is not saved either: it would not load again.
    BaseDocument doc;
    doc.InsertObject(BaseObject::Alloc(999999), nullptr);
    std::string text;
    String error;
    EXPECT_FALSE(WriteSceneText(doc, text, &error));
    EXPECT_NE(error.Utf8().find("objects[0].type: no object of type 999999 is known"), std::string::npos)
        << error.Utf8();
}

TEST_F(SceneFileTest, AnEntryInAnotherKindThanItsParameterHoldsIsRefused) {
    ExpectRefusals({
        // Against the defaults a node's plugin wrote (10 int32, 11 real).
        {R"("objects": [{"type": 424400, "data": [{"id": 11, "vector": [1, 2, 3]}]}]})",
         "objects[0].data[0].vector: parameter 11 holds a real, not a vector"},
        {R"("objects": [{"type": 424400, "data": [{"id": 10, "int64": 5}]}]})",
         "objects[0].data[0].int64: parameter 10 holds an int32, not an int64"},
        {R"("objects": [{"type": 424400, "data": [{"id": 10, "string": "5"}]}]})",
         "objects[0].data[0].string: parameter 10 holds an int32, not a string"},
        // Against an entry of the same id earlier in the list.
        {R"("objects": [{"type": 5140, "data": [{"id": 3, "real": 1}, {"id": 3, "matrix": {}}]}]})",
         "objects[0].data[1].matrix: parameter 3 holds a real, not a matrix"},
        // Custom data of another type.
        {R"("objects": [{"type": 5140, "data": [{"id": 3, "custom": {"type": 424401, "level": 2,
            "values": [{"int32": 1}, {"real": 2}]}}, {"id": 3, "real": 1}]}]})",
         "objects[0].data[1].real: parameter 3 holds custom data of type 424401, not a real"},
        // A shader's defaults, a video post's and the render settings' own entries.
        {R"("materials": [{"shaders": [{"type": 424404, "data": [{"id": 1020, "bool": true},
            {"id": 1020, "real": 0.5}]}]}]})",
         "materials[0].shaders[0].data[1].real: parameter 1020 holds an int32, not a real"},
        {R"("render": {"data": [{"id": 5008, "int32": 64}, {"id": 5008, "vector": [1, 1, 1]}]}})",
         "render.data[1].vector: parameter 5008 holds an int32, not a vector"},
        {R"("objects": [{"type": 5159, "data": [{"id": 1100, "real": 200}]}]})",
         "objects[0].data[0].real: parameter 1100 holds a vector, not a real"},
    });
    // The same kind, a bool for an int32 and entries no default names still read.
    const auto doc = ReadSceneText(R"({"format": "halyx.scene", "version": 1, )"
                                   R"("objects": [{"type": 424400, "data": [{"id": 10, "bool": true},
        {"id": 11, "real": 7}, {"id": 99, "vector": [1, 2, 3]}]}]})");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetFirstObject()->GetDataInstance()->GetInt32(10), 1);
}

TEST_F(SceneFileTest, WhatAFileMayHoldIsBoundedAndNamedByItsPath) {
    const std::string head = R"({"format": "halyx.scene", "version": 1, )";
    const auto objects = [&](std::size_t count, const std::string& object) {
        std::string text = head + R"("objects": [)";
        for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + object;
        return text + "]}";
    };
    std::string entries = head + R"("objects": [{"type": 5140, "data": [)";
    for (std::size_t i = 0; i <= kMaxSceneContainerEntries; ++i)
        entries += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "int32": 0})";
    entries += "]}]}";
    std::string values = head + R"("objects": [{"type": 5100, "points": [)";
    for (std::size_t i = 0; i <= kMaxSceneValues / 4; ++i) values += i ? ",[0,0,0]" : "[0,0,0]";
    values += "]}]}";
    const std::string name(kMaxSceneTextBytes, 'n');
    // With the format's own text, that many names pass the bound.
    const std::size_t long_names = kMaxSceneStringBytes / kMaxSceneTextBytes;
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a name one byte too long",
         head + R"("objects": [{"type": 5140}, {"type": 5140, "name": ")" + name + R"(n"}]})",
         "objects[1].name: a text of 65537 bytes (at most 65536)"},
        {"a text entry one byte too long",
         head + R"("document": {"data": [{"id": 1, "string": ")" + name + R"(n"}]}})",
         "document.data[0].string: a text of 65537 bytes (at most 65536)"},
        {"a member name one byte too long", head + R"("objects": [{")" + name + R"(n": 1}]})",
         "objects[0].nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...: a member name of 65537 bytes"},
        {"texts beyond their total", objects(long_names, R"({"type": 5140, "name": ")" + name + R"("})"),
         "objects[" + std::to_string(long_names - 1) +
             "].name: the scene's texts hold more than 67108864 bytes"},
        {"one value too many", values, "the scene holds more than 16777216 values"},
        {"one node too many", objects(kMaxSceneNodes + 1, R"({"type": 5140})"),
         "objects[131072]: the scene holds more than 131072 nodes"},
        {"one entry too many in a container", entries,
         "objects[0].data: more than 16384 entries in one container"},
    };
    for (const auto& c : cases) {
        const std::string error = Error(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.what << ": " << c.message << "\ngot: " << error.substr(0, 300);
    }
    // At the bounds the files still read.
    EXPECT_NE(ReadSceneText(head + R"("objects": [{"type": 5140, "name": ")" + name + R"("}]})"), nullptr);
}

TEST_F(SceneFileTest, TheLargestFileOfMinimalNodesSavesAndLoadsAgain) {
    // The most nodes a file may hold, each as small as a node can be written: saving adds a marker to each
    // object (and the defaults of every node), and what is saved reads again as the same document.
    const std::string head = R"({"format": "halyx.scene", "version": 1, "objects": [)";
    std::string text = head;
    for (std::size_t i = 0; i < kMaxSceneNodes; ++i) text += i ? R"(,{"type":5159})" : R"({"type":5159})";
    text += "]}";
    String error;
    const auto doc = ReadSceneText(text, &error);
    ASSERT_NE(doc, nullptr) << error.Utf8();
    const Filename file = Filename::FromPath(folder_ / "largest.json");
    ASSERT_TRUE(SaveDocument(doc.get(), file, &error)) << error.Utf8();
    EXPECT_GT(std::filesystem::file_size(folder_ / "largest.json"), 4 * text.size());
    std::unique_ptr<BaseDocument> again(LoadDocument(file, &error));
    ASSERT_NE(again, nullptr) << error.Utf8();
    std::size_t count = 0;
    const BaseObject* a = doc->GetFirstObject();
    for (const BaseObject* b = again->GetFirstObject(); a && b; a = a->GetNext(), b = b->GetNext(), ++count) {
        if (b->GetMarker() != a->GetMarker() || *b->GetDataInstance() != *a->GetDataInstance()) break;
    }
    EXPECT_EQ(count, kMaxSceneNodes);
    // One node more is not saved: the file would not load.
    doc->InsertObject(BaseObject::Alloc(kNullObjectType), nullptr);
    EXPECT_FALSE(SaveDocument(doc.get(), file, &error));
    EXPECT_NE(error.Utf8().find("the scene holds 131073 nodes; a scene file holds at most 131072"),
              std::string::npos)
        << error.Utf8();
}

// Entries a file sets over a node's defaults add none: a scene saved within the entry bound loads again.
TEST_F(SceneFileTest, EntriesSetOverDefaultsCountOnceAgainstTheBound) {
    auto doc = std::make_unique<BaseDocument>();
    for (int i = 0; i < 100; ++i) {
        BaseObject* op = BaseObject::Alloc(kHoldType);
        op->GetDataInstance()->SetFloat(11, 2.0);  // over its default: written to the file
        doc->InsertObject(op, nullptr);
    }
    const Filename file = Filename::FromPath(folder_ / "defaults.json");
    String error;
    // The smallest bound under which the document saves.
    std::size_t low = 1;
    std::size_t high = kMaxSceneEntries;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        SetSceneEntryLimitForTesting(mid);
        if (SaveDocument(doc.get(), file, &error)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    ASSERT_GE(low, 200u);  // at least the two defaults of each object
    SetSceneEntryLimitForTesting(low);
    const bool saved = SaveDocument(doc.get(), file, &error);
    std::unique_ptr<BaseDocument> again(saved ? LoadDocument(file, &error) : nullptr);
    SetSceneEntryLimitForTesting(low - 1);
    const bool saved_below = SaveDocument(doc.get(), file, &error);
    SetSceneEntryLimitForTesting(0);
    ASSERT_TRUE(saved);
    ASSERT_NE(again, nullptr) << error.Utf8();
    EXPECT_EQ(again->GetFirstObject()->GetDataInstance()->GetFloat(11), 2.0);
    EXPECT_FALSE(saved_below);
    EXPECT_NE(error.Utf8().find("entries; a scene file holds at most " + std::to_string(low - 1)),
              std::string::npos)
        << error.Utf8();
}

TEST_F(SceneFileTest, NestingIsBoundedAt256Levels) {
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // 256 levels pass the bound and fail only as not being a scene file; 257 fail on the bound.
    EXPECT_NE(Error(nested(256)).find("not a JSON object"), std::string::npos);
    EXPECT_NE(Error(nested(257)).find("line 1, column 257: nested deeper than 256 levels"),
              std::string::npos);
    // Brackets inside texts do not count.
    const std::string in_text =
        R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5140, "name": ")" +
        std::string(300, '[') + R"("}]})";
    EXPECT_NE(ReadSceneText(in_text), nullptr);

    // A tree deeper than the file allows is not written.
    BaseDocument doc;
    BaseObject* parent = BaseObject::Alloc(kNullObjectType);
    doc.InsertObject(parent, nullptr);
    for (int i = 0; i < 200; ++i) {
        BaseObject* child = BaseObject::Alloc(kNullObjectType);
        child->InsertUnder(parent);
        parent = child;
    }
    std::string text;
    String error;
    EXPECT_FALSE(WriteSceneText(doc, text, &error));
    EXPECT_NE(error.Utf8().find("nested deeper than 256 levels"), std::string::npos) << error.Utf8();
}

TEST_F(SceneFileTest, SavingWritesBesideAndLoadingKeepsTheFolder) {
    const auto doc = MakeDocument();
    EXPECT_FALSE(doc->GetDocumentName().IsPopulated());
    const Filename file = Filename::FromPath(folder_ / "venue.json");
    String error;
    doc->SetChanged();
    ASSERT_TRUE(SaveDocument(doc.get(), file, &error)) << error.Utf8();
    EXPECT_FALSE(doc->GetChanged());
    EXPECT_EQ(doc->GetDocumentPath(), Filename::FromPath(folder_));
    EXPECT_EQ(doc->GetDocumentName(), Filename("venue.json"));
    std::unique_ptr<BaseDocument> loaded(LoadDocument(file, &error));
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    EXPECT_EQ(loaded->GetDocumentPath(), Filename::FromPath(folder_));
    EXPECT_EQ(loaded->GetDocumentName(), Filename("venue.json"));
    // Saved under another name, the document takes that name.
    ASSERT_TRUE(SaveDocument(loaded.get(), Filename::FromPath(folder_ / "copy.json"), &error))
        << error.Utf8();
    EXPECT_EQ(loaded->GetDocumentName(), Filename("copy.json"));
    std::filesystem::remove(folder_ / "copy.json");
    EXPECT_EQ(Text(*loaded), Text(*doc));

    std::ifstream in(folder_ / "venue.json");
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto unchanged = [&] {
        std::ifstream again(folder_ / "venue.json");
        return std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) ==
               before;
    };
    // A node that cannot be written, a refused file write and a custom value without a class leave the file.
    HoldData::refuse_write = true;
    EXPECT_FALSE(SaveDocument(doc.get(), file, &error));
    EXPECT_NE(error.Utf8().find("objects[0].node: the object's data cannot be written"), std::string::npos);
    HoldData::refuse_write = false;
    maxon::FailNextFileWrites(1);
    EXPECT_FALSE(SaveDocument(doc.get(), file, &error));
    CustomData unstored;  // a host value that scene files do not store
    unstored.type_id = 4242;
    unstored.data = std::make_shared<int>(1);
    doc->GetFirstObject()->GetNext()->GetDataInstance()->SetData(4, GeData(unstored));
    EXPECT_FALSE(SaveDocument(doc.get(), file, &error));
    EXPECT_NE(error.Utf8().find("objects[1].data[0].custom: custom data of type"), std::string::npos)
        << error.Utf8();
    EXPECT_TRUE(unchanged());
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        EXPECT_EQ(entry.path().filename(), "venue.json");  // no partial file left beside it
    }
}

TEST_F(SceneFileTest, LoadingRefusesMissingAndOversizedFiles) {
    String error;
    EXPECT_EQ(LoadDocument(Filename::FromPath(folder_ / "missing.json"), &error), nullptr);
    EXPECT_NE(error.Utf8().find("cannot be read"), std::string::npos);
    const auto big = folder_ / "big.json";
    std::ofstream(big) << "{";
    std::filesystem::resize_file(big, kMaxSceneFileBytes + 1);  // sparse: nothing is written
    EXPECT_EQ(LoadDocument(Filename::FromPath(big), &error), nullptr);
    EXPECT_NE(error.Utf8().find("larger than 256 MiB"), std::string::npos) << error.Utf8();
    std::ofstream(folder_ / "bad.json")
        << R"({"format": "halyx.scene", "version": 1, "objects": [{"type": "x"}]})";
    EXPECT_EQ(LoadDocument(Filename::FromPath(folder_ / "bad.json"), &error), nullptr);
    EXPECT_NE(error.Utf8().find("bad.json: objects[0].type: a 32-bit integer expected"), std::string::npos)
        << error.Utf8();
}

}  // namespace
}  // namespace cinema
