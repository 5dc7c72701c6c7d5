// Locations of the host's core kit: a scheme ("file" for the file system, "ramdisk" for in-memory disks),
// an authority and a path. File locations print as plain system paths, others as "scheme://authority/path".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/string.h"

namespace maxon {

inline constexpr std::string_view kFileScheme = "file";
inline constexpr std::string_view kRamDiskScheme = "ramdisk";

class Url {
public:
    Url() = default;
    Url(std::string scheme, std::string authority, std::string path);

    // Reads "scheme://authority/path"; any other text is a system path.
    static Url Parse(std::string_view text);
    static Url FromSystemPath(const std::filesystem::path& path);
    static Url FromFilename(const cinema::Filename& name) { return Parse(name.Utf8()); }

    bool IsEmpty() const { return scheme_.empty() && path_.empty(); }
    bool IsFile() const { return scheme_ == kFileScheme; }
    const std::string& GetScheme() const { return scheme_; }
    const std::string& GetAuthority() const { return authority_; }
    // The path below the authority, always starting with "/" for non-file schemes.
    const std::string& GetPath() const { return path_; }
    // The last path component.
    std::string GetName() const;

    // This location joined with a relative name ("a/b" adds two components).
    Url Append(std::string_view name) const;

    std::string ToString() const;
    cinema::Filename ToFilename() const { return cinema::Filename(ToString()); }
    std::filesystem::path GetSystemPath() const;

    bool operator==(const Url& o) const = default;

private:
    std::string scheme_;
    std::string authority_;
    std::string path_;
};

inline std::string OutputText(const Url& u) {
    return u.ToString();
}

}  // namespace maxon
