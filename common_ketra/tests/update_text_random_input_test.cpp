// Seeded random and mutated manifests and change lists through the updater's readers (and the change lists
// through the signature front and onto a catalogue): every property of update_text_checks.h must hold. The
// libFuzzer targets under fuzz/ search the same properties without a bound.
#include "update_text_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "catalogue_server.h"
#include "text_mutations.h"

namespace common_ketra {
namespace {

// Both tests hand this list to Mutate, so it mixes JSON names and values for change lists with the
// key= prefixes and the carriage return of manifests.
const std::vector<std::string> kTokens =
    text_mutations::JsonTokens({"nan",         "\"upsert\"",    "\"delete\"",
                         "\"op\"",      "\"table\"",     "\"row\"",
                         "\"key\"",     "\"brands\"",    "\"projectors\"",
                         "\"lenses\"",  "\"relations\"", "\"models\"",
                         "\"id_lens\"", "\"id_projo\"",  "=",
                         "version=",    "sha256=",       "size_bytes=",
                         "encrypted=",  "schema=",       "payload_bytes=",
                         "\r"});

TEST(UpdateTextRandomInput, Manifests) {
    // The seeds differ in form: seven keys in full, then no schema or payload lines, then padded
    // spaces, a CRLF ending and an empty sha256.
    const std::vector<std::string> seeds = {
        "version=2024.1\nsha256=1FE0C3E5D2B429CF652A0C189505FCB5EF0C39010CEA11591B2BC90FF437621E\nsize_bytes="
        "229376\nencrypted=0\nschema=1.0\npayload_hash=ab\npayload_bytes=12\n",
        "version=v2\nsha256=aa\nsize_bytes=1\nencrypted=true\n",
        "  version = x y \r\nsha256=\nsize_bytes=0\nencrypted=1\nschema=2.7\n",
    };
    // The constant seed makes the generator's number sequence repeat from run to run.
    std::mt19937 rng(1801);
    // The remainder walks the three seeds in turn, so each is the starting point of 1000 texts.
    for (int i = 0; i < 3000; ++i) {
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], kTokens, rng);
        EXPECT_EQ(update_text_checks::ManifestFault(text), "") << text;
    }
}

// Each mutated body is signed, opened with the public key, then read and applied through one
// writer that stays open for all 600 turns.
TEST(UpdateTextRandomInput, ChangeListsThroughTheSignatureAndOntoACatalogue) {
    testing::ScratchFolder folder;
    testing::CreateSmallCatalogue(folder / "catalogue.db");
    DatabaseWriter writer(folder / "catalogue.db");
    std::string message;
    // The changes need the migrated tables, so a failed migration ends the test here instead of
    // failing in every turn.
    ASSERT_TRUE(writer.MigrateDatabaseSchema(&message)) << message;
    const testing::SigningKey key;
    const std::string pem = key.PublicPem();
    // In the first list projector 4 and lens 14 come before the relation that joins them, because
    // changes are applied in list order. The second holds 1e300, a valid JSON number far beyond
    // any 64-bit integer.
    const std::vector<std::string> seeds = {
        R"({"format": "halyx.catalogue-changes", "from_version": "1", "to_version": "2", "changes": [
            {"op": "upsert", "table": "projectors", "row": {"id_projector": 4, "id_brand": 1, "label": "ZD-9"}},
            {"op": "upsert", "table": "lenses", "row": {"id_lens": 14, "label": "L", "brand": 2}},
            {"op": "upsert", "table": "relations", "row": {"id_projo": 4, "id_lens": 14}},
            {"op": "delete", "table": "relations", "key": {"id_projo": 2, "id_lens": 11}},
            {"op": "upsert", "table": "lamp_types", "row": {"id_lamp_type": 8, "label": "LED"}},
            {"op": "upsert", "table": "models", "row": {"model_name": "m", "file_format": "json",
             "document": {"meshes": [{"vertices": [[0, 0, 0]], "faces": [["nan", 0, 0]]}]}}}]})",
        R"({"format": "halyx.catalogue-changes", "from_version": "", "to_version": "3", "changes": [
            {"op": "delete", "table": "accessories", "key": {"id_accessory": 51}},
            {"op": "upsert", "table": "conflicts", "row": {"id_projo": 1, "id_lens": 11, "id_accessory": 50,
             "conflict_type": 1e300}}]})",
    };
    const std::string before =
        testing::QueryText(folder / "catalogue.db", "SELECT count(*) FROM Projectors;");
    std::mt19937 rng(1802);
    for (int i = 0; i < 600; ++i) {
        const std::string body = text_mutations::Mutate(seeds[i % seeds.size()], kTokens, rng);
        // Signing comes after the mutation, so the signature matches the altered body and the
        // change list reader is reached; signing the seed instead would stop nearly every turn at
        // the signature check.
        const std::vector<std::uint8_t> signature = key.Sign(body);
        const std::string package = "signature=" + EncodeBase64(signature) + "\n" + body;
        std::string opened;
        ASSERT_TRUE(OpenSignedPackage(package, pem, opened, &message)) << message;
        ASSERT_EQ(opened, body);
        // The rollback inside ChangeListFault lets the next turn start from the same rows.
        EXPECT_EQ(update_text_checks::ChangeListFault(body, &writer), "") << body;
        // The same bytes as a package of their own: refused (no signature line, or one that does not match).
        EXPECT_FALSE(OpenSignedPackage(text_mutations::Mutate(package, kTokens, rng), pem, opened, &message) &&
                     opened != body);
    }
    // The writer is closed before the file is queried by path; an equal count then shows that no
    // turn left a projector added or deleted.
    writer.Close();
    EXPECT_EQ(testing::QueryText(folder / "catalogue.db", "SELECT count(*) FROM Projectors;"), before);
}

}  // namespace
}  // namespace common_ketra
