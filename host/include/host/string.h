// Host text and file names. Text is held as UTF-8; on this platform the system code page is UTF-8 too.
#pragma once

#include <compare>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/types.h"

namespace maxon {

class String {
public:
    String() = default;
    String(const char* utf8) : text_(utf8 ? utf8 : "") {}
    String(std::string utf8) : text_(std::move(utf8)) {}
    String(std::string_view utf8) : text_(utf8) {}

    // A copy of the characters in UTF-8 (the host's copy-out of its text).
    std::string GetUtf8() const { return text_; }
    const std::string& Utf8() const { return text_; }
    bool IsEmpty() const { return text_.empty(); }
    bool IsPopulated() const { return !text_.empty(); }
    cinema::Int64 GetLength() const;  // in code points
    // The host's 64-bit hash of the text (equal texts, equal hashes; the empty text has one too).
    cinema::UInt64 GetHashCode() const {
        return static_cast<cinema::UInt64>(std::hash<std::string>{}(text_));
    }

    String operator+(const String& o) const { return String(text_ + o.text_); }
    String& operator+=(const String& o) {
        text_ += o.text_;
        return *this;
    }
    bool operator==(const String& o) const = default;
    auto operator<=>(const String& o) const = default;

private:
    std::string text_;
};

}  // namespace maxon

namespace cinema {

using String = maxon::String;

// A host file name: a path held as UTF-8 text.
class Filename {
public:
    Filename() = default;
    Filename(const char* path) : path_(path ? path : "") {}
    Filename(std::string path) : path_(std::move(path)) {}
    Filename(const String& path) : path_(path.Utf8()) {}

    String GetString() const { return String(path_); }
    const std::string& Utf8() const { return path_; }
    std::filesystem::path ToPath() const {
        return std::filesystem::path(std::u8string(path_.begin(), path_.end()));
    }
    static Filename FromPath(const std::filesystem::path& p);

    bool IsPopulated() const { return !path_.empty(); }
    Filename GetDirectory() const;
    Filename GetFile() const;
    // Replaces the last part of the path by `file` (for an empty name: becomes `file`).
    void SetFile(const Filename& file);
    // Joins a relative part below this folder.
    Filename operator+(const Filename& part) const;
    bool operator==(const Filename& o) const = default;

private:
    std::string path_;
};

}  // namespace cinema
