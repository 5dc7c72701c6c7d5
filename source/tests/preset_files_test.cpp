#include "projector/object/preset_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "deferred_work_scope.h"
#include "host/dialogs.h"
#include "host/document.h"
#include "host/events.h"
#include "host/file_io.h"
#include "host/jobs.h"
#include "model/custom_projector_preset.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "scoped_environment.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

using common_ketra::testing::ScopedEnvironment;
using common_ketra::testing::ScratchFolder;

constexpr const char* kVariable = "QZ_PRESET_FILE";

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A preset text: the default preset with a few values changed.
std::string PresetText(bool frame) {
    common_ketra::CustomProjectorPreset preset;
    preset.name = "Loaded";
    preset.body.width = 0.65;
    preset.lumens = 7200.0;
    preset.matrixWidth = 4096;
    preset.frameEnabled = frame;
    return common_ketra::WriteCustomProjectorPreset(preset);
}

class PresetFilesTest : public testing::OneProjectorTest {
protected:
    void SetUp() override {
        OneProjectorTest::SetUp();
        deferred_.emplace();  // the main thread, no jobs, timers or dialogs
        status_before_ = StatusText();
        StatusSetText(String());
        environment_.emplace(kVariable, std::nullopt);
        op_->SetName("Left");
        document_.InsertObject(op_, nullptr);
    }
    void TearDown() override {
        environment_.reset();
        deferred_.reset();
        StatusSetText(status_before_);
        OneProjectorTest::TearDown();
    }

    void Save() { SaveCustomPresetFile(Generator(op_), op_); }
    void Load() { LoadCustomPresetFile(Generator(op_), op_); }
    void UseFile(const std::filesystem::path& path) { environment_.emplace(kVariable, path.string()); }

    // The texts of the message dialogs shown, in order.
    static std::vector<std::string> Messages() { return testing::DeferredWorkScope::Dialogs(); }

    ScratchFolder folder_;
    std::optional<testing::DeferredWorkScope> deferred_;
    std::optional<ScopedEnvironment> environment_;
    BaseDocument document_;
    String status_before_;
};

TEST_F(PresetFilesTest, TheVariableNamesTheFileWithoutADialog) {
    const auto path = folder_ / "exact-name";  // no ".json" added
    UseFile(path);
    bc_->SetFloat(kCustomLumens, 6100.0);
    Save();
    EXPECT_TRUE(ShownFileDialogs().empty());
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "exact-name.json"));
    EXPECT_EQ(StatusText().Utf8(), "Saved " + path.string());
    common_ketra::CustomProjectorPreset saved;
    ASSERT_TRUE(common_ketra::ParseCustomProjectorPreset(ReadText(path), saved));
    EXPECT_EQ(saved.name, "Left");
    EXPECT_EQ(saved.lumens, 6100.0);
    EXPECT_EQ(ReadText(path), common_ketra::WriteCustomProjectorPreset(saved));  // the writer's exact bytes

    WriteText(path, PresetText(false));
    Load();
    EXPECT_TRUE(ShownFileDialogs().empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(bc_->GetFloat(kCustomLumens), 7200.0);
    EXPECT_EQ(StatusText().Utf8(), "Loaded " + path.string());
}

TEST_F(PresetFilesTest, AnEmptyVariableMeansTheDialogs) {
    environment_.emplace(kVariable, std::string());
    const auto chosen = folder_ / "chosen";
    ScriptFileDialogAnswers({Filename::FromPath(chosen), Filename::FromPath(folder_ / "chosen.json")});
    Save();
    Load();
    const auto shown = ShownFileDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].mode, FileSelectMode::Save);
    EXPECT_EQ(shown[0].title, "Save Custom Projector Preset");
    EXPECT_EQ(shown[0].forced_suffix, "json");
    EXPECT_EQ(shown[0].suggested, "Left.json");
    EXPECT_EQ(shown[1].mode, FileSelectMode::Load);
    EXPECT_EQ(shown[1].title, "Load Custom Projector Preset");
    EXPECT_EQ(shown[1].forced_suffix, "");
    EXPECT_EQ(shown[1].suggested, "");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "chosen.json"));  // the dialog forced the suffix
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PresetFilesTest, AnUnnamedObjectGetsNoSuggestion) {
    op_->SetName("");
    Save();  // no scripted answer: cancelled
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_EQ(ShownFileDialogs()[0].suggested, "");
}

TEST_F(PresetFilesTest, CancellingChangesNothing) {
    const BaseContainer before = *bc_;
    ScriptFileDialogAnswers({std::nullopt, std::nullopt});
    Save();
    Load();
    EXPECT_EQ(ShownFileDialogs().size(), 2u);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(*bc_, before);
    EXPECT_EQ(document_.GetUndoStepCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
    EXPECT_EQ(StatusText().Utf8(), "");
    EXPECT_EQ(maxon::PendingTimers(), 0u);
}

TEST_F(PresetFilesTest, FilesThatAreNoPresetLeaveTheProjectorAlone) {
    const std::string valid = PresetText(true);
    std::string padded = valid;
    padded.resize(kMaxPresetFileBytes, ' ');  // whitespace after the JSON
    std::string too_long = padded + " ";
    const std::string refused =
        "The preset was not loaded: the file could not be read, or is not a preset.\n\n";
    std::string format_error;
    common_ketra::CustomProjectorPreset ignored;
    const std::string other_format = R"({"format": "halyx.procedural3d", "version": 1})";
    ASSERT_FALSE(common_ketra::ParseCustomProjectorPreset(other_format, ignored, &format_error));

    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        std::string message;                 // before the path; empty: loaded
        std::string after_path;
    };
    const Case cases[] = {
        {"missing", std::nullopt, refused, ""},
        {"empty", std::string(), refused, ""},
        {"one byte too long", too_long, refused, ""},
        {"another format", other_format, "The preset was not loaded: " + format_error + ".\n\n",
         "\n\nThe projector was left as it was."},
        {"exactly the limit", padded, "", ""},
    };
    for (const Case& c : cases) {
        ClearShownDialogs();
        BaseObject* op = NewProjector();
        document_.InsertObject(op, nullptr);
        const BaseContainer before = *op->GetDataInstance();
        const auto path = folder_ / c.name;
        if (c.content) WriteText(path, *c.content);
        UseFile(path);
        const Int32 steps = document_.GetUndoStepCount();
        LoadCustomPresetFile(Generator(op), op);
        if (c.message.empty()) {
            EXPECT_TRUE(Messages().empty()) << c.name;
            EXPECT_EQ(op->GetDataInstance()->GetFloat(kCustomLumens), 7200.0) << c.name;
            EXPECT_EQ(document_.GetUndoStepCount(), steps + 1) << c.name;
        } else {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message + path.string() + c.after_path})
                << c.name;
            EXPECT_EQ(*op->GetDataInstance(), before) << c.name;
            EXPECT_EQ(document_.GetUndoStepCount(), steps) << c.name;
            EXPECT_EQ(StatusText().Utf8(), "") << c.name;
            EXPECT_EQ(maxon::PendingTimers(), 0u) << c.name;
        }
        BaseObject::Free(op);
    }
}

TEST_F(PresetFilesTest, AFileWhoseBytesCannotBeReadIsNotLoaded) {
    const auto path = folder_ / "p.json";
    WriteText(path, PresetText(false));
    UseFile(path);
    const BaseContainer before = *bc_;
    maxon::FailNextFileReads(1);
    Load();
    maxon::FailNextFileReads(0);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "The preset was not loaded: the file could not be read.\n\n" + path.string()});
    EXPECT_EQ(*bc_, before);
    EXPECT_EQ(document_.GetUndoStepCount(), 0);
}

TEST_F(PresetFilesTest, OneUndoTakesTheLoadBack) {
    bc_->SetInt32(kFrameChoice, 0);
    bc_->SetBool(kLegacyCustomFrame, true);
    bc_->SetVector(kFrameFittedBody, Vector(1, 2, 3));
    bc_->SetFloat(kCustomLensDiameter, 22.0);
    const BaseContainer before = *bc_;
    const auto path = folder_ / "preset.json";
    WriteText(path, PresetText(true));
    UseFile(path);
    Generator(op_).casing_edit_time = -1;
    Load();
    EXPECT_EQ(bc_->GetFloat(kCustomBodyWidth), 65.0);
    EXPECT_EQ(bc_->GetInt32(kCustomMatrixWidth), 4096);
    EXPECT_EQ(bc_->GetInt32(kFrameChoice), 1);
    EXPECT_FALSE(bc_->GetBool(kLegacyCustomFrame));
    EXPECT_EQ(bc_->GetVector(kFrameFittedBody), Vector(65.0, 40.0, 110.00000000000001));
    EXPECT_EQ(Generator(op_).casing_edit_time, GeGetTimer());
    // The casing settles 500 ms on.
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    EXPECT_EQ(maxon::NextTimerDue(), maxon::ClockMilliseconds() + 500);
    EXPECT_EQ(document_.GetUndoStepCount(), 1);
    ASSERT_TRUE(document_.DoUndo());
    EXPECT_EQ(*bc_, before);
}

TEST_F(PresetFilesTest, ASavedPresetLoadsIntoAnyProjector) {
    struct Case {
        Int32 frame_choice;
        bool legacy;
        Int32 loaded_choice;
    };
    for (const Case& c : {Case{1, false, 1}, Case{0, true, 1}, Case{1004, false, 0}, Case{0, false, 0}}) {
        const auto path = folder_ / ("frame-" + std::to_string(c.frame_choice) + (c.legacy ? "-legacy" : ""));
        UseFile(path);
        bc_->SetInt32(kFrameChoice, c.frame_choice);
        bc_->SetBool(kLegacyCustomFrame, c.legacy);
        Save();
        BaseObject* other = NewProjector();
        document_.InsertObject(other, nullptr);
        other->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
        other->GetDataInstance()->SetBool(kLegacyCustomFrame, true);
        LoadCustomPresetFile(Generator(other), other);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(other->GetDataInstance()->GetInt32(kFrameChoice), c.loaded_choice) << c.frame_choice;
        EXPECT_FALSE(other->GetDataInstance()->GetBool(kLegacyCustomFrame));
        EXPECT_EQ(other->GetDataInstance()->GetInt32(kProjectorKind), kCatalogueProjector);  // left as it was
        BaseObject::Free(other);
    }
}

TEST_F(PresetFilesTest, ASaveThatCannotWriteSaysSo) {
    const std::string refused = "The preset was not saved: the file could not be written.\n\n";
    const std::string advice =
        "\n\nCheck that you are allowed to write in this folder and that the file is not open elsewhere.";
    const auto read_only = folder_ / "read-only.json";
    WriteText(read_only, "keep");
    std::filesystem::permissions(read_only,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto missing_folder = folder_ / "no-such-folder" / "p.json";
    for (const std::filesystem::path& path : {read_only, folder_.path(), missing_folder}) {
        ClearShownDialogs();
        UseFile(path);
        Save();
        EXPECT_EQ(Messages(), std::vector<std::string>{refused + path.string() + advice}) << path;
    }
    EXPECT_EQ(ReadText(read_only), "keep");
    EXPECT_FALSE(std::filesystem::exists(missing_folder));
    EXPECT_EQ(StatusText().Utf8(), "");
}

TEST_F(PresetFilesTest, AnObjectWithoutContainerIsIgnored) {
    op_->RemoveDataInstance();
    ScriptFileDialogAnswers({Filename::FromPath(folder_ / "x.json"), Filename::FromPath(folder_ / "x.json")});
    Save();
    Load();
    EXPECT_TRUE(ShownFileDialogs().empty());
    EXPECT_TRUE(Messages().empty());
    SaveCustomPresetFile(Generator(op_), nullptr);
    LoadCustomPresetFile(Generator(op_), nullptr);
    EXPECT_TRUE(ShownFileDialogs().empty());
}

TEST_F(PresetFilesTest, AProjectorOutsideADocumentLoadsWithoutUndo) {
    BaseObject* loose = NewProjector();
    const auto path = folder_ / "p.json";
    WriteText(path, PresetText(false));
    UseFile(path);
    LoadCustomPresetFile(Generator(loose), loose);
    EXPECT_EQ(loose->GetDataInstance()->GetFloat(kCustomLumens), 7200.0);
    EXPECT_EQ(document_.GetUndoStepCount(), 0);
    BaseObject::Free(loose);
}

}  // namespace
}  // namespace cinema
