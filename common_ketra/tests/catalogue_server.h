// A catalogue server for tests: certificates and keys made on the spot with OpenSSL, an HTTPS server on
// 127.0.0.1 with an ephemeral port, and a small CONNECT proxy. Nothing here leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scoped_environment.h"
#include "util/sha256.h"

namespace common_ketra::testing {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

inline PKeyPtr MakeEcKey() {
    return PKeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Reads the value in OpenSSL's configuration syntax. The context names the issuer and the subject,
// because "hash" is computed from the subject's public key and "keyid" is copied from the issuer's
// certificate; both must be in place before the call. A value that can't be turned into an
// extension ends the process.
inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // There is no configuration database, so a value must be complete in itself and can't refer to
    // a section.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) std::abort();
    // The certificate takes a copy, appended at the end (-1), so the extension is still ours to
    // free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for the key, signed by the issuer (itself when none). `alt_names` is a subjectAltName value.
inline X509Ptr MakeCertificate(EVP_PKEY* key, const char* common_name, bool authority, const char* alt_names,
                               X509* issuer, EVP_PKEY* issuer_key) {
    // Shared by the whole process and atomic, so certificates from one issuer never repeat a
    // serial number, even when made on several threads.
    static std::atomic<long> serial{1};
    X509Ptr cert(X509_new(), &X509_free);
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial.fetch_add(1));
    // Starts an hour in the past, so that a certificate is already valid when it is first used; it
    // lasts seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
    X509_set_pubkey(cert.get(), key);
    // This points into the certificate, so adding the entry changes the subject in place and
    // nothing has to be set back.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                               -1, -1, 0);
    // A self-signed certificate is its own signer. Its issuer name is copied from its own subject,
    // so the subject has to be filled in first.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    AddExtension(cert.get(), signer, NID_basic_constraints,
                 authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    // Derived from the public key set above. An authority needs this identifier before it issues
    // anything, since the next extension copies it.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // "always" makes a missing issuer identifier an error, which AddExtension turns into an abort,
    // rather than leaving the link to the authority out.
    if (issuer) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (alt_names) AddExtension(cert.get(), signer, NID_subject_alt_name, alt_names);
    // Signing comes last because the signature covers everything set before it. Pass `issuer` and
    // `issuer_key` together: the name comes from one and the signature from the other, and a chain
    // verifies only if they match.
    X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256());
    return cert;
}

inline void WritePem(const std::filesystem::path& file, X509* cert) {
    FILE* out = std::fopen(file.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
}

inline void WritePem(const std::filesystem::path& file, EVP_PKEY* key) {
    FILE* out = std::fopen(file.c_str(), "w");
    // No cipher and no passphrase: the key is stored unencrypted, so the server can load it
    // without asking for one.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

// A test authority and the server certificates it issues, in a folder of their own.
struct TestPki {
    // Named after the process id and removed when the process exits.
    std::filesystem::path folder;
    std::filesystem::path ca;           // PEM of the authority that issued the server certificates
    std::filesystem::path server_cert;  // for 127.0.0.1 and localhost
    std::filesystem::path server_key;
    std::filesystem::path other_host_cert;  // issued by the same authority for another host only
    // The same file as `server_key`, since both certificates are made for one key.
    std::filesystem::path other_host_key;
};

// Made once per process: key generation is the slow part.
inline const TestPki& Pki() {
    // The static's initialiser runs once, even if several threads arrive together. The object is
    // deliberately never deleted: the exit handler below still reads `folder` through Pki().
    static const TestPki* pki = [] {
        auto* p = new TestPki();
        // The process id keeps test programs that run at the same time out of each other's files.
        p->folder = std::filesystem::temp_directory_path() / ("halyx-pki-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p->folder);
        PKeyPtr ca_key = MakeEcKey();
        X509Ptr ca = MakeCertificate(ca_key.get(), "Halyx Test Authority", true, nullptr, nullptr, nullptr);
        PKeyPtr server_key = MakeEcKey();
        // A client that connects to an IP address looks for an IP entry among the alternative
        // names; a DNS entry with the same digits would not match. The DNS entry covers
        // connections made to localhost.
        X509Ptr server = MakeCertificate(server_key.get(), "127.0.0.1", false, "IP:127.0.0.1,DNS:localhost",
                                         ca.get(), ca_key.get());
        // Same key and same authority as the server certificate, so the chain verifies and only
        // the host name check can turn it down for 127.0.0.1.
        X509Ptr other = MakeCertificate(server_key.get(), "catalogue.example", false, "DNS:catalogue.example",
                                        ca.get(), ca_key.get());
        p->ca = p->folder / "ca.pem";
        p->server_cert = p->folder / "server.pem";
        p->server_key = p->folder / "server-key.pem";
        p->other_host_cert = p->folder / "other-host.pem";
        p->other_host_key = p->server_key;
        // The authority's private key is not written: it is gone when this initialiser returns, so
        // any further certificate from this authority has to be issued here.
        WritePem(p->ca, ca.get());
        WritePem(p->server_cert, server.get());
        WritePem(p->server_key, server_key.get());
        WritePem(p->other_host_cert, other.get());
        // atexit takes a plain function, so the lambda can't capture `p` and asks Pki() again. The
        // error_code overload keeps a failed removal from throwing out of an exit handler, which
        // would terminate the process.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Pki().folder, ignored);
        });
        return p;
    }();
    return *pki;
}

// An Ed25519 key pair for signing change lists.
struct SigningKey {
    // Each object generates its own pair, so a second SigningKey serves as a key whose signatures
    // the first one's public key rejects.
    PKeyPtr key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free};

    std::string PublicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // `data` points into the BIO's own buffer, so the text is copied before the BIO is freed.
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    }

    std::vector<std::uint8_t> Sign(const std::string& data) const {
        // An Ed25519 signature is 64 bytes. `length` goes in as the room available and comes back
        // as the bytes written.
        std::vector<std::uint8_t> signature(64);
        std::size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // The digest is null because Ed25519 does its own hashing; OpenSSL refuses a digest here
        // and signs the whole message in one call.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(context);
        signature.resize(length);
        return signature;
    }
};

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The manifest the server publishes for a catalogue file.
inline std::string ManifestFor(const std::vector<std::uint8_t>& bytes, const std::string& version,
                               bool encrypted, const std::string& schema = "1.0") {
    // Size and digest are those of the bytes passed in, so for an enciphered catalogue pass the
    // enciphered bytes. Three bytes as version 7, not encrypted, give the lines version=7,
    // sha256=<digest>, size_bytes=3, encrypted=0 and schema=1.0.
    return "version=" + version + "\nsha256=" + DigestToHex(Sha256::Of(bytes.data(), bytes.size())) +
           "\nsize_bytes=" + std::to_string(bytes.size()) + "\nencrypted=" + (encrypted ? "1" : "0") +
           "\nschema=" + schema + "\n";
}

// What a route of the test server answers.
struct Route {
    // Not explicit, so a bare status such as 404 can stand for a route. `trickle_ms` and `before`
    // have no parameter and are set on the object afterwards.
    Route(int status_ = 200, std::string body_ = {}, std::multimap<std::string, std::string> headers_ = {},
          bool cut_half_way_ = false)
        : status(status_),
          body(std::move(body_)),
          headers(std::move(headers_)),
          cut_half_way(cut_half_way_) {}

    int status = 200;
    std::string body;
    std::multimap<std::string, std::string> headers;
    // Ignored when `trickle_ms` is set, as Answer() looks at that first.
    bool cut_half_way = false;  // announce the whole body, send half of it, then drop the connection
    int trickle_ms = 0;         // send the body one byte at a time, this many milliseconds apart
    // Called on a server thread without the server's lock, so it may block, or call Serve() and
    // Remove().
    std::function<void()> before = nullptr;  // runs before the answer (a test may hold the request there)
};

struct SeenRequest {
    std::string path;
    httplib::Headers headers;
};

// An HTTPS server on 127.0.0.1 with an ephemeral port. Unknown paths answer 404.
class TestCatalogueServer {
public:
    explicit TestCatalogueServer(bool other_host_certificate = false)
        : server_((other_host_certificate ? Pki().other_host_cert : Pki().server_cert).c_str(),
                  Pki().server_key.c_str()) {
        // One handler takes every GET path and looks it up in `routes_` at the time of the
        // request, so routes can change while the server runs.
        server_.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response);
        });
        // Bound before the thread starts, so port() and base_url() are right as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Waits until the server runs, because a stop() that came before the listening loop would be
    // lost and the join would never end. The join also waits for requests in progress, so a
    // request held by a RequestGate must be released first.
    ~TestCatalogueServer() {
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }
    TestCatalogueServer(const TestCatalogueServer&) = delete;
    TestCatalogueServer& operator=(const TestCatalogueServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

    void Serve(const std::string& path, Route route) {
        std::lock_guard<std::mutex> guard(lock_);
        routes_[path] = std::move(route);
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> guard(lock_);
        routes_.erase(path);
    }
    // Returns a copy, so a test can go through it while further requests arrive.
    std::vector<SeenRequest> Requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        // Requests() takes the lock itself. Taking it here as well would deadlock, as the mutex is
        // not recursive.
        for (const SeenRequest& r : Requests()) paths.push_back(r.path);
        return paths;
    }

private:
    // Runs on the server's threads, possibly several at once. The lock covers only the recording
    // and the lookup; the route is copied out, so a held or slow answer blocks neither other
    // requests nor the test's calls, and replacing the route meanwhile doesn't alter this answer.
    void Answer(const httplib::Request& request, httplib::Response& response) {
        std::optional<Route> route;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Recorded before the lookup, so a test also sees paths that answer 404 and requests
            // still being held.
            seen_.push_back(SeenRequest{request.path, request.headers});
            const auto it = routes_.find(request.path);
            if (it != routes_.end()) route = it->second;
        }
        if (!route) {
            response.status = 404;
            return;
        }
        if (route->before) route->before();
        response.status = route->status;
        for (const auto& [name, value] : route->headers) response.set_header(name, value);
        if (route->trickle_ms > 0) {
            // The provider runs after this method has returned and `route` is gone, so it captures
            // its own copy of the body.
            const std::string body = route->body;
            const auto pause = std::chrono::milliseconds(route->trickle_ms);
            response.set_content_provider(
                body.size(), "application/octet-stream",
                [body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The library calls again with the next offset until the announced size is
                    // reached: 5 bytes at 100 ms take about half a second.
                    std::this_thread::sleep_for(pause);
                    return sink.write(body.data() + offset, 1);
                });
        } else if (route->cut_half_way) {
            const std::string body = route->body;
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // For a 10-byte body, the first call sends 5 bytes
                                              // although 10 were announced. The second comes with
                                              // offset 5, and returning false makes the library
                                              // give up the response and close the connection.
                                              if (offset > 0) return false;
                                              sink.write(body.data(), body.size() / 2);
                                              return true;
                                          });
        } else {
            response.set_content(route->body, "application/octet-stream");
        }
    }

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    // Guards `routes_` and `seen_`. `port_` needs no lock: it is set before the thread starts and
    // doesn't change afterwards.
    mutable std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::vector<SeenRequest> seen_;
};

// Holds a request in the server until the test releases it, so that a test can act while a download runs. The
// held request keeps the gate's state alive, so that a gate may end while the server still wakes from it.
class RequestGate {
public:
    // The route, answering only once released.
    Route Hold(Route route) {
        // Captures the shared state rather than `this`, and replaces any `before` the route
        // already had.
        route.before = [state = state_] {
            std::unique_lock<std::mutex> guard(state->lock);
            state->arrived = true;
            state->changed.notify_all();
            // Waiting gives up the lock, so Release() can take it. The condition is checked first,
            // so a release that came before the request lets it straight through.
            state->changed.wait(guard, [&state] { return state->released; });
        };
        return route;
    }
    // Returns at once if a request has already arrived; otherwise it blocks, without a time limit,
    // until one does.
    void WaitForArrival() {
        std::unique_lock<std::mutex> guard(state_->lock);
        state_->changed.wait(guard, [this] { return state_->arrived; });
    }
    // Opens the gate for good: nothing resets `released`, so later requests to the route pass
    // without waiting.
    void Release() {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool arrived = false;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
inline int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the system to pick a free one; getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// An HTTP proxy on 127.0.0.1 that tunnels CONNECT requests to 127.0.0.1 and records what it was asked.
class TestConnectProxy {
public:
    TestConnectProxy() {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The loop can wait on this pipe and the listening socket together, which gives the
        // destructor a way to wake it.
        if (::pipe(wake_) != 0) std::abort();
        thread_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. The accepting thread is joined first, so `tunnels_` no longer grows while
    // it is walked, and the descriptors are closed only when no thread uses them. A tunnel ends
    // when either side closes, so clients must have closed their connections or the join waits for
    // them.
    ~TestConnectProxy() {
        const char stop = 1;
        (void)::write(wake_[1], &stop, 1);
        thread_.join();
        for (std::thread& t : tunnels_) t.join();
        ::close(listen_fd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    TestConnectProxy(const TestConnectProxy&) = delete;
    TestConnectProxy& operator=(const TestConnectProxy&) = delete;

    int port() const { return port_; }
    // The request heads it received ("CONNECT host:port HTTP/1.1" and its header lines).
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    void AcceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Looked at before the listening socket, so a stop wins over a connection that is
            // still waiting.
            if (fds[1].revents) return;
            const int client = ::accept(listen_fd_, nullptr, nullptr);
            if (client < 0) continue;
            // Only this thread adds to `tunnels_`, and the destructor reads it after joining this
            // thread, so it needs no lock.
            tunnels_.emplace_back([this, client] { Tunnel(client); });
        }
    }

    void Tunnel(int client) {
        // Read one byte at a time, so as not to go past the blank line: what follows belongs to
        // the tunnelled connection and would be lost to the upstream server.
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &c, 1) == 1) head.push_back(c);
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(head);
        }
        const std::size_t colon = head.find(':');
        const std::size_t space = head.find(' ', colon);
        const int port =
            head.rfind("CONNECT 127.0.0.1:", 0) == 0 ? std::atoi(head.substr(colon + 1, space).c_str()) : 0;
        const int upstream = port > 0 ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // The length written is one less than the array, to leave out the terminating zero.
            const char refused[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
            (void)::write(client, refused, sizeof refused - 1);
            if (upstream >= 0) ::close(upstream);
            ::close(client);
            return;
        }
        const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        (void)::write(client, established, sizeof established - 1);
        char buffer[16384];
        for (;;) {
            pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                // A hang-up or error counts as readable too: the read then reports it and ends the
                // tunnel. Skipping it would make poll return at once, over and over.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                // `1 - i` is the opposite end, so one loop serves both directions. End of stream,
                // an error or a short write on either side ends both.
                if (n <= 0 || ::write(fds[1 - i].fd, buffer, static_cast<std::size_t>(n)) != n) done = true;
            }
            if (done) break;
        }
        ::close(upstream);
        ::close(client);
    }

    int listen_fd_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::vector<std::thread> tunnels_;
    // Guards `requests_`, which the tunnel threads append to while a test reads it.
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
};

// Clears every environment setting of the network configuration for a scope, so that the developer's own
// settings don't leak into a test; a test then sets what it needs.
class CleanNetworkEnvironment {
public:
    CleanNetworkEnvironment() {
        // A configuration file that does not exist, rather than the machine's own.
        scopes_.push_back(
            std::make_unique<ScopedEnvironment>("HALYX_CONFIG", "/nonexistent/halyx-test/halyx.json"));
        // Both spellings of the proxy variables are listed, because environment names are
        // case-sensitive and either may be set.
        for (const char* name :
             {"HALYX_SERVER", "HALYX_CA_BUNDLE", "SSL_CERT_FILE", "HALYX_DELTA_PUBLIC_KEY", "HTTPS_PROXY",
              "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"}) {
            scopes_.push_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
        }
    }

private:
    // Held by pointer, so the vector can grow without moving or copying a ScopedEnvironment. Each
    // name occurs once, so the order in which the scopes end doesn't matter.
    std::vector<std::unique_ptr<ScopedEnvironment>> scopes_;
};

}  // namespace common_ketra::testing
