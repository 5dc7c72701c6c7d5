/*
 * Turns a connection report into dialog text, leaving out empty parts, and shows it once the
 * network settings are in force.
 */
#include "connection_test.h"

#include "host/dialogs.h"
#include "preferences.h"
#include "update_sync.h"

namespace cinema {

std::string ConnectionTestDialogText(const common_ketra::ServerConnectionReport& report) {
    std::string text = report.summary + "\n\nProxy: " + (report.proxy.empty() ? std::string("direct") : report.proxy);
    // A source of "none" counts as no source, so an empty proxy then reads "Proxy: direct" without
    // brackets.
    if (!report.proxy_source.empty() && report.proxy_source != "none") text += " (" + report.proxy_source + ")";
    if (!report.company_certificate.empty()) text += "\nCompany certificate: " + report.company_certificate;
    if (!report.proxy_note.empty()) text += "\n" + report.proxy_note;
    return text;
}

void RunConnectionTest() {
    ProjectorPreferences::ApplyNetworkSettings();
    InstallHostNetworkServices();
    MessageDialog(ConnectionTestDialogText(common_ketra::TestServerConnection()));
}

}  // namespace cinema
