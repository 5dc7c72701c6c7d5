// The faces that stand in for a face's missing glyphs: a code point is offered exactly the faces of the
// sorted list whose character set holds it, at whatever bit of its page's words it sits.
#include "../src/face_fallback.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cinema::detail {
namespace {

constexpr const char* kRegularFace = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

using FaceKey = std::pair<std::string, Int32>;

// Each face's character set as fontconfig reads it from the face's file.
class FileCharacterSets {
public:
    ~FileCharacterSets() {
        for (auto& [face, set] : sets_) {
            if (set) FcCharSetDestroy(set);
        }
    }
    // False when the face's file does not read.
    bool Holds(const FaceKey& face, char32_t code_point) {
        auto [it, added] = sets_.try_emplace(face, nullptr);
        if (added) {
            int count = 0;
            FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(face.first.c_str()),
                                                 face.second, nullptr, &count);
            FcCharSet* set = nullptr;
            if (pattern && FcPatternGetCharSet(pattern, FC_CHARSET, 0, &set) == FcResultMatch)
                it->second = FcCharSetCopy(set);
            if (pattern) FcPatternDestroy(pattern);
        }
        return it->second && FcCharSetHasChar(it->second, static_cast<FcChar32>(code_point));
    }

private:
    std::map<FaceKey, FcCharSet*> sets_;
};

// Whole pages, so that every bit of every word of their character maps is asked: Latin (every face holds
// some), the Latin and Greek extensions, punctuation, arrows, symbols and box drawing (which the faces hold
// in part), and kana (only the CJK face).
TEST(FaceFallback, ACodePointIsOfferedEveryFaceThatHoldsItAndNoOther) {
    FallbackFaces faces(kRegularFace, 0);
    std::vector<char32_t> swept;
    for (const auto& [first, end] : std::vector<std::pair<char32_t, char32_t>>{
             {0x0000, 0x0400}, {0x1E00, 0x2000}, {0x2000, 0x2C00}, {0x3000, 0x3100}}) {
        for (char32_t c = first; c < end; ++c) swept.push_back(c);
    }
    std::map<char32_t, std::vector<FaceKey>> offered;
    std::vector<FaceKey> listed;  // every face offered for some code point
    for (const char32_t c : swept) {
        EXPECT_FALSE(faces.FaceFor(c, [&](const FallbackFace& face) {
            const FaceKey key{face.file, face.face_index};
            offered[c].push_back(key);
            if (std::find(listed.begin(), listed.end(), key) == listed.end()) listed.push_back(key);
            return false;  // offered the next one
        }));
    }
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), FaceKey{kRegularFace, 0}), 0) << "the face itself";

    FileCharacterSets sets;
    int held = 0;
    std::vector<std::string> wrong;  // the code points offered other faces than those holding them
    for (const char32_t c : swept) {
        std::vector<FaceKey> holding;
        for (const FaceKey& face : listed) {
            if (sets.Holds(face, c)) holding.push_back(face);
        }
        std::vector<FaceKey> got = offered[c];
        std::sort(got.begin(), got.end());
        std::sort(holding.begin(), holding.end());
        held += !holding.empty();
        if (got == holding) continue;
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        wrong.push_back(std::string(name) + " (bit " + std::to_string(c & 31) + "): offered " +
                        std::to_string(got.size()) + " faces, " + std::to_string(holding.size()) +
                        " hold it");
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " code points, the first "
                               << (wrong.empty() ? "" : wrong[0]);
    EXPECT_GT(held, 3000);

    // Taking a face ends the offers.
    int asked = 0;
    EXPECT_TRUE(faces.FaceFor(U'A', [&](const FallbackFace&) { return ++asked == 2; }));
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace cinema::detail
