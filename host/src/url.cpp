/*
 * Splits text into scheme, authority and path, and joins them again. Text without a scheme is
 * taken as a file path, and parsed file URLs keep everything after the separator in the path.
 */
#include "host/url.h"

namespace maxon {

Url::Url(std::string scheme, std::string authority, std::string path)
    : scheme_(std::move(scheme)), authority_(std::move(authority)), path_(std::move(path)) {
    // The leading slash keeps authority and path apart when ToString joins them.
    if (!IsFile() && (path_.empty() || path_.front() != '/')) path_.insert(path_.begin(), '/');
}

Url Url::Parse(std::string_view text) {
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return Url(std::string(kFileScheme), "", std::string(text));
    const std::string scheme(text.substr(0, sep));
    const std::string_view rest = text.substr(sep + 3);
    if (scheme == kFileScheme) return Url(scheme, "", std::string(rest));
    // A rest of "host/a/b" gives authority "host" and path "/a/b"; without a slash the path
    // becomes "/".
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return Url(scheme, std::string(rest), "/");
    return Url(scheme, std::string(rest.substr(0, slash)), std::string(rest.substr(slash)));
}

Url Url::FromSystemPath(const std::filesystem::path& path) {
    return Url(std::string(kFileScheme), "", cinema::Filename::FromPath(path).Utf8());
}

std::string Url::GetName() const {
    // Trailing slashes are skipped first: "/a/b/" gives "b", and "/" gives an empty name.
    std::size_t end = path_.size();
    while (end > 0 && path_[end - 1] == '/') --end;
    std::size_t begin = end;
    while (begin > 0 && path_[begin - 1] != '/') --begin;
    return path_.substr(begin, end - begin);
}

Url Url::Append(std::string_view name) const {
    std::string path = path_;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // Adds one slash between the parts if needed; an empty path stays without one here.
    if (!path.empty() && path.back() != '/' && !name.empty()) path += '/';
    path += name;
    return Url(scheme_, authority_, path);
}

std::string Url::ToString() const {
    if (IsFile() || scheme_.empty()) return path_;
    return scheme_ + "://" + authority_ + path_;
}

std::filesystem::path Url::GetSystemPath() const {
    // Other schemes have no system path and give an empty one.
    if (!IsFile()) return {};
    return cinema::Filename(path_).ToPath();
}

}  // namespace maxon
