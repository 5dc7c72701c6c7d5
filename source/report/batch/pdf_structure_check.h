// The well-formedness check of a written PDF file, read as bytes: the 1.4 header, the last "startxref" and
// the cross-reference table it points at, every object's entry pointing at its "k 0 obj", and "%%EOF".
#pragma once

#include <string>
#include <string_view>

namespace cinema {

struct PdfStructureCheck {
    bool passed = false;
    // The first failing step's reason ("no header", "no startxref", "startxref does not point at xref",
    // "xref entry 3 is off", ...); empty when every step holds or when only the end marker is missing.
    std::string reason;
};

// Numbers that cannot be read or that point past the end of the file fail the check with a reason.
PdfStructureCheck CheckPdfStructure(std::string_view bytes);

}  // namespace cinema
