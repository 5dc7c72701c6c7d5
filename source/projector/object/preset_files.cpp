/*
 * Carries a projector's custom parameters between its data container and a preset file on disk.
 * Both directions start with the choice of a path, and a cancelled dialog ends them silently.
 * Saving turns the container into a preset, the preset into text, and writes that. Loading reads
 * the text and parses it into a local preset, and only then opens the undo step and touches the
 * object; the dirty mark, the casing settle and the change message follow in that order.
 */
#include "projector/object/preset_files.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "host/dialogs.h"
#include "host/document.h"
#include "host/events.h"
#include "host/file_io.h"
#include "host/jobs.h"
#include "model/custom_projector_preset.h"
#include "projector/cones/custom_preset_object.h"

namespace cinema {

namespace {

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

// The parser's error lands in the middle of a sentence and gets its full stop here, so an error of
// "no name" reads "The preset was not loaded: no name."
String ParseFailureText(const std::string& error, const String& path) {
    return String("The preset was not loaded: " + error + ".\n\n") + path +
           String("\n\nThe projector was left as it was.");
}

// kRefused covers a file that could not be allocated or opened or whose length is out of range;
// kNoBytes means the length was accepted but the read failed. Text is usable only with kRead,
// since it is already resized when a read fails.
enum class PresetRead { kRead, kRefused, kNoBytes };

// The whole file, refused by its length (0 or above the limit) before anything is read.
PresetRead ReadPresetFile(const Filename& name, std::string& text) {
    BaseFile* file = BaseFile::Alloc();
    if (file == nullptr) return PresetRead::kRefused;
    PresetRead result = PresetRead::kRefused;
    if (file->Open(name, FileOpenMode::Read)) {
        const Int64 length = file->GetLength();
        // The check comes before the resize, so the length a file reports cannot ask for more
        // memory than the limit: 4194304 bytes still pass, 4194305 do not.
        if (length > 0 && length <= kMaxPresetFileBytes) {
            text.resize(static_cast<std::size_t>(length));
            result = file->ReadBytes(text.data(), length) ? PresetRead::kRead : PresetRead::kNoBytes;
        }
    }
    BaseFile::Free(file);  // closes the file
    return result;
}

// Written beside the file and moved into place when the file is closed.
bool WritePresetFile(const Filename& name, const std::string& text) {
    BaseFile* file = BaseFile::Alloc();
    if (file == nullptr) return false;
    // Close counts towards success because the move into place happens there; a result taken after
    // WriteBytes alone would report a save whose final step failed.
    const bool written = file->Open(name, FileOpenMode::Write) &&
                         file->WriteBytes(text.data(), static_cast<Int64>(text.size())) && file->Close();
    BaseFile::Free(file);
    return written;
}

}  // namespace

bool ChooseCustomPresetFile(Filename& file, bool save, const String& default_name) {
    const char* named = std::getenv(kPresetFileVariable);
    if (named != nullptr && named[0] != '\0') {
        file = Filename(std::string(named));
        return true;
    }
    if (save) {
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
    try {
        // The text is complete before the file is opened, so an exception during the conversion
        // leaves the disk untouched and ends in the same dialog as a failed write.
        const std::string text =
            common_ketra::WriteCustomProjectorPreset(ObjectToCustomPreset(bc, object->GetName()));
        written = WritePresetFile(file, text);
    } catch (const std::exception&) {
        written = false;  // a name that is not UTF-8 cannot be written
    }
    if (written) {
        StatusSetText(String("Saved ") + path);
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
        // The undo record has to be taken before the container is written, as it keeps the
        // object's state at this moment. An object outside a document is still loaded, just
        // without undo.
        document->AddUndo(UNDOTYPE::CHANGE, object);
    }
    LoadCustomPresetIntoObject(*bc, preset);
    // The values went straight into the container through its pointer, so the data change is
    // flagged explicitly.
    object->SetDirty(DirtyFlags::Data);
    if (document) document->EndUndo();

    generator.casing_edit_time = GeGetTimer();
    generator.ScheduleCasingSettle(object);
    object->Message(kMsgProjectorConfigChanged);
    StatusSetText(String("Loaded ") + path);
}

}  // namespace cinema
