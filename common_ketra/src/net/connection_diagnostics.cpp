/*
 * Gathers what a request to the catalogue server would use and then makes one, writing a line of
 * text for each step. TestServerConnection resolves server, configuration, proxy and certificates
 * in turn, fetches the health address and puts the verdict above the collected lines. An unusable
 * address does not end the run, so the other settings are still reported.
 */
#include "net/connection_diagnostics.h"

#include <openssl/x509_vfy.h>

#include <exception>

#include "net/https_client.h"
#include "net/network_config.h"
#include "net/network_settings.h"
#include "net/proxy.h"
#include "net/trust_store.h"

namespace common_ketra {

namespace {

// A missing file is told apart from one that is present but ignored; only the latter has an error
// to show.
std::string ConfigurationLine(const NetworkConfig& config) {
    std::string line = "Configuration file: " + config.path.string();
    if (!config.found) return line + " (not present)";
    if (!config.valid) return line + " (ignored: " + config.error + ")";
    return line + " (read)";
}

std::string CertificatesLine(const TrustSources& trust) {
    std::string line =
        "Certificates: system " + (trust.system_bundle.empty() ? std::string("none") : trust.system_bundle);
    if (!trust.company_bundle.empty())
        line += ", company " + trust.company_bundle + " (" + trust.company_source + ")";
    return line;
}

}  // namespace

ServerConnectionReport TestServerConnection() {
    ServerConnectionReport report;
    try {
        const ServerAddress server = ResolveServerAddress();
        std::string base = server.url;
        while (!base.empty() && base.back() == '/') base.pop_back();
        // Trailing slashes were stripped above, so the joined address has a single slash before
        // "health".
        const std::string health = base + "/health";

        // An address may carry credentials; they are never shown.
        std::string steps =
            "Server: " + (base.empty() ? std::string("not set") : RedactProxyCredentials(base)) + " (" +
            server.source + ")";
        steps += "\n" + ConfigurationLine(ReadNetworkConfig());

        HttpsUrl url;
        std::string why;
        // The proxy lookup needs the host and port parsed here, so it is skipped when parsing
        // fails; why is kept for the health line.
        const bool address_ok = ParseHttpsUrl(health, url, &why);
        if (address_ok) {
            const ProxyResolution proxy = ResolveProxy(url.host, url.port);
            report.proxy = RedactProxyCredentials(proxy.proxy);
            report.proxy_source = proxy.source;
            // An error takes precedence over a note, as the report has room for one of them.
            report.proxy_note = !proxy.error.empty() ? proxy.error : proxy.note;
        } else {
            report.proxy_source = kProxySourceNone;
        }

        const TrustSources trust = ResolveTrustSources();
        report.company_certificate = trust.company_bundle;
        steps += "\n" + CertificatesLine(trust);
        std::string notes;
        // The store is built only for the notes it produces and is freed at once; the health
        // request is not given it.
        if (X509_STORE* store = BuildTrustStore(trust, &notes)) {
            X509_STORE_free(store);
        }
        if (!notes.empty()) steps += "\n" + notes;

        if (!address_ok) {
            steps += "\nHealth check: not run (" + why + ")";
        } else {
            HttpsRequest request;
            request.url = health;
            // Caps the answer at 65536 bytes. The body is received but not examined; response.ok
            // alone decides.
            request.max_bytes = 64 * 1024;
            std::string body;
            const HttpsResponse response = HttpsGetToString(request, body);
            report.http_status = response.status;
            report.ok = response.ok;
            steps += "\nHealth check: " + RedactProxyCredentials(health) +
                     (response.ok ? " answered HTTP 200" : " failed: " + response.message);
        }
        // Put together last because the verdict comes first in the text but is known only after
        // the health check.
        report.summary =
            (report.ok ? "The catalogue server can be reached." : "The catalogue server can't be reached.") +
            std::string("\n") + steps;
    } catch (const std::exception& e) {
        // Replaces any verdict already set; proxy and certificate fields filled before the
        // exception keep their values.
        report.ok = false;
        report.summary = std::string("The connection test failed: ") + e.what();
    }
    return report;
}

}  // namespace common_ketra
