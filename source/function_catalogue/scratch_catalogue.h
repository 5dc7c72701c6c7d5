// Scratch copies of the catalogue for the engine cases that read catalogue rows: the catalogue the cache
// loaded is copied, through a read-only connection and SQLite's backup, into a new file of a private scratch
// folder; the case's probe rows are added with the catalogue writer; the copy is loaded as a catalogue of its
// own. The user's catalogue is never opened for writing. The folder and its files go when the
// ScratchCatalogue is destroyed, also after an error.
//
// Every failure raises std::runtime_error "scratch database: " + what [+ ": " + detail]; the JSON library's
// errors of a missing or mistyped input pass through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "json/scratch_folder.h"

namespace cinema {

class ScratchCatalogue {
public:
    ScratchCatalogue() = default;
    // Lets go of the database, then removes the folder with the copy.
    ~ScratchCatalogue();
    ScratchCatalogue(const ScratchCatalogue&) = delete;
    ScratchCatalogue& operator=(const ScratchCatalogue&) = delete;

    // The recipes' first step: copies the catalogue the cache loaded (CopyCatalogueFile) into the file
    // "<prefix><number>.db" of a new private folder, after letting go of an earlier copy of this record.
    // Raises "scratch database: copy of the catalogue: no catalogue is loaded" when there is none.
    void CopyLoadedCatalogue(const std::string& prefix, std::uint64_t number);
    // The copy's file; empty before the copy.
    const std::filesystem::path& File() const { return file_; }

    // The loaded copy; empty until the recipe's last step.
    std::shared_ptr<common_ketra::ProjectorDatabase> database;
    std::int32_t projector_id = 0;  // the probe projector's IdProjector in the copy
    std::int32_t lens_id = 0;       // the probe lens's IdLens; 0 when the recipe wrote none
    // Accessory rows (the accessory recipe only): the case's id to the copy's IdAccessory, and back.
    std::map<std::int32_t, std::int32_t> probe_to_catalogue;
    std::map<std::int32_t, std::int32_t> catalogue_to_probe;

private:
    std::optional<ScratchFolder> folder_;
    std::filesystem::path file_;
};

// Returns when `ok`; else raises "scratch database: " + what, followed by ": " + detail when detail is not
// empty.
void ScratchDatabaseError(bool ok, const std::string& what, const std::string& detail);

// The accessory recipe: a probe brand, projector, lens and default relation, then per row of `links` (an
// array of objects, or an object's values in key order) an accessory with its type, frame type, projector
// link and conflict; loads the copy and reads every accessory and its type label back.
void PrepareAccessoryScratchDatabase(ScratchCatalogue& scratch, const nlohmann::json& links);

// The auto-name recipe: from `input`'s "brand_label" (the catalogue's brand of that label, else a new brand),
// "projector_label", "projector_ref", "has_lens", "lens_label" and "lens_ref", a probe projector and, when
// asked, a probe lens; loads the copy.
void PrepareAutoNameScratchDatabase(ScratchCatalogue& scratch, const nlohmann::json& input);

// Copies the catalogue at `source` (plain or enciphered, read through a read-only connection) into the new
// file `destination` with SQLite's backup. A destination that exists (the catalogue itself included) is
// refused before anything is written; a destination left half written is removed. The copy is meant to go
// with its case: its writes do not wait for the disk. Raises
// "scratch database: copy of <source>: <reason>".
void CopyCatalogueFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// Failure injection: the next `count` copies meet a destination that is full, as on a full disk.
void FailNextCatalogueCopies(int count);

}  // namespace cinema
