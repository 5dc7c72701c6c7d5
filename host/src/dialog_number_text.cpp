// Text typed into a number field or slider: read by the dialog (the host's plain decimal reading unless the
// dialog reads its fields itself), then entered as a value.
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "dialog_gadget.h"

namespace cinema {

bool ReadPlainNumber(std::string_view text, Float& value) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    std::string_view t = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    // Plain decimal numbers only (no "inf", "nan" or hexadecimal), read whatever the process locale.
    if (t.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    if (t.size() > 1 && t.front() == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
    double read = 0.0;
    const auto [end, error] =
        std::from_chars(t.data(), t.data() + t.size(), read, std::chars_format::general);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(read)) return false;
    value = read == 0.0 ? 0.0 : read;
    return true;
}

bool GeDialog::ReadNumberText(Int32, const String& text, Float& value) {
    return ReadPlainNumber(text.Utf8(), value);
}

bool GeDialog::TypeNumber(Int32 id, const String& text) {
    const Gadget* g = FindGadgetOf(id);
    if (!g || !g->enabled || IsHidden(id)) return false;
    Activate(id);
    Float value = 0.0;
    // A refused text: the field shows its number again.
    if (ReadNumberText(id, text, value)) EnterValue(id, value);
    return true;
}

}  // namespace cinema
