// Automatic names of catalogue projectors ("Brand Model – Lens"), and the rename that keeps an edited object
// name following the catalogue as long as it still contains the automatic parts. Texts are UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace common_ketra {

class ProjectorDatabase;

// Blank, en dash (U+2013), blank; and the hyphen form also recognised when splitting.
inline constexpr const char* kAutoNameSeparator = " \xE2\x80\x93 ";
inline constexpr const char* kAutoNameHyphenSeparator = " - ";

struct AutoNameParts {
    std::string head;   // brand label, a blank and the model text; the model text alone without brand label
    std::string model;  // the model text
    std::string lens;   // the lens text; empty when no lens takes part
};

struct AutoRenameResult {
    bool valid = false;    // false: the object keeps its name
    std::string name;      // the object's new name
    std::string remember;  // the automatic name to store for the next change
};

// All empty for an unknown projector (or an id of 0 or less); the lens takes part only when found.
AutoNameParts ComposeAutoName(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id);

// Model text: Label, else Ref, else "Projector"; lens text (with_lens): Label, else Ref, else "Lens".
AutoNameParts ComposeAutoNameParts(const std::string& brand_label, const std::string& projector_label,
                                   const std::string& projector_ref, bool with_lens,
                                   const std::string& lens_label, const std::string& lens_ref);

// head, then the separator and the lens when there is one.
std::string JoinAutoNameParts(const AutoNameParts& parts);

// head and lens (model stays empty), split at the last en-dash separator, else at the last hyphen separator.
AutoNameParts SplitAutoName(const std::string& name);

// The new object name and remembered automatic name after the model or lens changed.
AutoRenameResult RenameWithAutoName(const std::string& current, const std::string& remembered,
                                    const AutoNameParts& fresh);

}  // namespace common_ketra
