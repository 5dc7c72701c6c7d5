// The log of the report builder's self checks: one line per check, "PASS  " or "FAIL  " (two blanks) and
// the check's text, and the number of checks that failed.
#pragma once

#include <string>

#include "host/types.h"

namespace cinema {

struct TestLog {
    std::string text;
    Int32 failures = 0;

    void Check(bool passed, const std::string& label) {
        text += passed ? "PASS  " : "FAIL  ";
        text += label;
        text += '\n';
        if (!passed) ++failures;
    }

    // A measurement that explains the checks around it: six blanks and the text; never a failure.
    void Note(const std::string& note) {
        text += "      ";
        text += note;
        text += '\n';
    }
};

}  // namespace cinema
