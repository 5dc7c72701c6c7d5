// Switches the process to a locale whose decimal separator is a comma for the length of a scope, so that
// tests can show that number texts do not follow the process locale.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "halyx_build_paths.h"

namespace common_ketra {

class ScopedDecimalCommaLocale {
public:
    ScopedDecimalCommaLocale() {
        saved_ = std::setlocale(LC_ALL, nullptr);
#ifdef HALYX_TEST_LOCALE_DIR
        setenv("LOCPATH", HALYX_TEST_LOCALE_DIR, 0);
#endif
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && DecimalIsComma()) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~ScopedDecimalCommaLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

    bool active() const {
        return active_;
    }

private:
    static bool DecimalIsComma() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

    std::string saved_;
    bool active_ = false;
};

}  // namespace common_ketra
