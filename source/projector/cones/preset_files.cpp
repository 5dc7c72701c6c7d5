/*
 * Saves a projector's custom settings to a preset file and loads them back, telling the user how
 * it went. Both directions choose a file first and stop silently if the choice is cancelled.
 * Saving turns the object's container into a preset and then into text, and writes it. Loading
 * checks, reads and parses the whole file before it touches the object, then makes the change
 * inside an undo step and announces it. Failures end in a dialog, successes in a status line.
 */
#include "projector/cones/preset_files.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "host/dialogs.h"
#include "host/document.h"
#include "host/file_io.h"
#include "host/jobs.h"
#include "host/output.h"
#include "model/custom_projector_preset.h"
#include "projector/cones/custom_preset_object.h"

namespace cinema {

namespace {

// When this environment variable is set and not empty, its value is used as the path for both
// saving and loading and no dialog opens.
constexpr const char* kPresetFileVariable = "QZ_PRESET_FILE";

String SaveFailureText(const String& path) {
    return String("The preset was not saved: the file could not be written.\n\n") + path +
           String(
               "\n\nCheck that you are allowed to write in this folder and that the file is not open "
               "elsewhere.");
}

String UnreadableText(const String& path) {
    return String("The preset was not loaded: the file could not be read, or is not a preset.\n\n") + path;
}

String NoBytesText(const String& path) {
    return String("The preset was not loaded: the file could not be read.\n\n") + path;
}

// The closing sentence holds because parsing fills a separate preset and the object is changed
// only after it succeeds.
String ParseFailureText(const std::string& error, const String& path) {
    return String("The preset was not loaded: " + error + ".\n\n") + path +
           String("\n\nThe projector was left as it was.");
}

// ---- Seam: the host's file object and status bar come with the materials item; until then the host's
// whole-file reads and writes (written beside, moved into place) and the console stand in for them. ----

enum class PresetRead { kRead, kRefused, kNoBytes };

PresetRead ReadPresetFile(const Filename& file, std::string& text) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file.ToPath(), error);
    // The size is checked before reading, so an oversized file is not pulled into memory. A
    // missing file sets the error code instead of throwing and ends here as well.
    if (error || size == 0 || size > static_cast<std::uintmax_t>(kMaxPresetFileBytes))
        return PresetRead::kRefused;
    auto read = maxon::IoReadFile(maxon::Url::FromFilename(file));
    // Covers a file that passed the size check but then could not be opened or gave no data. The
    // caller's text is left unchanged in this case.
    if (!read || read.GetValue().empty()) return PresetRead::kNoBytes;
    const std::vector<std::uint8_t>& bytes = read.GetValue();
    text.assign(bytes.begin(), bytes.end());
    return PresetRead::kRead;
}

// A file no one may write to is not replaced.
bool IsReadOnlyFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A path that does not exist yet is not read-only; otherwise a new preset could not be
    // created.
    if (error || !std::filesystem::exists(status)) return false;
    using std::filesystem::perms;
    // One write bit for owner, group or others is enough to pass: mode 0644 may be written, 0444
    // is refused. The test is needed because moving a new file into place can succeed even where
    // the old file itself forbids writing.
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) ==
           perms::none;
}

bool WritePresetFile(const Filename& file, const std::string& text) {
    std::error_code error;
    // The non-throwing overload of is_directory is used, so a path that cannot be examined goes on
    // to the write, whose result then decides.
    if (std::filesystem::is_directory(file.ToPath(), error) || IsReadOnlyFile(file.ToPath())) return false;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    return static_cast<bool>(maxon::IoWriteFile(maxon::Url::FromFilename(file), bytes));
}

void ShowStatus(const String& text) {
    maxon::EchoLine("[status] " + text.Utf8());
}

// ---- end of the seam ----

}  // namespace

bool ChooseCustomPresetFile(Filename& file, bool save, const String& default_name) {
    const char* named = std::getenv(kPresetFileVariable);
    if (named != nullptr && named[0] != '\0') {
        file = Filename(std::string(named));
        return true;
    }
    if (save) {
        // Offers the object's name as the file name, "Stage" becoming "Stage.json". An empty name
        // sets nothing, which avoids suggesting a bare ".json".
        if (default_name.IsPopulated()) file.SetFile(Filename(default_name.Utf8() + ".json"));
        return FileSelectDialog(file, FileSelectMode::Save, String("Save Custom Projector Preset"),
                                String("json"));
    }
    return FileSelectDialog(file, FileSelectMode::Load, String("Load Custom Projector Preset"));
}

void SaveCustomPresetFile(ProjectorGenerator& generator, BaseObject* object) {
    (void)generator;  // a save changes nothing of the projector
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc == nullptr) return;
    Filename file;
    if (!ChooseCustomPresetFile(file, true, object->GetName())) return;
    const String path = file.GetString();
    bool written = false;
    // Both the conversion to text and the write are inside the try, so an exception from either
    // ends in the same failure dialog as a refused write.
    try {
        const std::string text =
            common_ketra::WriteCustomProjectorPreset(ObjectToCustomPreset(bc, object->GetName()));
        written = WritePresetFile(file, text);
    } catch (const std::exception&) {
        written = false;  // a name that is not UTF-8 cannot be written
    }
    if (written) {
        ShowStatus(String("Saved ") + path);
    } else {
        MessageDialog(SaveFailureText(path));
    }
}

void LoadCustomPresetFile(ProjectorGenerator& generator, BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc == nullptr) return;
    Filename file;
    if (!ChooseCustomPresetFile(file, false, String())) return;
    const String path = file.GetString();
    std::string text;
    switch (ReadPresetFile(file, text)) {
        case PresetRead::kRefused:
            MessageDialog(UnreadableText(path));
            return;
        case PresetRead::kNoBytes:
            MessageDialog(NoBytesText(path));
            return;
        case PresetRead::kRead:
            break;
    }
    common_ketra::CustomProjectorPreset preset;
    std::string error;
    if (!common_ketra::ParseCustomProjectorPreset(text, preset, &error)) {
        MessageDialog(ParseFailureText(error, path));
        return;
    }

    BaseDocument* document = object->GetDocument();
    if (document) {
        document->StartUndo();
        // The undo entry must be added before the container changes, because it records the
        // object's state at this moment. An object outside a document is changed without undo.
        document->AddUndo(UNDOTYPE::CHANGE, object);
    }
    LoadCustomPresetIntoObject(*bc, preset);
    object->SetDirty(DirtyFlags::Data);
    if (document) document->EndUndo();

    // The time stamp and the message come after the new data is stored, so whoever handles the
    // message reads the loaded preset and not the old values.
    generator.casing_edit_time = GeGetTimer();
    // Seam: generator.ScheduleCasingSettle(object) once the casing settle is here.
    object->Message(kMsgProjectorConfigChanged);
    ShowStatus(String("Loaded ") + path);
}

}  // namespace cinema
