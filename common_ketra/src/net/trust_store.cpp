#include "net/trust_store.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>
#include <system_error>

#include "net/network_config.h"
#include "net/network_settings.h"

namespace common_ketra {

namespace {

// Parsed bundles, kept while their file is unchanged: a system bundle takes tens of milliseconds to parse,
// and every request builds its own store. Never destroyed: a detached thread may build a store at exit.
struct BundleCache {
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type write_time;
        std::vector<X509*> certificates;  // owned by the cache
    };
    std::mutex lock;
    std::map<std::string, Entry> entries;
};

BundleCache& Cache() {
    static BundleCache* cache = new BundleCache();
    return *cache;
}

bool ReadBundle(const std::string& path, std::vector<X509*>& certificates) {
    X509_STORE* scratch = X509_STORE_new();
    if (!scratch) return false;
    const bool loaded = X509_STORE_load_file(scratch, path.c_str()) == 1;
    if (loaded) {
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(scratch);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
            X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
            if (cert && X509_up_ref(cert) == 1) certificates.push_back(cert);
        }
    }
    X509_STORE_free(scratch);
    return loaded;
}

bool LoadBundle(X509_STORE* store, const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return false;
    const auto write_time = std::filesystem::last_write_time(path, error);
    if (error) return false;

    BundleCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    BundleCache::Entry& entry = cache.entries[path];
    if (entry.certificates.empty() || entry.size != size || entry.write_time != write_time) {
        for (X509* cert : entry.certificates) X509_free(cert);
        entry.certificates.clear();
        if (!ReadBundle(path, entry.certificates)) return false;
        entry.size = size;
        entry.write_time = write_time;
    }
    for (X509* cert : entry.certificates) X509_STORE_add_cert(store, cert);
    return !entry.certificates.empty();
}

}  // namespace

TrustSources ResolveTrustSources() {
    TrustSources sources;
    sources.system_bundle = SystemCaBundlePath();
    const NetworkPreferences preferences = GetNetworkPreferences();
    if (!preferences.ca_bundle.empty()) {
        sources.company_bundle = preferences.ca_bundle;
        sources.company_source = "settings";
    } else if (auto bundle = EnvironmentValue(kCaBundleVariable)) {
        sources.company_bundle = *bundle;
        sources.company_source = kCaBundleVariable;
    } else if (const NetworkConfig config = ReadNetworkConfig(); config.valid && !config.ca_bundle.empty()) {
        sources.company_bundle = config.ca_bundle;
        sources.company_source = "deployment";
    } else if (auto file = EnvironmentValue(kSslCertFileVariable)) {
        sources.company_bundle = *file;
        sources.company_source = kSslCertFileVariable;
    }
    return sources;
}

X509_STORE* BuildTrustStore(const TrustSources& sources, std::string* notes) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    auto note = [&](const std::string& line) {
        if (!notes) return;
        if (!notes->empty()) *notes += "\n";
        *notes += line;
    };
    if (!sources.system_bundle.empty() && !LoadBundle(store, sources.system_bundle)) {
        note("The system certificate bundle could not be read: " + sources.system_bundle);
    }
    if (!sources.company_bundle.empty() && !LoadBundle(store, sources.company_bundle)) {
        note("The company certificate bundle could not be read: " + sources.company_bundle);
    }
    return store;
}

}  // namespace common_ketra
