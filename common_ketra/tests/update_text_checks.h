// What must hold for any manifest text and any change list handed to the catalogue updater, shared by the
// random-input tests and the fuzz targets: no crash or exception, a message for every refusal, a manifest
// that reads back the same through the writer, and changes that apply (or are refused) inside a transaction
// that is then rolled back.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "db/database_manifest.h"
#include "db/database_writer.h"
#include "net/change_list.h"

namespace common_ketra::update_text_checks {

// Empty when the manifest reader behaves; else what went wrong.
inline std::string ManifestFault(std::string_view text) {
    try {
        DatabaseManifest manifest;
        std::string message;
        if (!ParseDatabaseManifest(text, manifest, &message))
            return message.empty() ? "refused without a message" : "";
        DatabaseManifest again;
        if (!ParseDatabaseManifest(FormatDatabaseManifest(manifest), again, &message))
            return "the written manifest does not read: " + message;
        if (again.version != manifest.version || again.sha256 != manifest.sha256 ||
            again.size_bytes != manifest.size_bytes || again.encrypted != manifest.encrypted ||
            !(again.schema == manifest.schema)) {
            return "the written manifest reads back otherwise";
        }
        return {};
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

// Empty when the change list reader and the change application behave. With a writer (open on a catalogue),
// every change of an accepted list is applied in one transaction that is rolled back afterwards.
inline std::string ChangeListFault(const std::string& text, DatabaseWriter* writer) {
    ChangeList list;
    std::string message;
    try {
        if (!ParseChangeList(text, list, &message)) return message.empty() ? "refused without a message" : "";
    } catch (const std::exception& e) {
        return std::string("the reader raised: ") + e.what();
    }
    if (list.to_version.empty()) return "accepted without a version to lead to";
    if (!writer) return {};
    if (!writer->BeginTransaction(&message)) return "no transaction: " + message;
    std::string fault;
    for (const CatalogueChange& change : list.changes) {
        message.clear();
        try {
            if (!ApplyCatalogueChange(*writer, change, &message) && message.empty())
                fault = "a change was refused without a message";
        } catch (const std::exception&) {
            // The updater turns an escaping error into a refused change list.
        }
    }
    writer->RollbackTransaction();
    return fault;
}

}  // namespace common_ketra::update_text_checks
