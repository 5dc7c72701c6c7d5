// The installed faces that stand in for a face's missing glyphs: fontconfig's list sorted for the face's
// family, weight, slant and width, and in it the first face whose character set holds a code point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/types.h"

namespace cinema::detail {

struct FallbackFace {
    std::string file;
    Int32 face_index = 0;
};

class FallbackFaces {
public:
    // Lists nothing yet: the list is sorted on the first FaceFor, and kept with each face's character set.
    FallbackFaces(std::string file, Int32 face_index);
    ~FallbackFaces();
    FallbackFaces(const FallbackFaces&) = delete;
    FallbackFaces& operator=(const FallbackFaces&) = delete;

    // Offers `take` the faces of the sorted list whose character set holds the code point, in order,
    // until it takes one (answers true); false when it took none. The face itself is not offered. Not
    // thread-safe.
    bool FaceFor(char32_t code_point, const std::function<bool(const FallbackFace&)>& take);

private:
    void Sort();

    struct Candidate;
    std::string file_;
    Int32 face_index_;
    bool sorted_ = false;
    std::vector<Candidate> candidates_;
};

}  // namespace cinema::detail
