/*
 * Tests parameter descriptions read from JSON resources, and the preference pages that give
 * defaults to them. The fixture writes resources into a temporary folder and makes it the module's
 * plugin folder; a test then registers a resource under an identifier, loads it into a Description
 * and looks up or changes its parameters. Plugin path and registered descriptions are shared by
 * the process, so the fixture restores the one and clears the other. The page test needs no
 * folder: it registers a page class, creates its node and follows defaults and a button press
 * through it.
 */
#include "host/description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/module.h"
#include "host/plugins.h"
#include "host/preference_page.h"

namespace cinema {
namespace {

// A plugin folder with description resources, set as the module's folder for the test.
class DescriptionFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process identifier keeps test programs running at the same time out of each other's
        // folder.
        root_ = std::filesystem::temp_directory_path() / ("halyx-desc-" + std::to_string(getpid()));
        std::filesystem::create_directories(root_ / "res" / "description");
        previous_ = GeGetPluginPath();
        SetPluginPath(Filename::FromPath(root_));
        ClearRegisteredDescriptions();
    }
    void TearDown() override {
        SetPluginPath(previous_);
        ClearRegisteredDescriptions();
        std::filesystem::remove_all(root_);
    }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before a test registers it.
        std::ofstream(root_ / "res" / "description" / (name + ".json")) << text;
    }
    std::filesystem::path root_;
    Filename previous_;
};

TEST_F(DescriptionFolder, LoadsRegisteredResources) {
    Write("page", R"({"parameters": [
        {"id": 10, "type": "group", "name": "General"},
        {"id": 11, "type": "real", "name": "Amount", "parent": 10, "min": 0, "max": 1, "unit": "percent"},
        {"id": 12, "type": "text", "name": "Proxy", "secret": true},
        {"id": 13, "type": "button", "name": "Reset"}]})");
    ASSERT_TRUE(RegisterDescription(5, "page"));
    Description d;
    // Nothing is registered under 6, so loading fails and d can still be used for 5.
    EXPECT_FALSE(d.LoadDescription(6));
    ASSERT_TRUE(d.LoadDescription(5));
    ASSERT_EQ(d.GetParameters().size(), 4u);
    const DescParameter* amount = d.FindParameter(11);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->kind, DescKind::Real);
    EXPECT_EQ(amount->parent, 10);
    EXPECT_EQ(amount->max, 1.0);
    EXPECT_EQ(amount->unit.Utf8(), "percent");
    EXPECT_TRUE(d.FindParameter(12)->secret);
    EXPECT_EQ(d.FindParameter(13)->kind, DescKind::Button);
    EXPECT_TRUE(d.SetDefaultValue(11, GeData(0.25)));
    // A default for an unknown identifier is refused; no parameter is added for it.
    EXPECT_FALSE(d.SetDefaultValue(99, GeData(0.25)));
    EXPECT_DOUBLE_EQ(d.FindParameter(11)->default_value.GetFloat(), 0.25);
}

TEST_F(DescriptionFolder, CyclesHiddenElementsCustomsAndRunTimeChanges) {
    // The J delimiter is needed because the text holds a closing bracket followed by a quote, in
    // "(auto)", which would end a plain raw string.
    Write("object", R"J({"parameters": [
        {"id": 1003, "type": "cycle", "name": "Lens", "short_name": "Lens",
         "cycle": [{"value": 0, "text": "(auto)"}, {"value": 12, "text": "Long"}]},
        {"id": 1010, "type": "integer", "name": "Mode", "hidden": true},
        {"id": 4010, "type": "vector", "name": "Colour"},
        {"id": 9010, "type": "link", "name": "Slide"},
        {"id": 2015, "type": "custom", "name": "Calc", "custom_type": 1069936, "custom_gui": 1070178,
         "scale_horizontally": true, "animatable": false},
        {"id": 2016, "type": "group", "name": "Scale", "columns": 2}]})J");
    ASSERT_TRUE(RegisterDescription(7, "object"));
    Description d;
    ASSERT_TRUE(d.LoadDescription(7));
    const DescParameter* lens = d.FindParameter(1003);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->kind, DescKind::Cycle);
    EXPECT_EQ(lens->cycle, (std::vector<DescCycleEntry>{{0, "(auto)"}, {12, "Long"}}));
    EXPECT_TRUE(d.FindParameter(1010)->hidden);
    // The resource says nothing about hiding this element, and it then counts as shown.
    EXPECT_FALSE(lens->hidden);
    EXPECT_EQ(d.FindParameter(4010)->kind, DescKind::Vector);
    EXPECT_EQ(d.FindParameter(9010)->kind, DescKind::Link);
    const DescParameter* calc = d.FindParameter(2015);
    EXPECT_EQ(calc->kind, DescKind::Custom);
    EXPECT_EQ(calc->custom_type, 1069936);
    EXPECT_EQ(calc->custom_gui, 1070178);
    EXPECT_TRUE(calc->scale_horizontally);
    EXPECT_FALSE(calc->animatable);
    EXPECT_EQ(d.FindParameter(2016)->columns, 2);

    EXPECT_TRUE(d.SetHidden(1010, false));
    EXPECT_FALSE(d.FindParameter(1010)->hidden);
    EXPECT_TRUE(d.SetName(1003, "Objective"));
    // lens was fetched before the change and still shows it, so SetName edits the parameter in
    // place. The short name is replaced too: "Lens" becomes "Objective".
    EXPECT_EQ(lens->name.Utf8(), "Objective");
    EXPECT_EQ(lens->short_name.Utf8(), "Objective");
    EXPECT_TRUE(d.SetCycle(1003, {{0, "(auto)"}}));
    EXPECT_EQ(lens->cycle.size(), 1u);
    // FindParameter hands out the description's own parameter, so a setting written through it is
    // there at the next lookup.
    d.FindParameter(4010)->settings.SetInt32(kDescIconOn, 300000219);
    EXPECT_EQ(d.FindParameter(4010)->settings.GetInt32(kDescIconOn), 300000219);
    // Neither 1 nor 2 is in the resource, and each of the three setters has to refuse them.
    for (Int32 missing : {1, 2}) {
        EXPECT_FALSE(d.SetHidden(missing, true));
        EXPECT_FALSE(d.SetName(missing, "x"));
        EXPECT_FALSE(d.SetCycle(missing, {}));
    }
    // A group and an element in it added at run time.
    DescParameter group;
    group.id = 2018;
    group.kind = DescKind::Group;
    group.parent = 2016;
    // An identifier not yet present is appended, so the element added last, 2017, is at the back.
    // The checks look both up again by identifier and do not use the older pointers.
    d.SetParameter(group);
    DescParameter scale;
    scale.id = 2017;
    scale.kind = DescKind::Custom;
    scale.parent = 2018;
    d.SetParameter(scale);
    EXPECT_EQ(d.FindParameter(2018)->parent, 2016);
    EXPECT_EQ(d.FindParameter(2017)->parent, 2018);
    EXPECT_EQ(d.GetParameters().back().id, 2017);

    Write("badcycle", R"({"parameters": [{"id": 1, "type": "cycle", "cycle": [{"text": "no value"}]}]})");
    // The cycle entry has a text but no value. Registering already reads the resource, so the
    // error shows here and not at loading.
    EXPECT_FALSE(RegisterDescription(8, "badcycle"));
}

TEST_F(DescriptionFolder, RefusesMissingAndMalformedResources) {
    Write("broken", "{not json");
    Write("wrongtype", R"({"parameters": [{"id": 1, "type": "slider"}]})");
    Write("badfield", R"({"parameters": [{"id": 1, "type": "real", "name": 5}]})");
    Write("noid", R"({"parameters": [{"type": "real"}]})");
    // The first five fail in turn for no file, text that is not JSON, an unknown type, a number as
    // the name and a parameter without an identifier.
    for (const char* name :
         {"missing", "broken", "wrongtype", "badfield", "noid", "../description/page", ""}) {
        EXPECT_FALSE(RegisterDescription(1, name)) << name;
    }
    EXPECT_FALSE(RegisteredDescription(1).has_value());
    // The resource written next is well formed and lies in the test's folder, but without a plugin
    // path it is not found. TearDown puts the earlier path back.
    SetPluginPath(Filename());
    Write("page", R"({"parameters": []})");
    EXPECT_FALSE(RegisterDescription(1, "page"));
}

class RecordingPage : public PreferencePageData {
public:
    // An empty identifier and no description: this pass only records the defaults of both values.
    bool Init(GeListNode* node, bool) override { return InitValues(DescID(), nullptr); }
    bool InitValues(const DescID& id, Description* description) override {
        InitPreferenceValue(1, GeData(0.5), description, id);
        InitPreferenceValue(2, GeData(String("x")), description, id);
        return true;
    }
    bool Message(GeListNode*, Int32 type, void* data) override {
        // The data is read as a DescriptionCommand only for this message type, as the cast itself
        // checks nothing.
        if (type == kMsgDescriptionCommand && data)
            pressed = static_cast<DescriptionCommand*>(data)->id[0].id;
        return true;
    }
    Int32 pressed = 0;
};

TEST(PreferencePageNode, MadeFromTheRegisteredPage) {
    PluginRegistry::Instance().Clear();
    EXPECT_EQ(PreferencePageNode::Create(900), nullptr);
    ASSERT_TRUE(RegisterPreferencePlugin(
        900, "Page", 0, [] { return static_cast<NodeData*>(new RecordingPage); }, "page", 0, 3));
    // The last argument of the registration is the page's place in the sorting.
    EXPECT_EQ(PluginRegistry::Instance().Find(PluginKind::PreferencePage, 900)->sort, 3);
    auto page = PreferencePageNode::Create(900);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName().Utf8(), "Page");
    // Creating the node has already run the page's Init, and the defaults stand in the order of
    // the InitPreferenceValue calls.
    const auto& defaults = page->GetPageData()->GetDefaultValues();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].first, 1);
    EXPECT_EQ(defaults[1].second.GetString().Utf8(), "x");
    // The press reaches the page as a description command whose identifier starts with 17.
    EXPECT_TRUE(page->PressButton(17));
    EXPECT_EQ(page->GetNodeData<RecordingPage>()->pressed, 17);
    // A requested identifier gives only its own default to the description.
    Description d;
    // Both parameters start without a default, so one left alone can be told from one filled in.
    for (Int32 id : {1, 2}) {
        DescParameter p;
        p.id = id;
        d.SetParameter(p);
    }
    page->GetPageData()->InitValues(DescID(2), &d);
    EXPECT_TRUE(d.FindParameter(1)->default_value.IsNone());
    EXPECT_EQ(d.FindParameter(2)->default_value.GetString().Utf8(), "x");
    PluginRegistry::Instance().Clear();
}

}  // namespace
}  // namespace cinema
