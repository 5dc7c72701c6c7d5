// Custom projector preset files: the projector object's buttons save its custom projector to a preset file
// ("halyx.customprojector") and load one into it. The file is chosen in the host's file dialog, or named by
// the environment variable QZ_PRESET_FILE (then no dialog is shown). Success goes to the status bar, failures
// to a message dialog; a load is one undo step. Main thread only.
#pragma once

#include "host/object.h"
#include "host/string.h"
#include "projector/object/projector_generator.h"

namespace cinema {

// Files of 1 to this many bytes are read as presets.
inline constexpr Int64 kMaxPresetFileBytes = 4194304;

// The message a projector object refreshes itself on after its parameters were changed from outside.
inline constexpr Int32 kMsgProjectorConfigChanged = 1069549;

// Fills `file` (empty on entry) with the file to use: QZ_PRESET_FILE when set and not empty (as it is, for
// saving and loading), else the save dialog (the suggested name `default_name` + ".json" when a name is
// given, suffix "json" forced) or the load dialog. False when the dialog was cancelled.
bool ChooseCustomPresetFile(Filename& file, bool save, const String& default_name);

// Writes the object's custom projector, named by the object, as a preset file. The file is written beside
// its place and moved there, so a failed save leaves an existing file whole; a folder or a read-only file is
// not replaced. Answers on the status bar ("Saved " + path) or in a message dialog.
void SaveCustomPresetFile(ProjectorGenerator& generator, BaseObject* object);

// Reads a preset file into the object's custom parameters, the frame choice, the older frame flag and the
// fitted body, as one undo step of the object's document; then the casing settle is scheduled and the
// object refreshed. A file that cannot be read, is empty or larger than kMaxPresetFileBytes, or does not
// parse, leaves the object and its undo history alone and is reported in a message dialog.
void LoadCustomPresetFile(ProjectorGenerator& generator, BaseObject* object);

}  // namespace cinema
