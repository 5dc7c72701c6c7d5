/*
 * Saves one document three times to the same path and checks when a registered save hook runs
 * relative to the write. The hook renames the first object on each call, so the text of the file
 * tells which call it came from. Outcomes and file texts are collected first and asserted after
 * the hook is removed, because a failing ASSERT returns from the test at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/object.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string FileText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hook runs before each save writes: what it stores into the document is in the file, and it sees the
// file as the previous save left it.
TEST(DocumentSaveHook, RunsBeforeEachSaveWrites) {
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "save-hook";
    // A file left by an earlier run would make the first call see an existing file and fail the
    // test.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "venue.json";
    auto doc = std::make_unique<BaseDocument>();
    BaseObject* holder = BaseObject::Alloc(kNullObjectType);
    holder->SetName("unsaved");
    doc->InsertObject(holder, nullptr);

    struct Call {
        std::string name;
        bool file_existed;
        std::string file_text;
    };
    std::vector<Call> calls;
    int saves = 0;
    // The lambda holds references to locals of this test, so it must be removed before they go out
    // of scope.
    const Int32 hook = AddDocumentSaveHook([&](BaseDocument* document, const Filename& name) {
        if (document != doc.get()) return;  // another test's save
        calls.push_back({name.Utf8(), fs::exists(file), fs::exists(file) ? FileText(file) : std::string()});
        // The counter goes up before use: the first save stores "save 1", the second "save 2".
        document->GetFirstObject()->SetName(String("save " + std::to_string(++saves)));
    });
    const Filename target = Filename::FromPath(file);
    String error;
    const bool first = SaveDocument(doc.get(), target, &error);
    const std::string after_first = FileText(file);
    const bool second = SaveDocument(doc.get(), target, &error);
    const std::string after_second = FileText(file);
    RemoveDocumentSaveHook(hook);
    const bool third = SaveDocument(doc.get(), target, &error);

    ASSERT_TRUE(first && second && third) << error.Utf8();
    ASSERT_EQ(calls.size(), 2u);  // removed before the third save
    EXPECT_EQ(calls[0].name, target.Utf8());
    EXPECT_FALSE(calls[0].file_existed);
    EXPECT_TRUE(calls[1].file_existed);
    EXPECT_EQ(calls[1].file_text, after_first);
    EXPECT_NE(after_first.find("\"save 1\""), std::string::npos) << after_first;
    EXPECT_NE(after_second.find("\"save 2\""), std::string::npos) << after_second;
    EXPECT_EQ(FileText(file), after_second);  // the third save wrote the same, unhooked
    std::unique_ptr<BaseDocument> again(LoadDocument(target, &error));
    ASSERT_NE(again, nullptr) << error.Utf8();
    EXPECT_EQ(again->GetFirstObject()->GetName().Utf8(), "save 2");
}

}  // namespace
}  // namespace cinema
