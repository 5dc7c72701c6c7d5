/*
 * Builds a projector's automatic name from catalogue labels and keeps an edited object name in
 * step when the model or lens changes. Record ids become parts, with fallback texts for blank
 * labels, and the parts join into one string. On a later change the rename splits the remembered
 * automatic name again and swaps its old parts for the fresh ones inside the current name. The
 * caller has to store the returned remember text, because the next rename compares against it.
 */
#include "math/auto_names.h"

#include <cstring>

#include "db/projector_database.h"
#include "math/lens_formula.h"  // ReplaceAll

namespace common_ketra {

AutoNameParts ComposeAutoNameParts(const std::string& brand_label, const std::string& projector_label,
                                   const std::string& projector_ref, bool with_lens,
                                   const std::string& lens_label, const std::string& lens_ref) {
    AutoNameParts parts;
    // The last fallback keeps model and head non-empty for a known projector, so an empty head can
    // stand for "no projector". Brand "Acme", no label and Ref "X1" give the head "Acme X1".
    parts.model = !projector_label.empty() ? projector_label
                  : !projector_ref.empty() ? projector_ref
                                           : std::string("Projector");
    if (with_lens)
        parts.lens = !lens_label.empty() ? lens_label : !lens_ref.empty() ? lens_ref : std::string("Lens");
    if (brand_label.empty()) {
        parts.head = parts.model;
    } else {
        parts.head.reserve(brand_label.size() + 1 + parts.model.size());
        parts.head.append(brand_label).append(" ").append(parts.model);
    }
    return parts;
}

AutoNameParts ComposeAutoName(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id) {
    if (projector_id <= 0) return {};
    const ProjectorRecord* projector = database.FindProjector(projector_id);
    if (projector == nullptr) return {};
    const LookupRow* brand = database.FindBrand(projector->IdBrand);
    const LensRecord* lens = lens_id > 0 ? database.FindLens(lens_id) : nullptr;
    // Stands in for the texts of a brand or lens that was not found, so the call below does not
    // read through a null pointer.
    static const std::string kEmpty;
    return ComposeAutoNameParts(brand ? brand->Label : kEmpty, projector->Label, projector->Ref,
                                lens != nullptr, lens ? lens->Label : kEmpty, lens ? lens->Ref : kEmpty);
}

std::string JoinAutoNameParts(const AutoNameParts& parts) {
    if (parts.lens.empty()) return parts.head;
    std::string full;
    full.reserve(parts.head.size() + std::strlen(kAutoNameSeparator) + parts.lens.size());
    full.append(parts.head).append(kAutoNameSeparator).append(parts.lens);
    return full;
}

AutoNameParts SplitAutoName(const std::string& name) {
    AutoNameParts parts;
    const auto split_at = [&](const char* separator) {
        const size_t at = name.rfind(separator);
        if (at == std::string::npos) return false;
        parts.head = name.substr(0, at);
        parts.lens = name.substr(at + std::strlen(separator));
        return true;
    };
    // The en-dash separator is five bytes long in UTF-8, so a shorter name cannot contain it.
    if (name.size() > 4 && split_at(kAutoNameSeparator)) return parts;
    if (name.size() >= 3 && split_at(kAutoNameHyphenSeparator)) return parts;
    parts.head = name;
    return parts;
}

AutoRenameResult RenameWithAutoName(const std::string& current, const std::string& remembered,
                                    const AutoNameParts& fresh) {
    AutoRenameResult r;
    // An unknown projector composes to empty parts; valid stays false and the object keeps its
    // name.
    if (fresh.head.empty()) return r;
    const std::string full = JoinAutoNameParts(fresh);
    r.valid = true;
    r.name = current;
    r.remember = full;
    // A name the user has not edited, or one with nothing remembered, is replaced as a whole.
    if (remembered.empty() || current == remembered) {
        r.name = full;
        return r;
    }
    const AutoNameParts old = SplitAutoName(remembered);
    // The lens is swapped before the head, so the new head's text is not searched for the old
    // lens. With "Acme X1 – L1" remembered, "Left Acme X1 – L1" becomes "Left Acme X1 – L2", then
    // "Left Acme X2 – L2".
    if (!fresh.lens.empty() && fresh.lens != old.lens) ReplaceAll(r.name, old.lens, fresh.lens);
    if (old.lens.empty() && !fresh.lens.empty()) return r;
    if (fresh.head != old.head) ReplaceAll(r.name, old.head, fresh.head);
    // The edited name still contains the old lens text, so the old automatic name is kept for a
    // later lens to find it.
    if (fresh.lens.empty() && !old.lens.empty()) r.remember = remembered;
    return r;
}

}  // namespace common_ketra
