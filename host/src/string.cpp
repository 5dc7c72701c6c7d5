/*
 * Counts the characters of UTF-8 text, and splits and joins paths in which either slash may
 * separate the parts.
 */
#include "host/string.h"

namespace maxon {

cinema::Int64 String::GetLength() const {
    cinema::Int64 n = 0;
    for (unsigned char c : text_) {
        // Skips continuation bytes (10xxxxxx): "é" is C3 A9 and counts once.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

}  // namespace maxon

namespace cinema {

namespace {
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
}  // namespace

Filename Filename::FromPath(const std::filesystem::path& p) {
    const auto u8 = p.u8string();
    return Filename(std::string(u8.begin(), u8.end()));
}

// "/a/b/" loses its trailing slash, then "b", then the slash before it, giving "/a". The last loop
// stops at one character, so "/a" gives "/".
Filename Filename::GetDirectory() const {
    std::size_t end = path_.size();
    while (end > 0 && IsSeparator(path_[end - 1])) --end;
    while (end > 0 && !IsSeparator(path_[end - 1])) --end;
    while (end > 1 && IsSeparator(path_[end - 1])) --end;
    return Filename(path_.substr(0, end));
}

// Trailing separators are ignored: "/a/b/" gives "b".
Filename Filename::GetFile() const {
    std::size_t end = path_.size();
    while (end > 0 && IsSeparator(path_[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !IsSeparator(path_[begin - 1])) --begin;
    return Filename(path_.substr(begin, end - begin));
}

void Filename::SetFile(const Filename& file) {
    *this = GetDirectory() + file;
}

Filename Filename::operator+(const Filename& part) const {
    if (path_.empty()) return part;
    if (part.path_.empty()) return *this;
    // Avoids a doubled separator: "a/" + "b" gives "a/b", as does "a" + "b".
    if (IsSeparator(path_.back())) return Filename(path_ + part.path_);
    return Filename(path_ + "/" + part.path_);
}

}  // namespace cinema
