// The installed faces the report's PDF text is drawn with, named by their files, and their lists replaced for
// the length of a test.
#pragma once

#include <utility>
#include <vector>

#include "report/rb_text_faces.h"

namespace cinema::testing {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kNotoSansCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr const char* kNotoSansCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

class ScopedTextFaces {
public:
    ScopedTextFaces(std::vector<RbFaceSource> regular, std::vector<RbFaceSource> bold) {
        RbSetTextFacesForTesting(std::move(regular), std::move(bold));
    }
    ~ScopedTextFaces() { RbResetTextFacesForTesting(); }
    ScopedTextFaces(const ScopedTextFaces&) = delete;
    ScopedTextFaces& operator=(const ScopedTextFaces&) = delete;
};

}  // namespace cinema::testing
