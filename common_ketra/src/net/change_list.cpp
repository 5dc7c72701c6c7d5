/*
 * Turns a signed package into writes on the catalogue database. OpenSignedPackage verifies the
 * signature and hands out the signed text, ParseChangeList turns that text into a ChangeList, and
 * ApplyCatalogueChange carries out one entry through a DatabaseWriter. The order matters: the last
 * two look at no signature, so they rely on being given text that OpenSignedPackage accepted. No
 * state is kept between calls, and nothing here groups the changes, so handling a list that fails
 * halfway is up to the caller.
 */
#include "net/change_list.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <memory>

#include "db/catalogue_document.h"
#include "db/catalogue_records.h"
#include "db/database_writer.h"
#include "util/bounded_json.h"

namespace common_ketra {

namespace {

using json = nlohmann::json;

constexpr std::string_view kSignaturePrefix = "signature=";
// In Base64 these 64 bytes take 88 characters, the last two of them padding.
constexpr std::size_t kEd25519SignatureBytes = 64;
// The position of a character is its six-bit value, so this must agree with Base64Value.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool Fail(std::string* message, const std::string& text) {
    if (message) *message = text;
    return false;
}

// Inverse of kBase64Alphabet: 'a' gives 26 and '0' gives 52. The padding sign also yields -1, so
// DecodeBase64 has to deal with it before calling this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Ties the table key used in a change list to the table name given to the writer and to the
// CatalogueTables member that the document reader fills.
struct LookupTableName {
    const char* key;
    const char* table;
    std::vector<LookupRow> CatalogueTables::*rows;
};

// These tables share the LookupRow shape, so one loop in ApplyCatalogueChange serves them all.
// They accept upserts only.
constexpr std::array<LookupTableName, 7> kLookupTables = {{
    {"chassis_colors", "ChassisColor", &CatalogueTables::chassis_colors},
    {"lens_mountings", "LensMounting", &CatalogueTables::lens_mountings},
    {"chip_technologies", "ChipTechnology", &CatalogueTables::chip_technologies},
    {"lamp_types", "LampType", &CatalogueTables::lamp_types},
    {"lens_types", "LensType", &CatalogueTables::lens_types},
    {"accessory_types", "AccessoryType", &CatalogueTables::accessory_types},
    {"frame_types", "FrameType", &CatalogueTables::frame_types},
}};

// The row read by the catalogue document readers, so that a change list names fields as the documents do.
CatalogueTables ReadRow(const std::string& table, const json& row) {
    // The readers expect whole documents, so the row is wrapped as a table with one entry, such as
    // {"brands": [row]}. Both readers run because the key may belong to either; the caller picks
    // the member it needs.
    json document = json::object();
    document[table] = json::array({row});
    CatalogueTables tables;
    ReadCoreCatalogueTables(document, tables, true);
    ReadFurtherCatalogueTables(document, tables);
    return tables;
}

// Names the op and table, for example "unsupported change: delete series".
bool Unsupported(const CatalogueChange& change, std::string* message) {
    return Fail(message, "unsupported change: " + change.op + " " + change.table);
}

}  // namespace

// Decodes four characters at a time into up to three bytes. On failure, bytes may still hold the
// groups decoded so far, so it counts only when the result is true.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Empty text passes this test and decodes to no bytes.
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding is accepted only as the third or fourth character of the last group. Its
            // value is set to 0 so that the group can still be assembled.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Once padding has begun only more padding may follow, so "QQ=A" is refused while
            // "QQ==" decodes to one byte.
            if (padding > 0) return false;
            v[k] = Base64Value(c);
            if (v[k] < 0) return false;
        }
        // Only the canonical text of the bytes: bits past the last byte must be zero.
        if ((padding == 1 && (v[2] & 3) != 0) || (padding == 2 && (v[1] & 15) != 0)) return false;
        // Four six-bit values make 24 bits: "TWFu" gives 19, 22, 5 and 46, which join to 0x4D616E,
        // the bytes 77, 97 and 110.
        const std::uint32_t group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        // Each padding sign stands for one byte less: none gives three bytes, one gives two and
        // two give one.
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return true;
}

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold only one or two bytes. The missing ones count as zero bits and
        // show as padding: the single byte 77 becomes "TQ==", from the values 19 and 16.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        out.push_back(kBase64Alphabet[(group >> 18) & 63]);
        out.push_back(kBase64Alphabet[(group >> 12) & 63]);
        out.push_back(n > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        out.push_back(n > 2 ? kBase64Alphabet[group & 63] : '=');
    }
    return out;
}

// Succeeds only when the key is an Ed25519 key and the signature fits these exact bytes; each
// earlier step that fails ends the check with its own message.
bool VerifyEd25519Signature(const std::string& public_key_pem, const std::vector<std::uint8_t>& signature,
                            std::string_view data, std::string* message) {
    if (public_key_pem.empty()) return Fail(message, "no public key for change lists is configured");
    if (signature.size() != kEd25519SignatureBytes)
        return Fail(message, "the signature is not an Ed25519 signature");
    // The BIO reads the caller's string in place without copying it, so the string has to outlive
    // the BIO, as it does here.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())), &BIO_free);
    if (!bio) return Fail(message, "out of memory");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The PEM reader accepts public keys of other kinds too, so the type is tested before the key
    // is used.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return Fail(message, "the configured public key is not an Ed25519 key in PEM form");
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL expects no
    // separate digest for it.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Fail(message, "unable to set up the signature check");
    }
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative value for an error.
    // Comparing with 1 keeps an error from passing as a match.
    if (EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        return Fail(message, "the signature of the change list is not valid");
    }
    return true;
}

// Splits the package at its first line feed into signature and body. change_list is assigned only
// after the signature has been verified, so a failure leaves it untouched.
bool OpenSignedPackage(const std::string& package, const std::string& public_key_pem,
                       std::string& change_list, std::string* message) {
    const std::size_t line_end = package.find('\n');
    if (package.compare(0, kSignaturePrefix.size(), kSignaturePrefix) != 0 || line_end == std::string::npos) {
        return Fail(message, "the change list carries no signature");
    }
    std::string_view encoded(package.data() + kSignaturePrefix.size(), line_end - kSignaturePrefix.size());
    // Tolerates a signature line ending in CR LF, since the strict decoder would reject the CR.
    if (!encoded.empty() && encoded.back() == '\r') encoded.remove_suffix(1);
    std::vector<std::uint8_t> signature;
    if (!DecodeBase64(encoded, signature))
        return Fail(message, "the signature of the change list is not valid");
    // The signature covers every byte after the line feed, so the body is passed on without
    // trimming or newline conversion.
    const std::string_view body(package.data() + line_end + 1, package.size() - line_end - 1);
    if (!VerifyEd25519Signature(public_key_pem, signature, body, message)) return false;
    change_list.assign(body);
    return true;
}

// Builds the result in a local ChangeList and moves it to list at the end, so one malformed change
// rejects the whole text and leaves list as it was.
bool ParseChangeList(const std::string& text, ChangeList& list, std::string* message) {
    std::string why;
    const json document = ParseJsonBounded(text, false, false, &why);
    // Only a refusal by the bounded parser reports its reason here. Other unparsable text gives a
    // discarded value, which is no object and so fails the next test.
    if (document.is_discarded() && IsJsonRefusal(why))
        return Fail(message, "the change list is refused: " + why);
    if (!document.is_object()) return Fail(message, "the change list is not a JSON object");
    // A member of the wrong type is treated like a missing one. The pointer refers into document
    // and is valid as long as that lives.
    const auto text_of = [&](const char* key) -> const json* {
        const auto it = document.find(key);
        return it != document.end() && it->is_string() ? &*it : nullptr;
    };
    const json* format = text_of("format");
    if (!format || format->get<std::string>() != kChangeListFormat)
        return Fail(message, "not a catalogue change list");
    const json* from = text_of("from_version");
    const json* to = text_of("to_version");
    const auto changes = document.find("changes");
    // from_version must be present but may be empty, whereas an empty to_version is refused.
    if (!from || !to || to->get<std::string>().empty() || changes == document.end() || !changes->is_array()) {
        return Fail(message, "the change list lacks its versions or changes");
    }
    ChangeList read;
    read.from_version = from->get<std::string>();
    read.to_version = to->get<std::string>();
    for (std::size_t i = 0; i < changes->size(); ++i) {
        const json& c = (*changes)[i];
        // Messages count from 1, so the first entry of the array is "change 1".
        const std::string where = "change " + std::to_string(i + 1);
        if (!c.is_object()) return Fail(message, where + " is not an object");
        const auto op = c.find("op");
        const auto table = c.find("table");
        if (op == c.end() || !op->is_string() || table == c.end() || !table->is_string()) {
            return Fail(message, where + " lacks its op or table");
        }
        CatalogueChange change{op->get<std::string>(), table->get<std::string>(), json()};
        // The op decides which member carries the data: "row" for an upsert, "key" for a delete.
        // Either ends up in change.row. The table name is not checked here; ApplyCatalogueChange
        // refuses one it does not know.
        const char* field = change.op == "upsert" ? "row" : change.op == "delete" ? "key" : nullptr;
        if (!field) return Fail(message, where + " has the unknown op " + change.op);
        const auto row = c.find(field);
        if (row == c.end() || !row->is_object()) return Fail(message, where + " lacks its " + field);
        change.row = *row;
        read.changes.push_back(std::move(change));
    }
    list = std::move(read);
    return true;
}

bool ApplyCatalogueChange(DatabaseWriter& w, const CatalogueChange& change, std::string* message) {
    const bool upsert = change.op == "upsert";
    // Checked first because everything below takes a change that is not an upsert to be a delete.
    if (!upsert && change.op != "delete") return Unsupported(change, message);
    const std::string& table = change.table;

    for (const LookupTableName& lookup : kLookupTables) {
        if (table != lookup.key) continue;
        if (!upsert) return Unsupported(change, message);
        // The row is copied because the tables returned by ReadRow are a temporary that is gone
        // after this statement.
        const LookupRow row = (ReadRow(table, change.row).*lookup.rows).at(0);
        return w.UpsertLookupRow(lookup.table, row.Id, row.Label, message);
    }
    // Models have a reader of their own that yields name, format and text, so they are handled
    // before ReadRow is called.
    if (table == "models") {
        if (!upsert) return Unsupported(change, message);
        json document = json::object();
        document["models"] = json::array({change.row});
        const CatalogueModelDocument model = ReadCatalogueModels(document).at(0);
        return w.UpsertModel3D(model.model_name, model.file_format, model.text, message);
    }

    // For a delete the row holds just the key fields, so the branches below pass only ids from the
    // record to the writer's delete methods. The references they take point into t, which lives
    // until the function returns.
    const CatalogueTables t = ReadRow(table, change.row);
    if (table == "brands") {
        const LookupRow& r = t.brands.at(0);
        return upsert ? w.UpsertBrand(r.Id, r.Label, message) : w.DeleteBrand(r.Id, message);
    }
    if (table == "series") {
        if (!upsert) return Unsupported(change, message);
        return w.UpsertSeries(t.series.at(0), message);
    }
    if (table == "projectors") {
        const ProjectorRecord& r = t.projectors.at(0);
        return upsert ? w.UpsertProjector(r.IdProjector, r, message)
                      : w.DeleteProjector(r.IdProjector, message);
    }
    if (table == "lenses") {
        const LensRecord& r = t.lenses.at(0);
        return upsert ? w.UpsertLens(r.IdLens, r, message) : w.DeleteLens(r.IdLens, message);
    }
    // A relation is identified by projector and lens together, so a delete needs both ids.
    if (table == "relations") {
        const RelationRecord& r = t.relations.at(0);
        return upsert ? w.UpsertRelation(r, message) : w.DeleteRelation(r.IdProjector, r.IdLens, message);
    }
    if (table == "accessories") {
        const AccessoryRecord& r = t.accessories.at(0);
        return upsert ? w.UpsertAccessory(r.IdAccessory, r, message)
                      : w.DeleteAccessory(r.IdAccessory, message);
    }
    // The accessory joins the key here, so a delete names three ids and leaves the projector's and
    // lens's other accessories to their own changes.
    if (table == "relation_accessories") {
        const RelationAccessoryRow& r = t.relation_accessories.at(0);
        return upsert ? w.UpsertRelationAccessory(r, message)
                      : w.DeleteRelationAccessory(r.IdProjector, r.IdLens, r.IdAccessory, message);
    }
    if (table == "projector_accessories") {
        const ProjectorAccessoryRow& r = t.projector_accessories.at(0);
        return upsert ? w.UpsertProjectorAccessory(r, message)
                      : w.DeleteProjectorAccessory(r.IdProjector, r.IdAccessory, message);
    }
    // A frame is deleted by the id of its accessory alone.
    if (table == "accessory_frames") {
        const AccessoryFrameRow& r = t.accessory_frames.at(0);
        return upsert ? w.UpsertAccessoryFrame(r, message) : w.DeleteAccessoryFrame(r.IdAccessory, message);
    }
    if (table == "conflicts") {
        const ConflictRow& r = t.conflicts.at(0);
        return upsert ? w.UpsertRelationAccessoryConflict(r, message)
                      : w.DeleteRelationAccessoryConflict(r.IdProjector, r.IdLens, r.IdAccessory, message);
    }
    if (table == "pbr_materials") {
        if (!upsert) return Unsupported(change, message);
        return w.UpsertPbrMaterial(t.pbr_materials.at(0), message);
    }
    if (table == "model_material_slots") {
        if (!upsert) return Unsupported(change, message);
        return w.UpsertModel3DMaterial(t.model_materials.at(0), message);
    }
    // Reached for a table key that matched no branch, so an unknown table fails instead of being
    // skipped.
    return Unsupported(change, message);
}

}  // namespace common_ketra
