// The report window's host actions and its PDF export: demo content, capture, queuing, the default file
// name, refused targets that leave the old file whole, and the conference hall exported with its frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/open_file.h"
#include "report/rb_pdf_writer.h"
#include "report_venue_fixture.h"
#include "report_window_fixture.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// Reads the whole file unchanged; a file that cannot be opened gives an empty string, so existence
// is checked separately where it matters.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line links or reads it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The texts keep the order of the dialogs, so comparing the whole list also checks that no further
// dialog was shown.
std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const ShownDialog& d : ShownDialogs()) texts.push_back(d.text);
    return texts;
}

TEST(ReportExportNames, TheDefaultNameComesFromTheScene) {
    struct Case {
        const char* document;
        const char* pdf;
    };
    // Only the last suffix is cut: "stage.final.json" keeps "stage.final" and gains "_report.pdf".
    // A dot at the very start begins no suffix, so ".json" and "." stay whole, while the bare dot
    // ending "a." is dropped. An empty name falls back to "installation".
    for (const Case& c :
         {Case{"stage.final.json", "stage.final_report.pdf"}, Case{"hall", "hall_report.pdf"},
          Case{".json", ".json_report.pdf"}, Case{"", "installation_report.pdf"},
          Case{"conference_hall.json", "conference_hall_report.pdf"}, Case{"a.", "a_report.pdf"},
          Case{".", "._report.pdf"}, Case{"Bühne 2.json", "Bühne 2_report.pdf"}}) {
        EXPECT_EQ(RbDefaultPdfName(c.document), c.pdf) << c.document;
    }
}

TEST(ReportExportNames, OneFileThroughLinksAndSpellings) {
    common_ketra::testing::ScratchFolder folder;
    const fs::path file = folder.path() / "scene.json";
    WriteBytes(file, "{}");
    // The folder must exist for "sub/.." to lead back to the scratch folder on disk.
    fs::create_directory(folder.path() / "sub");
    fs::create_symlink(file, folder.path() / "link.json");
    fs::create_hard_link(file, folder.path() / "hard.json");
    fs::create_directory_symlink(folder.path(), folder.path() / "again");
    WriteBytes(folder.path() / "other.json", "{}");
    struct Case {
        fs::path other;
        bool same;
    };
    // Links and spellings are compared by the file they lead to, not by their text. A missing file
    // and an empty path are not the same as an existing file.
    const std::vector<Case> cases = {
        {file, true},
        {folder.path() / "." / "scene.json", true},
        {folder.path() / "sub" / ".." / "scene.json", true},
        {folder.path() / "link.json", true},
        {folder.path() / "hard.json", true},
        {folder.path() / "again" / "scene.json", true},
        {folder.path() / "other.json", false},
        {folder.path() / "missing.json", false},
        {fs::path(), false},
    };
    // The path under test goes first and the plain path second, so the first argument may be a
    // link, missing or empty.
    for (const Case& c : cases) EXPECT_EQ(RbSameFile(c.other, file), c.same) << c.other;
    // Two spellings of one missing file are one file.
    EXPECT_TRUE(RbSameFile(folder.path() / "new.pdf", folder.path() / "sub" / ".." / "new.pdf"));
}

using ReportActions = testing::ReportWindowFixture;

TEST_F(ReportActions, DemoContentAsksOnlyOverAReportWithSections) {
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    ASSERT_TRUE(window_->report.sections.empty());
    window_->Action(0, 0);
    EXPECT_TRUE(ShownDialogs().empty());
    ASSERT_GE(window_->report.sections.size(), 2u);
    EXPECT_TRUE(window_->dirty);
    EXPECT_TRUE(window_->relayoutPending);

    // Answered no: the report and its pictures stay.
    window_->Action(2, 0);
    // The timer must empty the queue here: without finished pictures, the later checks that they
    // stay or go would show nothing.
    Run(200);
    ASSERT_EQ(window_->renderCache.QueueSize(), 0);
    // The changed title sets the report apart from the demo, so a replacement despite the answer
    // no would be noticed, and one after yes shows as the demo's title coming back.
    window_->report.header.title = "Kept";
    const RbReport before = window_->report;
    ScriptDialogAnswers({DialogAnswer::No});
    window_->Action(0, 0);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Replace the report with the demo content?"});
    EXPECT_EQ(window_->report, before);
    // The cache is asked by block id, so the test first makes sure that the second block really is
    // one with frames.
    ASSERT_EQ(window_->report.sections[0].blocks[1].kind, kRbBlockFrames);
    const Int32 frames = window_->report.sections[0].blocks[1].id;
    EXPECT_NE(window_->renderCache.Find(frames, 0), nullptr);

    // Answered yes: the demo again, its pictures gone.
    ScriptDialogAnswers({DialogAnswer::Yes});
    window_->Action(0, 0);
    EXPECT_EQ(window_->report.header.title, RbDemoReport(window_->scene).header.title);
    EXPECT_EQ(window_->renderCache.Find(frames, 0), nullptr);
    // The editor works on the window's report through a pointer, which must still lead to that
    // member after the replacement.
    EXPECT_EQ(window_->editorArea.editor.report, &window_->report);
}

TEST_F(ReportActions, QueuingVisitsTheBlocksAndAlwaysLaysOut) {
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    struct Case {
        const char* name;
        std::vector<Int32> kinds;
        Int32 action;
        Int32 block;
        Int32 queued;
    };
    // Action 2 queues for the whole report and ignores the block; action 4 takes a block id. The
    // two cases with kinds 5 and -1 pass the id 2, which a one-block report has, so it is the kind
    // and not the id that stops them.
    const std::vector<Case> cases = {
        {"all frames of frame and projector-view blocks",
         {kRbBlockFrames, kRbBlockText, kRbBlockFrames},
         2,
         0,
         2},
        {"text and tables queue nothing", {kRbBlockText, kRbBlockTable}, 2, 0, 0},
        {"one block by id", {kRbBlockFrames, kRbBlockFrames}, 4, 3, 1},
        {"an unknown id queues nothing", {kRbBlockFrames}, 4, 99, 0},
        {"kinds outside 0 to 4 do nothing", {kRbBlockFrames}, 5, 2, 0},
        {"negative kinds do nothing", {kRbBlockFrames}, -1, 2, 0},
    };
    for (const Case& c : cases) {
        // Frames queued by the case before would otherwise be counted in this one.
        window_->renderCache.Clear();
        window_->report = ReportOf(c.kinds);
        // Set by hand so that a layout can be seen: it clears the flag. Actions 2 and 4 must clear
        // it even when they queue nothing, while 5 and -1 leave it set.
        window_->relayoutPending = true;
        window_->Action(c.action, c.block);
        EXPECT_EQ(window_->renderCache.QueueSize(), c.queued) << c.name;
        EXPECT_EQ(window_->relayoutPending, c.action < 2 || c.action > 4) << c.name;
        // Queuing pictures is no edit of the report, so it must not mark the window as changed.
        EXPECT_FALSE(window_->dirty) << c.name;
    }
}

TEST_F(ReportActions, CapturingAgainKeepsTheReportAndPictures) {
    BaseDocument* document = NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    window_->report = ReportOf({kRbBlockFrames});
    window_->Action(4, 2);
    Run(40);
    ASSERT_NE(window_->renderCache.Find(2, 0), nullptr);
    // The new name reaches the window's scene only if the action captures the document again.
    document->SetDocumentName(Filename("renamed.json"));
    window_->Action(1, 0);
    EXPECT_EQ(window_->scene.document_name, "renamed.json");
    EXPECT_NE(window_->renderCache.Find(2, 0), nullptr);
    EXPECT_FALSE(window_->dirty);
    // A closed document is captured as none.
    KillDocument(document);
    window_->Action(1, 0);
    EXPECT_EQ(window_->scene.document_name, "");
}

// Each test gets its own fixture object, and so its own scratch folder, with an open window on a
// document that is said to lie in that folder. The document itself is not written there, so files
// found in the folder come from the test or the export.
class ReportExport : public testing::ReportWindowFixture {
protected:
    void SetUp() override {
        testing::ReportWindowFixture::SetUp();
        document_ = NewDocument("stage.final.json");
        document_->SetDocumentPath(Filename::FromPath(folder_.path()));
        // A fatal failure in SetUp keeps the test body from running, so the tests use the window
        // without checking it again.
        ASSERT_TRUE(OpenWindow());
    }
    // Exports to the file (none: cancels) with the open question answered no.
    void ExportTo(const std::optional<fs::path>& file) {
        // Drops the dialogs of an earlier export, so that the caller sees just those of this one.
        ClearShownDialogs();
        if (file) {
            ScriptFileDialogAnswers({Filename::FromPath(*file)});
        } else {
            // An empty answer is the user's cancel.
            ScriptFileDialogAnswers({std::nullopt});
        }
        ScriptDialogAnswers({DialogAnswer::No});
        window_->Action(3, 0);
    }

    common_ketra::testing::ScratchFolder folder_;
    BaseDocument* document_ = nullptr;
};

TEST_F(ReportExport, ACancelWritesNothingAndTheNameIsProposedBesideTheScene) {
    ExportTo(std::nullopt);
    const auto shown = ShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mode, FileSelectMode::Save);
    EXPECT_EQ(shown[0].title, "Export PDF");
    EXPECT_EQ(shown[0].forced_suffix, "pdf");
    EXPECT_EQ(fs::path(shown[0].suggested), folder_.path() / "stage.final_report.pdf");
    EXPECT_TRUE(ShownDialogs().empty());
    // The folder started empty, so this also rules out a partial or temporary file left by the
    // cancelled export.
    EXPECT_TRUE(fs::is_empty(folder_.path()));

    // Without a folder (a closed document) the name stands alone.
    KillDocument(document_);
    // The window has not captured again, so its scene still holds the name; only the folder went
    // with the document.
    ExportTo(std::nullopt);
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_EQ(ShownFileDialogs()[0].suggested, "stage.final_report.pdf");
}

TEST_F(ReportExport, AOnePageExportAsksToOpenItInTheUsualWords) {
    const fs::path file = folder_.path() / "one.pdf";
    ExportTo(file);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"PDF exported (1 pages).\n\nOpen it now?"});
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the PDF header.
    EXPECT_EQ(ReadBytes(file).rfind("%PDF-1.4", 0), 0u);
    EXPECT_FALSE(window_->dirty) << "an export changes nothing in the window";
}

TEST_F(ReportExport, YesOpensTheFileByItsAbsolutePath) {
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path previous = fs::current_path();
    fs::current_path(folder_.path());
    // Blanks, quotes, semicolons and shell substitutions must all arrive as one unaltered path,
    // made absolute from the relative name.
    for (const std::string name : {"plain.pdf", "with blanks.pdf", "it's \"quoted\".pdf", "a;b.pdf",
                                   "$(touch pwned).pdf", "`id`.pdf"}) {
        ClearExecutedFiles();
        ClearShownDialogs();
        ScriptFileDialogAnswers({Filename(name)});  // relative to the working folder
        ScriptDialogAnswers({DialogAnswer::Yes});
        window_->Action(3, 0);
        EXPECT_EQ(ExecutedFiles(), std::vector<std::string>{(folder_.path() / name).string()}) << name;
    }
    // Had a shell expanded the name with "touch" in it, the file would have appeared here, in the
    // working folder.
    EXPECT_FALSE(fs::exists(folder_.path() / "pwned"));
    fs::current_path(previous);
}

TEST_F(ReportExport, QueuedFramesArePrintedWithoutPicture) {
    window_->report = ReportOf({kRbBlockFrames});
    window_->Action(2, 0);
    // No timer tick follows, so the frame is still waiting when the export runs.
    ASSERT_EQ(window_->renderCache.QueueSize(), 1);
    const fs::path file = folder_.path() / "queued.pdf";
    // As an empty frame: the PDF is the one of a report whose frame has no state at all.
    const RbPageList unrendered = RbLayoutPages(window_->report, window_->scene, {});
    std::string error;
    const fs::path expected = folder_.path() / "expected.pdf";
    // Both files are written under one fixed time; otherwise the time of writing could make their
    // bytes differ.
    RbSetPdfClockForTesting([] { return RbLocalTime{2026, 1, 2, 3, 4, 5}; });
    ExportTo(file);
    // Writes the expected file directly, from pages laid out without frame states and with no
    // pictures supplied.
    ASSERT_TRUE(RbWritePdf(Filename::FromPath(expected), unrendered, window_->report, {}, error));
    RbSetPdfClockForTesting({});
    EXPECT_EQ(ReadBytes(file), ReadBytes(expected));
    EXPECT_EQ(window_->renderCache.QueueSize(), 1) << "the queue stays";
}

TEST_F(ReportExport, RefusedTargetsKeepTheOldFileWhole) {
    WriteBytes(folder_.path() / "stage.final.json", "{\"scene\": true}");
    // Together with the folder set in SetUp, the name makes the file just written the open scene,
    // which the links below lead to.
    document_->SetDocumentName(Filename("stage.final.json"));
    const fs::path locked = folder_.path() / "locked.pdf";
    WriteBytes(locked, "old locked bytes");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path plain_file = folder_.path() / "plain.txt";
    WriteBytes(plain_file, "not a folder");
    // The file dialog adds ".pdf" to a name without it: the scene is reached through links named so.
    fs::create_symlink(folder_.path() / "stage.final.json", folder_.path() / "scene-link.pdf");
    fs::create_hard_link(folder_.path() / "stage.final.json", folder_.path() / "scene-hard.pdf");
    fs::create_directory(folder_.path() / "sub");

    const std::string failed = "The PDF could not be exported.\n";
    const std::string unwritable =
        failed + "The file could not be written. Is it open in another application?";
    const std::string open_scene = failed + "That file is the open scene; choose another name.";
    struct Case {
        const char* name;
        fs::path target;
        // The missing folder has no old file to keep, so that case watches plain.txt, which must
        // not change either.
        fs::path kept;  // the file that must stay as it was
        std::string message;
    };
    // Each message starts with the same sentence and then gives the cause. A target that is the
    // open scene is refused under whatever name reaches it, including a hard link, which has no
    // target path to follow.
    const std::vector<Case> cases = {
        {"a read-only file", locked, locked, unwritable + " (\"" + locked.string() + "\" is read-only)"},
        {"a folder below a plain file", plain_file / "out.pdf", plain_file,
         unwritable + " (\"" + (plain_file / "out.pdf").string() +
             "\" cannot be looked up: Not a directory)"},
        {"a missing folder", folder_.path() / "missing" / "out.pdf", plain_file,
         unwritable + " (cannot create a file beside \"" + (folder_.path() / "missing" / "out.pdf").string() +
             "\": No such file or directory)"},
        {"the open scene through a link", folder_.path() / "scene-link.pdf",
         folder_.path() / "stage.final.json", open_scene},
        {"the link spelled otherwise", folder_.path() / "sub" / ".." / "." / "scene-link.pdf",
         folder_.path() / "stage.final.json", open_scene},
        {"the open scene through a hard link", folder_.path() / "scene-hard.pdf",
         folder_.path() / "stage.final.json", open_scene},
    };
    window_->report = RbDemoReport(window_->scene);
    // The pages must belong to the demo report before they are copied, or the comparison after
    // each refusal would start from an outdated layout.
    window_->Relayout();
    const RbReport report = window_->report;
    const RbPageList pages = window_->pages;
    for (const Case& c : cases) {
        const std::string before = ReadBytes(c.kept);
        ExportTo(c.target);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(ReadBytes(c.kept), before) << c.name;
        EXPECT_EQ(window_->report, report) << c.name;
        EXPECT_EQ(window_->pages, pages) << c.name;
        EXPECT_FALSE(window_->dirty) << c.name;
    }
    // The export does not create folders on the way to its target.
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
    fs::permissions(locked, fs::perms::owner_all);

    // The scene's own name gets ".pdf" from the dialog and is written beside it.
    const std::string scene_bytes = ReadBytes(folder_.path() / "stage.final.json");
    ExportTo(folder_.path() / "stage.final.json");
    EXPECT_EQ(ReadBytes(folder_.path() / "stage.final.json"), scene_bytes);
    EXPECT_TRUE(fs::exists(folder_.path() / "stage.final.json.pdf"));
}

// ---- the conference hall ----

class ReportHallExport : public testing::ReportVenueTest {};

TEST_F(ReportHallExport, TheHallsRenderedReportPassesTheChecker) {
    BaseDocument* document = Open(Venue("conference_hall.json"));
    ASSERT_NE(document, nullptr);
    ClearShownDialogs();
    ReportBuilderDialog window;
    ASSERT_TRUE(window.InitValues());
    window.Action(0, 0);
    window.Action(2, 0);
    const Int32 queued = window.renderCache.QueueSize();
    ASSERT_GT(queued, 2);
    // The bound allows a tick for each queued frame and four to spare, so a queue that never
    // empties fails the next check instead of hanging the test.
    for (int tick = 0; tick < queued + 4 && window.renderCache.QueueSize() > 0; ++tick)
        window.Timer(BaseContainer());
    ASSERT_EQ(window.renderCache.QueueSize(), 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(window.renderMessages.empty()) << window.renderMessages.front();

    const fs::path file = folder_.path() / "hall report.pdf";
    ScriptFileDialogAnswers({Filename::FromPath(file)});
    ScriptDialogAnswers({DialogAnswer::No});
    window.Action(3, 0);
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_EQ(fs::path(ShownFileDialogs()[0].suggested), Venue("conference_hall_report.pdf"));
    ASSERT_EQ(ShownDialogs().size(), 1u);
    // Only the beginning is compared, since the page count depends on the hall's layout.
    EXPECT_EQ(ShownDialogs()[0].text.rfind("PDF exported (", 0), 0u) << ShownDialogs()[0].text;
    const std::string bytes = ReadBytes(file);
    // At least one rendered frame must be embedded as an image; a report of mere placeholders
    // would still be a valid PDF.
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    // The single quotes hold the blank in the file name together. The result is also nonzero when
    // qpdf is not installed, so the test needs the tool.
    EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' > /dev/null 2>&1").c_str()), 0);
    const fs::path out = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_window";
    fs::create_directories(out);
    // The scratch folder does not last, so a copy goes to the output folder, replacing the one
    // from an earlier run.
    fs::copy_file(file, out / "conference_hall_report.pdf", fs::copy_options::overwrite_existing);
    // Draws the first two pages at 40 dpi, which shows that a second program can read the file,
    // and leaves small pictures to look at.
    EXPECT_EQ(std::system(("pdftoppm -r 40 -png -f 1 -l 2 '" + file.string() + "' '" +
                           (out / "conference_hall_page").string() + "' > /dev/null 2>&1")
                              .c_str()),
              0);
    // pdftoppm pads the page number to the width of the document's last one: "-1" below ten pages,
    // "-01" from 10 to 99.
    EXPECT_TRUE(fs::exists(out / "conference_hall_page-1.png") ||
                fs::exists(out / "conference_hall_page-01.png"));
}

}  // namespace
}  // namespace cinema
