// Switches the process to another locale for the length of a scope, so that tests can show that number texts
// and case folding do not follow the process locale: one whose decimal separator is a comma, or any named one
// (the test build generates de_DE.UTF-8 and tr_TR.ISO-8859-9 into its own locale folder).
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include "halyx_build_paths.h"

namespace common_ketra {

// Sets the first of the names that the system provides and that `accepted` (when given) approves; restores
// the previous locale at the end of the scope. `active` is false when none was set.
class ScopedLocale {
public:
    explicit ScopedLocale(std::initializer_list<const char*> names, bool (*accepted)() = nullptr) {
        saved_ = std::setlocale(LC_ALL, nullptr);
#ifdef HALYX_TEST_LOCALE_DIR
        setenv("LOCPATH", HALYX_TEST_LOCALE_DIR, 0);
#endif
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name) != nullptr && (accepted == nullptr || accepted())) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~ScopedLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool active() const {
        return active_;
    }

private:
    std::string saved_;
    bool active_ = false;
};

class ScopedDecimalCommaLocale : public ScopedLocale {
public:
    ScopedDecimalCommaLocale()
        : ScopedLocale({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"},
                       DecimalIsComma) {}

private:
    static bool DecimalIsComma() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }
};

}  // namespace common_ketra
