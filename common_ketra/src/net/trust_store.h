// The certificates that HTTPS connections to the catalogue server trust: the system's roots plus one company
// bundle (the preferences' file, else HALYX_CA_BUNDLE, else the configuration file's `ca_bundle`, else
// SSL_CERT_FILE), all PEM files.
#pragma once

#include <string>

typedef struct x509_store_st X509_STORE;

namespace common_ketra {

struct TrustSources {
    std::string system_bundle;   // empty when the system has none
    std::string company_bundle;  // empty when none is named
    std::string company_source;  // "settings", "HALYX_CA_BUNDLE", "deployment" or "SSL_CERT_FILE"
};

TrustSources ResolveTrustSources();

// A new store holding every certificate of the bundles that can be read; the caller owns it. `notes` receives
// one line per bundle that could not be read (a company bundle that is missing is worth telling the user).
X509_STORE* BuildTrustStore(const TrustSources& sources, std::string* notes = nullptr);

}  // namespace common_ketra
