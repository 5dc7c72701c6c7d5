// Signed catalogue change lists (the delta update). A package is the line "signature=" + the Base64 text of an
// Ed25519 signature, a line feed, then the change list exactly as signed: a JSON object
//
//   {"format": "halyx.catalogue-changes", "from_version": "...", "to_version": "...",
//    "changes": [{"op": "upsert", "table": "projectors", "row": {...}},
//                {"op": "delete", "table": "relations", "key": {"id_projo": 3, "id_lens": 7}}]}
//
// whose rows use the keys of the JSON catalogue documents. Nothing of a package is read before its signature
// has been verified.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace common_ketra {

class DatabaseWriter;

inline constexpr const char* kChangeListFormat = "halyx.catalogue-changes";

struct CatalogueChange {
    std::string op;     // "upsert" or "delete"
    std::string table;  // a table key of the JSON catalogue documents
    nlohmann::json row;  // the row, or for a delete the key fields
};

struct ChangeList {
    std::string from_version;
    std::string to_version;
    std::vector<CatalogueChange> changes;
};

// Strict Base64 (standard alphabet, padding required); false for anything else.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes);
std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);

// Verifies a 64-byte Ed25519 signature of the data with a PEM public key ("-----BEGIN PUBLIC KEY-----").
bool VerifyEd25519Signature(const std::string& public_key_pem, const std::vector<std::uint8_t>& signature,
                            std::string_view data, std::string* message = nullptr);

// Checks the package's signature with the public key and answers the signed change list text.
bool OpenSignedPackage(const std::string& package, const std::string& public_key_pem, std::string& change_list,
                       std::string* message = nullptr);

// Reads a (verified) change list; false with a message for another format or a malformed change.
bool ParseChangeList(const std::string& text, ChangeList& list, std::string* message = nullptr);

// Applies one change through the writer, which must be open; false with the writer's or its own message.
bool ApplyCatalogueChange(DatabaseWriter& writer, const CatalogueChange& change, std::string* message = nullptr);

}  // namespace common_ketra
