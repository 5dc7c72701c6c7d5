// The connection test of the preferences page: which server, configuration, proxy and certificates a request
// would use, and whether the server's health address answers.
#pragma once

#include <cstdint>
#include <string>

namespace common_ketra {

struct ServerConnectionReport {
    bool ok = false;
    std::string summary;              // the verdict, then one line per step
    std::string proxy;                // the proxy in use with its password masked; empty when none
    std::string proxy_source;         // "settings", "deployment", "environment", "system" or "none"
    std::string proxy_note;           // one more line; may be empty
    std::string company_certificate;  // the company certificate bundle in use; empty when none
    std::int32_t http_status = 0;     // of the health request; -1 when the transfer failed
};

// Runs the diagnostics against ServerBaseUrl() + "/health". Never throws.
ServerConnectionReport TestServerConnection();

}  // namespace common_ketra
