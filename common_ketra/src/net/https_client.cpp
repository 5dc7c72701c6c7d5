/*
 * Performs one HTTPS GET per call and streams the body of a 200 answer into a sink. HttpsGet
 * parses the address, resolves the proxy, builds the trust store and then runs the client, whose
 * header and body callbacks decide whether the transfer goes on. Those callbacks leave the status
 * and the reason for stopping in local variables, from which the response is put together
 * afterwards. A TransferWatch follows the socket and can end the transfer from outside. The string
 * and file variants are thin sinks over HttpsGet.
 */
#include "net/https_client.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <httplib.h>

#ifndef _WIN32
#include <signal.h>
#include <time.h>
#endif

#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "net/network_config.h"
#include "net/network_settings.h"
#include "net/proxy.h"
#include "net/transfer_watch.h"
#include "net/trust_store.h"
#include "util/text.h"

namespace common_ketra {

namespace {

constexpr time_t kConnectTimeoutSeconds = 15;
// This bounds a single wait for data, not the whole answer. A server that sends a few bytes every
// 59 seconds would stay within it, which is why HttpsGet also uses a TransferWatch.
constexpr time_t kReadTimeoutSeconds = 60;
constexpr time_t kWriteTimeoutSeconds = 30;

#ifndef _WIN32
// A peer that closes the connection while TLS writes to it raises SIGPIPE, which would end the host process.
// Blocked on this thread for the length of a request; one raised meanwhile is taken off before unblocking.
class SigpipeGuard {
public:
    // Signal masks belong to a thread, so the guard has to be created and destroyed on the thread
    // that makes the request.
    SigpipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        // Remembers a SIGPIPE that was already waiting: it belongs to the host program and must
        // not be swallowed by the destructor.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~SigpipeGuard() {
        // If blocking failed, previous_ holds no mask that could be restored.
        if (!blocked_) return;
        if (!was_pending_) {
            sigset_t pending;
            sigemptyset(&pending);
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
                const timespec none{0, 0};
                // The zero timeout makes this a poll that takes the pending signal without
                // waiting. It is repeated only when another signal interrupts it.
                while (sigtimedwait(&pipe_, nullptr, &none) == -1 && errno == EINTR) {
                }
            }
        }
        // Restores the earlier mask instead of simply unblocking, since the host may have had
        // SIGPIPE blocked itself. It has to follow the removal above, or the pending signal would
        // be delivered here.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool was_pending_ = false;
    bool blocked_ = false;
};
#else
// Windows has no SIGPIPE; the empty type lets HttpsGet declare the guard on either platform.
struct SigpipeGuard {};
#endif

bool IsDirectory(const char* path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Joins host and port for messages. A colon in the host marks an IPv6 address, so "::1" with 443
// becomes "[::1]:443", while "example.org" stays without brackets.
std::string Endpoint(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Words a failure for which there is no usable HTTP answer. The proxy is named where the
// connection or its TLS setup failed, since either hop may be the cause there.
std::string TransferFailure(httplib::Error error, const HttpsUrl& url, const ProxyResolution& proxy,
                            long verify_result, const std::string& trust_notes) {
    const std::string server = Endpoint(url.host, url.port);
    const std::string via =
        proxy.use ? " through the proxy " + Endpoint(proxy.endpoint.host, proxy.endpoint.port) : "";
    std::string text;
    switch (error) {
        case httplib::Error::Connection:
        case httplib::Error::ConnectionTimeout:
            text = "cannot connect to " + server + via;
            break;
        case httplib::Error::SSLServerVerification:
            text = "the certificate of " + server + " is not trusted or not issued for " + url.host;
            // X509_V_OK here means that OpenSSL recorded no error for the chain, so its text would
            // explain nothing.
            if (verify_result != X509_V_OK)
                text += std::string(" (") + X509_verify_cert_error_string(verify_result) + ")";
            if (!trust_notes.empty()) text += "; " + trust_notes;
            break;
        case httplib::Error::SSLConnection:
            text = "the secure connection to " + server + via + " failed";
            break;
        case httplib::Error::SSLLoadingCerts:
            text = "the trusted certificates could not be loaded";
            break;
        case httplib::Error::Read:
            text = "the connection to " + server + " broke off while reading the answer";
            break;
        case httplib::Error::Write:
            text = "the request to " + server + " could not be sent";
            break;
        default:
            text = "the request to " + server + " failed (" + httplib::to_string(error) + ")";
            break;
    }
    return text;
}

}  // namespace

bool ParseHttpsUrl(const std::string& url, HttpsUrl& parsed, std::string* message) {
    auto fail = [&](const std::string& why) {
        if (message) *message = why;
        return false;
    };
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return fail("no catalogue server address is set");
    // Messages name the address by its scheme, host and port only.
    const std::string shown = AddressForMessages(url);
    if (AsciiLower(url.substr(0, scheme_end)) != "https") {
        return fail("the server address must start with https://: " + shown);
    }
    const std::size_t authority_start = scheme_end + 3;
    // Anything up to an "@" counts as credentials, even past a "/", "?" or "#" that a password may hold.
    if (url.find('@', authority_start) != std::string::npos)
        return fail("the server address may not carry credentials");
    const std::size_t authority_end = url.find_first_of("/?#", authority_start);
    const std::string authority =
        url.substr(authority_start,
                   authority_end == std::string::npos ? std::string::npos : authority_end - authority_start);
    HttpsUrl out;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return fail("the server address is malformed: " + shown);
        // The brackets are dropped here; Endpoint puts them back for messages.
        out.host = authority.substr(1, close - 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail("the server address is malformed: " + shown);
            port = rest.substr(1);
        }
    } else {
        // An IPv6 address without brackets fails further down: "fe80::1" is split at its first
        // colon, which leaves ":1" as the port.
        const std::size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return fail("the server address has no host: " + shown);
    if (!port.empty()) {
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The end test refuses trailing characters such as "80a", and the error test catches
        // numbers too large for an int.
        if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            return fail("the server address has a bad port: " + shown);
        }
        out.port = value;
    }
    if (authority_end != std::string::npos) {
        std::string target = url.substr(authority_end);
        const std::size_t fragment = target.find('#');
        if (fragment != std::string::npos) target.erase(fragment);
        if (target.empty() || target.front() != '/') target.insert(target.begin(), '/');
        out.target = target;
    }
    parsed = std::move(out);
    return true;
}

std::string EncodePathSegment(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // The unsigned value is needed twice: std::isalnum is undefined for negative values other
        // than EOF, and the shift below must give an index from 0 to 15. For "/" (0x2F) the
        // indexes are 2 and 15, so "a/b" becomes "a%2Fb".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The outcome is read from ok, not from status alone: a refused address leaves status 0, a failed
// setup or transfer gives -1, and a body that was stopped on purpose keeps status 200 with ok
// false.
HttpsResponse HttpsGet(const HttpsRequest& request, const BodySink& sink) {
    // Declared first, so it is destroyed last and still covers the writes the client may make
    // while closing the TLS connection.
    const SigpipeGuard no_sigpipe;
    HttpsResponse response;
    HttpsUrl url;
    if (!ParseHttpsUrl(request.url, url, &response.message)) return response;

    const ProxyResolution proxy = ResolveProxy(url.host, url.port);
    if (!proxy.error.empty()) {
        response.status = -1;
        response.message = proxy.error;
        return response;
    }

    std::string trust_notes;
    // The notes are kept until the end, because they help to explain a certificate that is refused
    // later.
    X509_STORE* store = BuildTrustStore(ResolveTrustSources(), &trust_notes);
    if (!store) {
        response.status = -1;
        response.message = "the trusted certificates could not be loaded";
        return response;
    }

    // Cuts the connection once the request has taken too long or its body comes too slowly.
    TransferWatch watch(ResolveTransferLimits(), Endpoint(url.host, url.port));
    // Has to be declared after the watch: the socket callback refers to the watch, and this order
    // destroys the client first.
    httplib::SSLClient client(url.host, url.port);
    client.set_socket_options([&watch](socket_t socket) { watch.Attach(static_cast<int>(socket)); });
    client.set_ca_cert_store(store);  // the client's TLS context owns it from here
    // Without a location of its own the client would parse the system bundle again on every request; the
    // system's hashed certificate folder holds the same roots and is only looked into when a chain needs it.
    if (const char* folder = X509_get_default_cert_dir(); folder && IsDirectory(folder)) {
        client.set_ca_cert_path(std::string(), folder);
    }
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(kConnectTimeoutSeconds, 0);
    client.set_read_timeout(kReadTimeoutSeconds, 0);
    client.set_write_timeout(kWriteTimeoutSeconds, 0);
    client.set_keep_alive(false);
    // A redirect such as 302 therefore arrives in on_headers as an ordinary answer other than 200,
    // and the Authorization value is not sent on to the address it names.
    client.set_follow_location(false);
    if (proxy.use) {
        client.set_proxy(proxy.endpoint.host, proxy.endpoint.port);
        if (!proxy.endpoint.user.empty()) {
            // The credentials are set for both schemes, as the proxy decides whether it asks for
            // Basic or Digest.
            client.set_proxy_basic_auth(proxy.endpoint.user, proxy.endpoint.password);
            client.set_proxy_digest_auth(proxy.endpoint.user, proxy.endpoint.password);
        }
    }

    httplib::Headers headers = {
        {kAcceptPayloadEncodingHeader, kIdentityPayloadEncoding},
        {"Connection", "close"},
        {"User-Agent", "Halyx"},
    };
    if (!request.authorization.empty()) headers.emplace(kAuthorizationHeader, request.authorization);
    // The client would repeat the proxy's credentials to the server inside the tunnel; an empty value of its
    // own keeps them for the CONNECT request, which alone goes to the proxy.
    if (proxy.use && !proxy.endpoint.user.empty()) headers.emplace("Proxy-Authorization", "");

    // Recorded by on_headers because a cancelled request gives back no response object to read the
    // status from.
    std::int32_t status = 0;
    std::string stop_reason;
    const auto on_headers = [&](const httplib::Response& answer) {
        status = answer.status;
        // Returning false cancels the transfer, so an error page never reaches the sink.
        if (answer.status != 200) return false;
        const std::string encoding = answer.get_header_value(kPayloadEncodingHeader);
        // A missing encoding header is accepted and means the same as identity.
        if (!encoding.empty() && AsciiLower(encoding) != kIdentityPayloadEncoding) {
            stop_reason =
                "the server sent the payload in an encoding this version does not read (" + encoding + ")";
            return false;
        }
        return true;
    };
    const auto on_body = [&](const char* data, std::size_t size) {
        // The test comes before the piece is counted or passed on. With a limit of 100 and 90
        // bytes received, a piece of 20 is refused whole and bytes stays at 90; a piece of 10
        // still fits.
        if (request.max_bytes > 0 && response.bytes + size > request.max_bytes) {
            stop_reason =
                "the server sent more than the expected " + std::to_string(request.max_bytes) + " bytes";
            return false;
        }
        response.bytes += size;
        watch.Received(size);
        // The sink gets stop_reason as its message, so its own explanation ends up in the
        // response.
        return sink(data, size, stop_reason);
    };
    const httplib::Result result = client.Get(url.target, headers, on_headers, on_body);
    const std::string cut = watch.Failure();
    // A cut connection looks like an ordinary transfer error to the client, so the watch's reason
    // is taken first. A request that finished anyway keeps its result.
    if (!cut.empty() && !(result && result.error() == httplib::Error::Success)) {
        response.status = -1;
        response.message = cut;
        return response;
    }

    if (result && result.error() == httplib::Error::Success) {
        response.status = result->status;
        response.ok = result->status == 200;
        if (!response.ok) response.message = "the server answered HTTP " + std::to_string(result->status);
        return response;
    }
    // A status other than 0 shows that on_headers ran, which tells a deliberate stop from a
    // cancellation before any answer.
    if (result.error() == httplib::Error::Canceled && status != 0) {
        // Stopped on purpose: another status than 200, or a body this client refuses.
        response.status = status;
        response.message =
            !stop_reason.empty() ? stop_reason : "the server answered HTTP " + std::to_string(status);
        return response;
    }
    // This also covers a 200 answer that broke off midway: the status already received is replaced
    // by -1.
    response.status = -1;
    response.message =
        TransferFailure(result.error(), url, proxy, client.get_openssl_verify_result(), trust_notes);
    return response;
}

// After a failure the body may hold the part received so far, so callers must look at ok first.
// The text grows in memory up to max_bytes, or without a limit when that is 0.
HttpsResponse HttpsGetToString(const HttpsRequest& request, std::string& body) {
    body.clear();
    return HttpsGet(request, [&](const char* data, std::size_t size, std::string&) {
        body.append(data, size);
        return true;
    });
}

HttpsResponse HttpsGetToFile(const HttpsRequest& request, const std::filesystem::path& file) {
    // Opened before the request, so a path that cannot be written fails with status 0 and without
    // any network traffic. An existing file is emptied even if the request then fails.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        HttpsResponse response;
        response.message = "cannot write " + file.string();
        return response;
    }
    HttpsResponse response = HttpsGet(request, [&](const char* data, std::size_t size, std::string& message) {
        out.write(data, static_cast<std::streamsize>(size));
        if (!out) message = "cannot write " + file.string();
        return static_cast<bool>(out);
    });
    // Closing writes out what is still buffered, so a full disk may show only here. The response
    // then loses its ok but keeps status 200.
    out.close();
    if (response.ok && !out) {
        response.ok = false;
        response.message = "cannot write " + file.string();
    }
    return response;
}

}  // namespace common_ketra
