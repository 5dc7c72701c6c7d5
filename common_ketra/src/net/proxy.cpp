#include "net/proxy.h"

#include <array>
#include <cctype>
#include <charconv>

#include "net/network_config.h"
#include "net/network_settings.h"
#include "util/text.h"

namespace common_ketra {

namespace {

constexpr int kDefaultProxyPort = 8080;

// The environment's proxy settings for https requests, in the order they are looked at.
constexpr std::array<const char*, 6> kProxyVariables = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
                                                        "http_proxy",  "ALL_PROXY",   "all_proxy"};
constexpr std::array<const char*, 2> kNoProxyVariables = {"NO_PROXY", "no_proxy"};

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexDigitValue(text[i + 1]);
            const int lo = HexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool ParsePort(const std::string& text, int& port) {
    if (text.empty()) return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
    port = value;
    return true;
}

// Splits "host[:port]" or "[v6]:port"; the host without brackets.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (rest.empty()) return true;
        if (rest.front() != ':') return false;
        port = rest.substr(1);
        return true;
    }
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos && text.find(':') == colon) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else {
        host = text;
    }
    return true;
}

bool IsAddressLiteral(const std::string& host) {
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

ProxyResolution Chosen(const std::string& text, const char* source, std::string note) {
    ProxyResolution r;
    r.proxy = text;
    r.source = source;
    r.note = std::move(note);
    std::string message;
    if (ParseProxyText(text, r.endpoint, &message)) {
        r.use = true;
    } else {
        r.error = "proxy " + AddressForMessages(text) + " (" + source + ") is not usable: " + message;
    }
    return r;
}

}  // namespace

bool ParseProxyText(const std::string& input, ProxyEndpoint& endpoint, std::string* message) {
    auto fail = [&](const char* why) {
        if (message) *message = why;
        return false;
    };
    std::string text = Trim(input);
    const std::size_t scheme_end = text.find("://");
    if (scheme_end != std::string::npos) {
        if (AsciiLower(text.substr(0, scheme_end)) != "http") return fail("only http proxies are supported");
        text = text.substr(scheme_end + 3);
    }
    // The user information runs to the last "@": a password may hold an unencoded "/", "?" or "#".
    ProxyEndpoint parsed;
    const std::size_t at = text.rfind('@');
    if (at != std::string::npos) {
        const std::string user_info = text.substr(0, at);
        text = text.substr(at + 1);
        const std::size_t colon = user_info.find(':');
        parsed.user = PercentDecode(user_info.substr(0, colon));
        if (colon != std::string::npos) parsed.password = PercentDecode(user_info.substr(colon + 1));
    }
    const std::size_t path = text.find_first_of("/?#");
    if (path != std::string::npos) text = text.substr(0, path);
    std::string port;
    if (!SplitHostPort(text, parsed.host, port)) return fail("the proxy address is malformed");
    if (parsed.host.empty()) return fail("the proxy has no host");
    parsed.port = kDefaultProxyPort;
    if (!port.empty() && !ParsePort(port, parsed.port))
        return fail("the proxy port is not a number from 1 to 65535");
    endpoint = std::move(parsed);
    return true;
}

bool NoProxyExempts(const std::string& no_proxy, const std::string& host_in, int port) {
    std::string host = AsciiLower(host_in);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.') host.pop_back();
    std::size_t pos = 0;
    while (pos <= no_proxy.size()) {
        const std::size_t end = no_proxy.find_first_of(", \t", pos);
        std::string entry =
            AsciiLower(Trim(no_proxy.substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
        pos = end == std::string::npos ? no_proxy.size() + 1 : end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        std::string entry_host;
        std::string entry_port;
        if (!SplitHostPort(entry, entry_host, entry_port)) continue;
        if (!entry_port.empty()) {
            int p = 0;
            if (!ParsePort(entry_port, p) || p != port) continue;
        }
        if (entry_host.rfind("*.", 0) == 0) entry_host = entry_host.substr(1);
        if (!entry_host.empty() && entry_host.front() == '.') entry_host = entry_host.substr(1);
        while (!entry_host.empty() && entry_host.back() == '.') entry_host.pop_back();
        if (entry_host.empty()) continue;
        if (host == entry_host) return true;
        // Addresses match only as a whole; names also match their sub-domains.
        if (!IsAddressLiteral(host) && host.size() > entry_host.size() &&
            host.compare(host.size() - entry_host.size(), entry_host.size(), entry_host) == 0 &&
            host[host.size() - entry_host.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

ProxyResolution ResolveProxy(const std::string& host, int port) {
    const NetworkPreferences preferences = GetNetworkPreferences();
    if (!Trim(preferences.proxy).empty()) return Chosen(Trim(preferences.proxy), kProxySourceSettings, {});

    const NetworkConfig config = ReadNetworkConfig();
    if (config.valid && !Trim(config.proxy).empty()) {
        return Chosen(Trim(config.proxy), kProxySourceDeployment, "from " + config.path.string());
    }

    std::string skipped;
    for (const char* name : kProxyVariables) {
        const auto value = EnvironmentValue(name);
        if (!value || Trim(*value).empty()) continue;
        for (const char* exceptions : kNoProxyVariables) {
            const auto list = EnvironmentValue(exceptions);
            if (list && NoProxyExempts(*list, host, port)) {
                skipped = std::string(name) + " is set, but " + exceptions + " exempts " + host;
                break;
            }
        }
        if (!skipped.empty()) break;
        return Chosen(Trim(*value), kProxySourceEnvironment, std::string("from ") + name);
    }

    if (skipped.empty()) {
        const std::string system =
            Trim(SystemProxyForUrl("https://" + host + ":" + std::to_string(port) + "/"));
        if (!system.empty()) return Chosen(system, kProxySourceSystem, {});
    }

    ProxyResolution direct;
    direct.source = kProxySourceNone;
    direct.note = skipped;
    return direct;
}

}  // namespace common_ketra
