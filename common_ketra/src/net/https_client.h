// GET requests to the catalogue server over HTTPS: the server's certificate is always checked against the
// trusted certificates and its host name, the proxy comes from ResolveProxy, and the answer is streamed to a
// sink with a size limit. Every request has an overall deadline and a minimum rate (ResolveTransferLimits);
// either ends it with a message and status -1. Nothing here logs; credentials never appear in a message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace common_ketra {

// The request headers of the server protocol.
inline constexpr const char* kAuthorizationHeader = "Authorization";
inline constexpr const char* kAcceptPayloadEncodingHeader = "X-Halyx-Accept-Payload-Encoding";
inline constexpr const char* kPayloadEncodingHeader = "X-Halyx-Payload-Encoding";
// The only payload encoding this client takes: the file exactly as it is stored.
inline constexpr const char* kIdentityPayloadEncoding = "identity";

struct HttpsUrl {
    std::string host;  // without brackets for an IPv6 address
    int port = 443;
    std::string target = "/";  // path and query
};

// "https://host[:port][/path][?query]"; false with a message for any other scheme, credentials in the
// address (any "@"), a missing host or a bad port. The message names the address by AddressForMessages.
bool ParseHttpsUrl(const std::string& url, HttpsUrl& parsed, std::string* message = nullptr);

// Percent-encodes everything but unreserved characters, for a path segment.
std::string EncodePathSegment(const std::string& text);

struct HttpsRequest {
    std::string url;
    std::string authorization;    // the Authorization header's value; not sent when empty
    std::uint64_t max_bytes = 0;  // the body may not be longer; 0 for no limit
};

struct HttpsResponse {
    bool ok = false;          // status 200 and the whole body reached the sink
    std::int32_t status = 0;  // the HTTP status; -1 when the transfer failed; 0 when no request was sent
    std::string message;      // why it failed; empty when ok
    std::uint64_t bytes = 0;  // body bytes handed to the sink
};

// Receives the body of a 200 answer in pieces; answers false to stop the transfer (the message says why).
using BodySink = std::function<bool(const char* data, std::size_t size, std::string& message)>;

HttpsResponse HttpsGet(const HttpsRequest& request, const BodySink& sink);
// The body of a 200 answer.
HttpsResponse HttpsGetToString(const HttpsRequest& request, std::string& body);
// Writes the body of a 200 answer to the file (created or emptied first). The file may be left incomplete on
// failure: callers stage it and remove it.
HttpsResponse HttpsGetToFile(const HttpsRequest& request, const std::filesystem::path& file);

}  // namespace common_ketra
