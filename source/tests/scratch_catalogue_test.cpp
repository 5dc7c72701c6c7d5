/*
 * Checks that scratch copies of the loaded projector catalogue hold the rows a recipe was asked
 * for, vanish with the ScratchCatalogue that owns them, and leave the source file byte for byte as
 * it was. The fixture builds a catalogue and points the cache at it; a recipe then copies the
 * cached file, adds its probe rows and leaves in the record a database to read and the ids of
 * those rows. The tests compare that database with the source's counts and labels. Failures are
 * compared by exception text, and a full disk is imitated by a counter that has to be set before
 * the copy it should hit.
 */
#include "function_catalogue/scratch_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"
#include "projector_test_catalogue.h"
#include "scoped_environment.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
namespace kt = common_ketra::testing;
using nlohmann::json;

// Folds "it threw" and "it threw this text" into one string, so a single EXPECT_EQ covers both; a
// run that does not throw yields "(no error)", which matches none of the expected texts.
// Exceptions not derived from std::exception pass through.
std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The number of a copy's file "<prefix><n>.db".
std::uint64_t CopyNumber(const fs::path& file, const std::string& prefix) {
    const std::string name = file.filename().string();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    EXPECT_EQ(file.extension(), ".db") << name;
    // std::stoull stops at the first character that is no digit, so the extension need not be cut
    // off: "halyx_parity_l8_12.db" gives 12. A name with no digit after the prefix throws and
    // fails the test.
    return std::stoull(name.substr(prefix.size()));
}

// A test catalogue of its own, in the cache for the test, with its bytes as they were made.
class ScratchCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(catalogue_.loaded());
        // Read before any test body runs, so TearDown can prove that no recipe wrote to the
        // source, whichever way the test ended.
        bytes_ = kt::ReadBytes(catalogue_.file());
        scope_.emplace(catalogue_.file());
    }
    void TearDown() override {
        // Clears a forced failure that a test set but did not use up; left standing, it could hit
        // the copy of a later test.
        FailNextCatalogueCopies(0);
        // Also harmless when SetUp stopped at its assertion: GoogleTest still calls TearDown, and
        // resetting an empty optional does nothing.
        scope_.reset();
        EXPECT_EQ(kt::ReadBytes(catalogue_.file()), bytes_) << "the catalogue changed";
    }
    const fs::path& Catalogue() const { return catalogue_.file(); }

    testing::ProjectorTestCatalogue catalogue_;
    std::vector<std::uint8_t> bytes_;
    // Optional because the scope may start only once the catalogue is known to be loaded, and must
    // end in TearDown, before the bytes are compared. Declared after catalogue_, it would in any
    // case be destroyed before the file it points at.
    std::optional<testing::CatalogueCacheScope> scope_;
};

TEST_F(ScratchCatalogueTest, CopiesAreNumberedAndGoWithTheirRecord) {
    // Kept outside the block, since the paths are needed after both records are gone.
    fs::path first_file;
    fs::path second_file;
    {
        ScratchCatalogue first;
        ScratchCatalogue second;
        PrepareAutoNameScratchDatabase(first, {{"projector_label", "P1"}});
        PrepareAutoNameScratchDatabase(second, {{"projector_label", "P2"}});
        first_file = first.File();
        second_file = second.File();
        // Only the difference is fixed: the count runs on within the process, so the first number
        // depends on which tests ran earlier.
        EXPECT_EQ(CopyNumber(second_file, "halyx_parity_l8_"),
                  CopyNumber(first_file, "halyx_parity_l8_") + 1);
        EXPECT_NE(first_file.parent_path(), second_file.parent_path());
        EXPECT_TRUE(fs::exists(first_file));
        EXPECT_TRUE(fs::exists(second_file));
        // Only the owner may enter the folder.
        const fs::perms perms = fs::status(first_file.parent_path()).permissions();
        // The mask keeps the group and others bits alone; 0700 gives none, while 0750 would leave
        // group bits and fail.
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
        // The copy holds the catalogue's rows and the probe's.
        ASSERT_NE(first.database, nullptr);
        // One more than the source: the probe is added to the copied rows and replaces none of
        // them.
        EXPECT_EQ(first.database->Projectors().size(), catalogue_.db().Projectors().size() + 1);
        ASSERT_NE(first.database->FindProjector(first.projector_id), nullptr);
        EXPECT_EQ(first.database->FindProjector(first.projector_id)->Label, "P1");
        EXPECT_EQ(second.database->FindProjector(second.projector_id)->Label, "P2");
        // Looks up the second record's id in the first copy and finds the first's own probe. Both
        // copies start from the same rows and so give their probe the same id, yet writing "P2"
        // did not reach the first.
        EXPECT_EQ(first.database->FindProjector(second.projector_id)->Label, "P1");

        // A copy of the accessory recipe counts on its own.
        ScratchCatalogue accessories;
        PrepareAccessoryScratchDatabase(accessories, json::array());
        // Only a lower bound, as other tests in the process may already have made copies with this
        // recipe; numbering starts at 1 or later.
        EXPECT_GE(CopyNumber(accessories.File(), "halyx_parity_l7_"), 1u);
    }
    // The folder is checked, not just the file, because each copy has a folder of its own that
    // must go too.
    EXPECT_FALSE(fs::exists(first_file.parent_path()));
    EXPECT_FALSE(fs::exists(second_file.parent_path()));
}

TEST_F(ScratchCatalogueTest, AutoNameBrands) {
    const auto& brands = catalogue_.db().Brands();
    ASSERT_FALSE(brands.empty());
    const common_ketra::LookupRow existing = brands.back();
    {
        ScratchCatalogue scratch;
        PrepareAutoNameScratchDatabase(scratch, {{"brand_label", existing.Label}, {"projector_label", "P"}});
        // A label the catalogue already has is matched to its row: the probe takes that id, and
        // the next line shows the brand count unchanged.
        EXPECT_EQ(scratch.database->FindProjector(scratch.projector_id)->IdBrand, existing.Id);
        EXPECT_EQ(scratch.database->Brands().size(), brands.size());
        // Without "has_lens" no lens is written, and 0 is the id that says so.
        EXPECT_EQ(scratch.lens_id, 0);
    }
    {
        ScratchCatalogue scratch;
        PrepareAutoNameScratchDatabase(scratch, {{"brand_label", "Newbrand"},
                                                 {"projector_label", "P"},
                                                 {"projector_ref", "P-1"},
                                                 {"has_lens", true},
                                                 {"lens_label", "L"},
                                                 {"lens_ref", "L-1"}});
        const common_ketra::ProjectorRecord* projector =
            scratch.database->FindProjector(scratch.projector_id);
        ASSERT_NE(projector, nullptr);
        EXPECT_EQ(projector->Ref, "P-1");
        const common_ketra::LookupRow* brand = scratch.database->FindBrand(projector->IdBrand);
        ASSERT_NE(brand, nullptr);
        EXPECT_EQ(brand->Label, "Newbrand");
        // An unknown label adds exactly one brand row, even though both the projector and the lens
        // refer to it.
        EXPECT_EQ(scratch.database->Brands().size(), brands.size() + 1);
        const common_ketra::LensRecord* lens = scratch.database->FindLens(scratch.lens_id);
        ASSERT_NE(lens, nullptr);
        EXPECT_EQ(lens->Label, "L");
        EXPECT_EQ(lens->Ref, "L-1");
        EXPECT_EQ(lens->IdBrand, brand->Id);
        // No relation is written for the probe.
        EXPECT_EQ(scratch.database->FindRelation(scratch.projector_id, scratch.lens_id), nullptr);
    }
    {
        ScratchCatalogue scratch;
        PrepareAutoNameScratchDatabase(scratch, {{"brand_label", ""}, {"has_lens", true}});
        EXPECT_EQ(scratch.database->FindProjector(scratch.projector_id)->IdBrand, 0);
        EXPECT_EQ(scratch.database->FindLens(scratch.lens_id)->IdBrand, 0);
        // Brand 0, unlabelled, stands for no brand in a schema where every projector names a brand row.
        ASSERT_NE(scratch.database->FindBrand(0), nullptr);
        EXPECT_EQ(scratch.database->FindBrand(0)->Label, "");
        // The extra row is brand 0 itself, so an empty label also makes the count grow by one.
        EXPECT_EQ(scratch.database->Brands().size(), brands.size() + 1);
    }
}

// An empty list still writes a brand, a projector, a lens and the default relation between the
// last two. The auto-name recipe differs here: it leaves projector and lens unrelated.
TEST_F(ScratchCatalogueTest, AccessoryRecipeWithoutLinksWritesOnlyTheBaseRows) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, json::array());
    const common_ketra::ProjectorDatabase& copy = *scratch.database;
    EXPECT_EQ(copy.Accessories().size(), catalogue_.db().Accessories().size());
    EXPECT_EQ(copy.Brands().size(), catalogue_.db().Brands().size() + 1);
    const common_ketra::ProjectorRecord* projector = copy.FindProjector(scratch.projector_id);
    ASSERT_NE(projector, nullptr);
    EXPECT_EQ(projector->Label, "ParityL7Projector");
    EXPECT_EQ(projector->Ref, "PL7");
    EXPECT_EQ(copy.FindBrand(projector->IdBrand)->Label, "ParityL7Brand");
    EXPECT_EQ(copy.FindLens(scratch.lens_id)->Label, "ParityL7Lens");
    const common_ketra::RelationRecord* relation = copy.FindRelation(scratch.projector_id, scratch.lens_id);
    ASSERT_NE(relation, nullptr);
    EXPECT_TRUE(relation->IsDefault);
    EXPECT_TRUE(copy.ProjectorAccessories(scratch.projector_id).empty());
    EXPECT_TRUE(scratch.probe_to_catalogue.empty());
}

// Four links with three distinct ids: 501 comes twice. That gives four new accessories and four
// links to the projector, but only three keys in probe_to_catalogue.
TEST_F(ScratchCatalogueTest, AccessoryRowsAreWrittenAndReadBack) {
    ScratchCatalogue scratch;
    PrepareAccessoryScratchDatabase(scratch, json::parse(R"([
        {"id_accessory": 501, "label": "Cap", "ref": "C-1", "type_label": "Probe cap", "conflict": 1},
        {"id_accessory": 502, "label": "Rig", "is_frame": true, "frame_type_label": "Probe frame"},
        {"id_accessory": 503, "label": "Plain", "conflict": -4},
        {"id_accessory": 501, "label": "Cap again", "type_label": "Probe cap"}])"));
    const common_ketra::ProjectorDatabase& copy = *scratch.database;
    EXPECT_EQ(copy.Accessories().size(), catalogue_.db().Accessories().size() + 4);
    ASSERT_EQ(scratch.probe_to_catalogue.size(), 3u);
    // The second row of 501 replaces the first in the maps; both rows stay in the copy.
    EXPECT_EQ(copy.FindAccessory(scratch.probe_to_catalogue.at(501))->Label, "Cap again");
    // Keyed by the copy's own ids, of which each written row has one, so all four stay; two of
    // them lead back to 501.
    EXPECT_EQ(scratch.catalogue_to_probe.size(), 4u);
    const std::int32_t cap = scratch.probe_to_catalogue.at(501);
    EXPECT_EQ(copy.FindAccessoryType(copy.FindAccessory(cap)->IdAccessoryType)->Label, "Probe cap");
    const std::int32_t rig = scratch.probe_to_catalogue.at(502);
    ASSERT_NE(copy.FindAccessoryFrame(rig), nullptr);
    EXPECT_EQ(copy.FindFrameType(copy.FindAccessoryFrame(rig)->IdFrameType)->Label, "Probe frame");
    EXPECT_EQ(copy.ProjectorAccessories(scratch.projector_id).size(), 4u);
    // The conflicts given are 1, none, -4 and none. Only the 1 leaves a row; a negative value is
    // taken as no conflict and raises no error.
    EXPECT_EQ(copy.ConflictsOf(scratch.projector_id, scratch.lens_id).size(), 1u);
    EXPECT_EQ(copy.ConflictType(scratch.projector_id, scratch.lens_id, scratch.probe_to_catalogue.at(503)),
              0);
}

TEST_F(ScratchCatalogueTest, AccessoryRecipeFailures) {
    struct Case {
        const char* links;
        const char* error;
    };
    // A positive conflict outside 1 and 2 is refused, unlike the -4 accepted above. A frame
    // without "frame_type_label" gets an empty label, which is why nothing stands between "frame
    // type " and the colon.
    const Case cases[] = {
        {R"([{"id_accessory": 7, "conflict": 3}])",
         "scratch database: conflict 7: ConflictType must be 1 (shadow) or 2 (body), got 3"},
        {R"([{"id_accessory": 8, "is_frame": true}])",
         "scratch database: frame type : a lookup row needs a Label"},
    };
    for (const Case& c : cases) {
        ScratchCatalogue scratch;
        EXPECT_EQ(ErrorOf([&] { PrepareAccessoryScratchDatabase(scratch, json::parse(c.links)); }), c.error);
    }
    // Malformed links: a missing id, an element that is no object, and a conflict given as text.
    // These surface as the JSON library's own exceptions, so only the type is checked and not the
    // wording.
    for (const char* links :
         {R"([{"label": "no id"}])", R"([3])", R"([{"id_accessory": 1, "conflict": "x"}])"}) {
        ScratchCatalogue scratch;
        EXPECT_THROW(PrepareAccessoryScratchDatabase(scratch, json::parse(links)), json::exception) << links;
    }
}

TEST_F(ScratchCatalogueTest, TheCatalogueItselfOrAnyExistingFileIsNoDestination) {
    const std::string prefix = "scratch database: copy of " + Catalogue().string() + ": ";
    // Source and destination are the same file. Had the copy opened it for writing first, the
    // catalogue would be lost; TearDown compares its bytes as well.
    EXPECT_EQ(ErrorOf([&] { CopyCatalogueFile(Catalogue(), Catalogue()); }), prefix + "File exists");
    kt::ScratchFolder folder;
    const fs::path other = folder.path() / "kept.db";
    kt::WriteBytes(other, {1, 2, 3});
    EXPECT_EQ(ErrorOf([&] { CopyCatalogueFile(Catalogue(), other); }), prefix + "File exists");
    EXPECT_EQ(kt::ReadBytes(other), (std::vector<std::uint8_t>{1, 2, 3}));
    // Nor a link, even one that leads nowhere.
    const fs::path link = folder.path() / "link.db";
    // The link's target does not exist, so fs::exists would report the path as free. The copy has
    // to refuse the name itself, or it would create absent.db through the link.
    fs::create_symlink(folder.path() / "absent.db", link);
    EXPECT_EQ(ErrorOf([&] { CopyCatalogueFile(Catalogue(), link); }), prefix + "File exists");
    EXPECT_FALSE(fs::exists(folder.path() / "absent.db"));
    // A destination made here is a whole copy.
    const fs::path copy = folder.path() / "copy.db";
    CopyCatalogueFile(Catalogue(), copy);
    common_ketra::ProjectorDatabase loaded(copy);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Projectors().size(), catalogue_.db().Projectors().size());
}

TEST_F(ScratchCatalogueTest, AFullDiskLeavesNoHalfCopy) {
    kt::ScratchFolder folder;
    FailNextCatalogueCopies(1);
    const fs::path copy = folder.path() / "copy.db";
    EXPECT_EQ(ErrorOf([&] { CopyCatalogueFile(Catalogue(), copy); }),
              "scratch database: copy of " + Catalogue().string() + ": database or disk is full");
    // The copy had failed part way by contract of the forced error, so the unfinished file must be
    // gone; the folder belongs to the test and stays.
    EXPECT_TRUE(fs::is_empty(folder.path()));
    // Through a recipe: the folder goes with the record.
    FailNextCatalogueCopies(1);
    // The counter was used up by the first copy, hence the second setting above. After the failure
    // the record must look unused: no database and an empty path.
    ScratchCatalogue scratch;
    EXPECT_EQ(ErrorOf([&] { PrepareAutoNameScratchDatabase(scratch, json::object()); }),
              "scratch database: copy of " + Catalogue().string() + ": database or disk is full");
    EXPECT_EQ(scratch.database, nullptr);
    EXPECT_TRUE(scratch.File().empty());
}

TEST_F(ScratchCatalogueTest, AnUnusableTemporaryFolder) {
    kt::ScratchFolder folder;
    // A temporary folder that is a plain file.
    const fs::path file = folder.path() / "not-a-folder";
    kt::WriteBytes(file, {0});
    std::vector<fs::path> temporary_folders = {file};
    // A read-only folder stops every user but root.
    const fs::path read_only = folder.path() / "read-only";
    fs::create_directory(read_only);
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores the permission bits, so under root the copy would succeed there and the
    // expected error would not come.
    if (::geteuid() != 0) temporary_folders.push_back(read_only);
    for (const fs::path& temporary : temporary_folders) {
        // Lives for one pass of the loop, so TMPDIR is put back before the next folder is tried.
        const kt::ScopedEnvironment tmpdir("TMPDIR", temporary.string());
        ScratchCatalogue scratch;
        const std::string error = ErrorOf([&] { PrepareAutoNameScratchDatabase(scratch, json::object()); });
        // Only the start is compared, because the reason after it differs between a plain file and
        // a read-only folder.
        EXPECT_EQ(error.rfind("scratch database: copy of " + Catalogue().string() + ": ", 0), 0u) << error;
    }
    fs::permissions(read_only, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(read_only));
}

// Uses no fixture, since that would load a catalogue. The scope names a path that does not exist,
// and with no file to name the message says "the catalogue" instead.
TEST(ScratchCatalogue, NoCatalogueLoaded) {
    const testing::CatalogueCacheScope none(fs::path("/nonexistent/halyx/projectors.db"));
    ScratchCatalogue scratch;
    EXPECT_EQ(ErrorOf([&] { PrepareAccessoryScratchDatabase(scratch, json::array()); }),
              "scratch database: copy of the catalogue: no catalogue is loaded");
}

TEST(ScratchCatalogue, AnEncipheredCatalogueIsCopiedThroughItsReadOnlyImage) {
    testing::ProjectorTestCatalogue plain;
    ASSERT_TRUE(plain.loaded());
    kt::ScratchFolder folder;
    const kt::CipherKey key;
    const fs::path enciphered = folder.path() / "projectors.db.enc";
    kt::EncipherFile(plain.file(), enciphered, key, true);
    const std::vector<std::uint8_t> bytes = kt::ReadBytes(enciphered);
    // The key has to be in the holder before the scope below makes the cache open the enciphered
    // file. The inner block then ends scope and copy before the key is cleared.
    common_ketra::DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    {
        const testing::CatalogueCacheScope scope(enciphered);
        ScratchCatalogue scratch;
        PrepareAutoNameScratchDatabase(scratch, {{"projector_label", "Probe"}});
        EXPECT_EQ(scratch.database->Projectors().size(), plain.db().Projectors().size() + 1);
    }
    common_ketra::DatabaseKeyHolder::Instance().Clear();
    EXPECT_EQ(kt::ReadBytes(enciphered), bytes);
}

// A true first argument means the step succeeded, and nothing is thrown. With an empty detail the
// second ": " is dropped too, so the text does not end in a colon.
TEST(ScratchDatabaseError, Texts) {
    EXPECT_NO_THROW(ScratchDatabaseError(true, "open", "anything"));
    EXPECT_EQ(ErrorOf([] { ScratchDatabaseError(false, "load", "3"); }), "scratch database: load: 3");
    EXPECT_EQ(ErrorOf([] { ScratchDatabaseError(false, "accessory read back", ""); }),
              "scratch database: accessory read back");
}

}  // namespace
}  // namespace cinema
