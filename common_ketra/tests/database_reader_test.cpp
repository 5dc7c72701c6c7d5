/*
 * Drives ProjectorDatabase from file to records: each test builds a SQLite file or a damaged one
 * in a scratch folder, calls Load, and checks the lists, status and schema that come back. The
 * files range from the current table layout to older ones with absent or differently named
 * columns, which have to end up in the same record types. Lists keep the order of the reading
 * statements, so checks by index depend on that sorting, while the Find methods go by id. After a
 * refused load the projector list is empty, and the status tells what kind of failure it was.
 */
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

using testing::CreateCurrentLayout;
using testing::CreateSmallCatalogue;
using testing::RunSql;
using testing::ScratchFolder;

// The counts and values mirror the rows that CreateSmallCatalogue inserts, so a change to that
// fixture has to be followed here.
TEST(DatabaseReader, CurrentLayoutReadsEveryTableInStatementOrder) {
    ScratchFolder folder;
    const auto file = folder / "projectors.db";
    CreateSmallCatalogue(file);
    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    EXPECT_TRUE(db.Loaded());
    EXPECT_EQ(db.Status(), kDatabaseStatusOk);
    EXPECT_EQ(db.Schema(), (SchemaVersion{1, 0}));

    const CatalogueTables& t = db.Tables();
    // A wrong count ends the test here, since the next line indexes into the list.
    ASSERT_EQ(t.brands.size(), 2u);
    EXPECT_EQ(t.brands[0].Label, "Aurora");  // ordered by label
    EXPECT_EQ(t.series.size(), 1u);
    EXPECT_EQ(t.chassis_colors.size(), 2u);
    EXPECT_EQ(t.accessory_types.size(), 2u);
    EXPECT_EQ(t.frame_types.size(), 2u);
    ASSERT_EQ(t.projectors.size(), 3u);
    EXPECT_EQ(t.lenses.size(), 4u);
    EXPECT_EQ(t.relations.size(), 7u);
    EXPECT_EQ(t.accessories.size(), 2u);
    EXPECT_EQ(t.projector_accessories.size(), 2u);
    EXPECT_EQ(t.relation_accessories.size(), 1u);
    EXPECT_EQ(t.accessory_frames.size(), 1u);
    EXPECT_EQ(t.conflicts.size(), 1u);
    EXPECT_EQ(t.pbr_materials.size(), 4u);
    ASSERT_EQ(t.model_materials.size(), 2u);
    EXPECT_EQ(t.model_materials[0].SlotIndex, 0);  // ordered by name, slot

    // Projectors ordered by Ref: AX10, ZB5, ZC1.
    const ProjectorRecord& ax = t.projectors[0];
    EXPECT_EQ(ax.IdProjector, 1);
    EXPECT_EQ(ax.Label, "AX-10");
    EXPECT_EQ(ax.MatrixH, 1920);
    EXPECT_DOUBLE_EQ(ax.Width, 0.5);
    EXPECT_EQ(ax.Model3DName, "body-ax");
    EXPECT_EQ(ax.IdChipTechnology, "3");  // stored as an integer, held as text
    EXPECT_EQ(ax.IdLampType, "7");
    EXPECT_DOUBLE_EQ(ax.LumensNormalISO, 10000);
    EXPECT_DOUBLE_EQ(ax.LumensEcoISO, -1);
    EXPECT_TRUE(ax.HasQuadPixelDrive);
    // What NULL becomes depends on the field. ContrastRatio gets -1, which keeps it apart from the
    // stored 0 of the next projector, while MatrixH gets 0 there.
    EXPECT_EQ(ax.ContrastRatio, -1);  // NULL
    EXPECT_DOUBLE_EQ(ax.StackHeightWNF, 0.21);
    EXPECT_DOUBLE_EQ(ax.ChipSizeL, 0.5);
    EXPECT_EQ(ax.IdChassisColor, 1);
    EXPECT_EQ(ax.IdLensMounting, 1);
    EXPECT_EQ(ax.IdSerie, 1);
    const ProjectorRecord& zb = t.projectors[1];
    EXPECT_EQ(zb.MatrixH, 0);  // NULL
    EXPECT_EQ(zb.ContrastRatio, 0);  // a stored 0 stays 0
    EXPECT_EQ(zb.IdChipTechnology, "");
    EXPECT_DOUBLE_EQ(zb.Weight, -1);
    EXPECT_EQ(zb.IdSerie, 0);

    // Lenses ordered by Ref, or Label where Ref is NULL: "Fixed short", L10, L11, L12.
    EXPECT_EQ(t.lenses[0].IdLens, 13);
    EXPECT_EQ(t.lenses[0].Ref, "");
    // NULL numbers take their absent values.
    const LensRecord& l11 = t.lenses[2];
    EXPECT_EQ(l11.IdLens, 11);
    EXPECT_DOUBLE_EQ(l11.Weight, -1);
    EXPECT_DOUBLE_EQ(l11.MinFValue, 0);

    const RelationRecord& r10 = t.relations[0];
    // A formula is handed on as text exactly as stored; the reader does not evaluate it.
    EXPECT_EQ(r10.FormulaRatioLWSW, "1.2 + 0.01*SW");
    EXPECT_EQ(r10.FormulaRatioLTSW, "");
    EXPECT_TRUE(r10.IsDefault);
    EXPECT_DOUBLE_EQ(r10.LuminosityLossW, 3.5);
    EXPECT_DOUBLE_EQ(r10.LuminosityLossT, 7);
    // Three objects, the second without y: the first and the third.
    EXPECT_EQ(r10.ImageCirclePoints, (std::vector<ImageCirclePoint>{{1, 2}, {5, 6}}));
    // Text that is not JSON gives no points, and the next relation starts afresh.
    EXPECT_TRUE(t.relations[1].ImageCirclePoints.empty());
    EXPECT_DOUBLE_EQ(t.relations[1].LuminosityLossW, -1);  // NULL in the newest layout
    EXPECT_EQ(t.relations[2].ImageCirclePoints, (std::vector<ImageCirclePoint>{{0.5, 0.25}}));
    // A negative priority is read as 0, the same value that a layout without this column gives.
    EXPECT_EQ(t.relations[5].PriorityLensesRange, 0);  // stored -3

    const AccessoryRecord& frame = t.accessories[1];  // by label: "Filter B", "Frame A"
    EXPECT_EQ(frame.Label, "Frame A");
    EXPECT_DOUBLE_EQ(frame.Weight, 12.5);
    EXPECT_DOUBLE_EQ(t.accessories[0].Weight, -1);
    const AccessoryFrameRow& f = t.accessory_frames[0];
    EXPECT_EQ(f.IdFrameType, 1);
    EXPECT_EQ(f.StackMaxTableMount, 2);
    EXPECT_EQ(f.StackMaxCeilingMount, 3);
    EXPECT_DOUBLE_EQ(f.StackHeight, 0.45);

    EXPECT_DOUBLE_EQ(t.pbr_materials[0].RoughnessValue, 0.4);
    EXPECT_DOUBLE_EQ(t.pbr_materials[0].MetalnessValue, -1);
    // The neutral value here is 1, unlike the -1 that stands for an absent weight, so a caller
    // can't detect a missing intensity from the record.
    EXPECT_DOUBLE_EQ(t.pbr_materials[0].EmissiveIntensity, 1);  // NULL reads as 1
    EXPECT_DOUBLE_EQ(t.pbr_materials[1].EmissiveIntensity, 2.5);
}

TEST(DatabaseReader, SchemaVersionRule) {
    struct Case {
        int user_version;
        bool loads;
        SchemaVersion schema;
        std::int32_t status;
    };
    // The value splits into major = value / 1000 and minor = value % 1000: 1010 is 1.10, 1999 is
    // 1.999 and 500 is 0.500. Zero and negative values count as 1.0. Only major 1 loads; 2000 and
    // 500 are refused with status 2, yet Schema still reports the version that was found.
    for (const Case& c : {Case{0, true, {1, 0}, 0}, Case{-4, true, {1, 0}, 0}, Case{1010, true, {1, 10}, 0},
                          Case{1999, true, {1, 999}, 0}, Case{2000, false, {2, 0}, 2}, Case{500, false, {0, 500}, 2}}) {
        // A new folder for each case keeps the file of the previous one, with its user_version,
        // out of the way.
        ScratchFolder folder;
        const auto file = folder / "projectors.db";
        CreateSmallCatalogue(file);
        RunSql(file, "PRAGMA user_version=" + std::to_string(c.user_version) + ";");
        ProjectorDatabase db(file);
        EXPECT_EQ(db.Load(), c.loads) << c.user_version;
        EXPECT_EQ(db.Loaded(), c.loads);
        EXPECT_EQ(db.Schema(), c.schema) << c.user_version;
        EXPECT_EQ(db.Status(), c.status);
        EXPECT_EQ(db.Projectors().empty(), !c.loads);
        if (!c.loads) {
            // The file does hold a projector with id 1, so nullptr shows that a refused load keeps
            // nothing that the finder could return.
            EXPECT_EQ(db.FindProjector(1), nullptr);
        }
    }
}

TEST(DatabaseReader, StatusTellsMissingBrokenAndUndecipherableFiles) {
    ScratchFolder folder;
    ProjectorDatabase missing(folder / "absent.db");
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.Status(), kDatabaseStatusMissing);

    // The SQLite header followed by garbage: a plain file SQLite can't open.
    std::vector<std::uint8_t> broken = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
    broken.resize(4096, 0xAB);
    testing::WriteBytes(folder / "broken.db", broken);
    ProjectorDatabase plain_broken(folder / "broken.db");
    EXPECT_FALSE(plain_broken.Load());
    // A damaged plain file shares its status with an absent one; there is no separate value for
    // it.
    EXPECT_EQ(plain_broken.Status(), kDatabaseStatusMissing);

    // Random bytes carry no SQLite header, so they can't be read as a plain database. The result
    // is Unreadable, which keeps a file that can't be deciphered apart from the damaged plain file
    // above.
    testing::WriteBytes(folder / "projectors.db.enc", testing::RandomBytes(4096));
    ProjectorDatabase enciphered(folder / "projectors.db.enc");
    EXPECT_FALSE(enciphered.Load());
    EXPECT_EQ(enciphered.Status(), kDatabaseStatusUnreadable);
    EXPECT_TRUE(enciphered.Projectors().empty());

    // A folder in place of the file is no SQLite file and nothing to decipher.
    std::filesystem::create_directories(folder / "folder.db");
    ProjectorDatabase not_a_file(folder / "folder.db");
    // Only the refusal is checked for a folder; its status is not pinned down.
    EXPECT_FALSE(not_a_file.Load());
}

TEST(DatabaseReader, ProjectorsWithoutSeriesAndChassisColourTakeTheMountingFromTheLastColumn) {
    ScratchFolder folder;
    const auto file = folder / "projectors.db";
    CreateCurrentLayout(file);
    // A SELECT that names a dropped column can't be prepared, so Load has to manage without these
    // two. The mounting 2 must still land in its own field and not in a neighbour's, and the two
    // absent fields read as 0.
    RunSql(file,
           "ALTER TABLE Projectors DROP COLUMN IdSerie; ALTER TABLE Projectors DROP COLUMN IdChassisColor;"
           "INSERT INTO Brands VALUES (1, 'B');"
           "INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, IdLensMounting, StackHeightWNF) VALUES "
           "(4, 1, 'P', 'P4', 2, 0.3);");
    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    ASSERT_EQ(db.Projectors().size(), 1u);
    const ProjectorRecord& p = db.Projectors()[0];
    EXPECT_EQ(p.IdLensMounting, 2);
    EXPECT_EQ(p.IdChassisColor, 0);
    EXPECT_EQ(p.IdSerie, 0);
    EXPECT_DOUBLE_EQ(p.StackHeightWNF, 0.3);
}

// The oldest layout: projectors with StackMax and HauteurStackSF, lenses with one light loss, relations without
// priority or losses, frames with the old FrameType numbering; no PBR or material-slot tables; no primary keys.
constexpr const char* kOldestLayoutSql = R"SQL(
CREATE TABLE Brands (IdBrand INTEGER, Label TEXT);
CREATE TABLE Projectors (IdProjector INTEGER, IdBrand INTEGER, Label TEXT, Ref TEXT, MatrixH INTEGER,
    MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT, StackMax INTEGER,
    IdChipTechnology TEXT, ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL, LumensNormalANSI REAL,
    LumensEcoISO REAL, LumensEcoANSI REAL, ImageRatioH REAL, ImageRatioV REAL, Weight REAL, PowerNormal220 REAL,
    PowerEco220 REAL, HasQuadPixelDrive INTEGER, IdPbrMaterial INTEGER, RefreshRate REAL, ContrastRatio INTEGER,
    VInclination REAL, HInclination REAL, PowerStrike220 REAL, ChipSizeL REAL, HauteurStackSF REAL);
CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
    IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL, LuminosityLoss REAL);
CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL, CommercialRatioMax REAL,
    FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
    ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL);
CREATE TABLE AccessoryFrame (IdAccessory INTEGER, FrameType INTEGER, StackMax INTEGER, StackHeight REAL);
INSERT INTO Brands VALUES (1, 'Old');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, StackMax, HauteurStackSF) VALUES
    (1, 1, 'First', 'A1', 3, 0.25), (1, 1, 'Second', 'A2', 4, NULL);
INSERT INTO Lenses (IdLens, Ref, Label, IdLensType, LuminosityLoss) VALUES
    (20, 'OL20', 'Loss twelve', 2, 12), (21, 'OL21', 'No loss', 2, 0);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES
    (1, 20, 1.5, 2.5, 1), (2, 20, 1.5, 2.5, 0), (1, 21, 0.8, 0.8, 0);
INSERT INTO AccessoryFrame VALUES (60, 2, 3, 0.4), (61, 1, NULL, NULL), (62, NULL, 2, NULL);
)SQL";

// In this layout the light loss is a column of the lens, while callers expect it on the relation.
// Load therefore has to match relations to lenses by IdLens and copy the loss over, which the
// FindRelation checks below follow for both projectors.
TEST(DatabaseReader, OldestLayoutFallsBackAndCarriesLensLossToRelations) {
    ScratchFolder folder;
    const auto file = folder / "projectors.db";
    RunSql(file, kOldestLayoutSql);
    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    ASSERT_EQ(db.Projectors().size(), 2u);
    // StackMax feeds StackMaxWNF and HauteurStackSF feeds StackHeightWNF. The second row has NULL
    // as its height, which becomes -1.
    EXPECT_EQ(db.Projectors()[0].StackMaxWNF, 3);
    EXPECT_DOUBLE_EQ(db.Projectors()[0].StackHeightWNF, 0.25);
    EXPECT_DOUBLE_EQ(db.Projectors()[1].StackHeightWNF, -1);
    // Two rows with one id: the finder keeps the later one in Ref order.
    ASSERT_NE(db.FindProjector(1), nullptr);
    EXPECT_EQ(db.FindProjector(1)->Label, "Second");

    ASSERT_EQ(db.Lenses().size(), 2u);
    EXPECT_EQ(db.Lenses()[0].IdLensType, 2);
    EXPECT_DOUBLE_EQ(db.Lenses()[0].LuminosityLoss, 12);
    // Loss 12 becomes (12, 12) on each relation of the lens; loss 0 gives (-1, -1).
    for (int projector : {1, 2}) {
        const RelationRecord* r = db.FindRelation(projector, 20);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->LuminosityLossW, 12);
        EXPECT_DOUBLE_EQ(r->LuminosityLossT, 12);
        // The table has no PriorityLensesRange column, so the field takes 0.
        EXPECT_EQ(r->PriorityLensesRange, 0);
    }
    EXPECT_DOUBLE_EQ(db.FindRelation(1, 21)->LuminosityLossW, -1);
    EXPECT_DOUBLE_EQ(db.FindRelation(1, 21)->LuminosityLossT, -1);

    // Old frame type 2 becomes 1; 1 and NULL become 2; the single StackMax fills both maxima.
    const AccessoryFrameRow* f60 = db.FindAccessoryFrame(60);
    ASSERT_NE(f60, nullptr);
    EXPECT_EQ(f60->IdFrameType, 1);
    EXPECT_EQ(f60->StackMaxTableMount, 3);
    EXPECT_EQ(f60->StackMaxCeilingMount, 3);
    // Rows 61 and 62 hold 1 and NULL in the old FrameType column. The numbering is swapped between
    // the layouts, so the renumbering must apply to FrameType alone: row 70 of the middle layout
    // has 2 in IdFrameType and keeps it.
    EXPECT_EQ(db.FindAccessoryFrame(61)->IdFrameType, 2);
    // Row 61 has NULL as its StackMax, which reads as unknown, -1, and not as a maximum of 0.
    EXPECT_EQ(db.FindAccessoryFrame(61)->StackMaxTableMount, -1);
    EXPECT_EQ(db.FindAccessoryFrame(62)->IdFrameType, 2);

    // Missing tables leave their lists empty.
    EXPECT_TRUE(db.PbrMaterials().empty());
    EXPECT_TRUE(db.Model3DMaterials().empty());
    // Frames 60 to 62 were found above although no accessory with those ids exists, so a frame row
    // does not depend on its accessory being loaded.
    EXPECT_TRUE(db.Accessories().empty());
}

// A middle layout: lenses with the wide and tele losses, relations with a priority but no losses, frames with
// IdFrameType and one StackMax.
constexpr const char* kMiddleLayoutSql = R"SQL(
CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL,
    IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL, LuminosityLossW REAL,
    LuminosityLossT REAL);
CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL, CommercialRatioMax REAL,
    FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT,
    ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL, PriorityLensesRange INTEGER);
CREATE TABLE AccessoryFrame (IdAccessory INTEGER, IdFrameType INTEGER, StackMax INTEGER, StackHeight REAL);
INSERT INTO Lenses (IdLens, Ref, Label, LuminosityLossW, LuminosityLossT) VALUES
    (30, 'M30', 'Wide only', 5, NULL), (31, 'M31', 'None', NULL, NULL);
INSERT INTO Relations (IdProjector, IdLens, PriorityLensesRange) VALUES (1, 30, 4), (1, 31, 0), (1, 32, 2);
INSERT INTO AccessoryFrame VALUES (70, 2, 5, 0.5);
)SQL";

TEST(DatabaseReader, MiddleLayoutCarriesWideAndTeleLoss) {
    ScratchFolder folder;
    const auto file = folder / "projectors.db";
    RunSql(file, kMiddleLayoutSql);
    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    // This layout has no Projectors table at all. Load still succeeds, and the relations and
    // frames can be used without any projector.
    EXPECT_TRUE(db.Projectors().empty());
    const RelationRecord* r30 = db.FindRelation(1, 30);
    ASSERT_NE(r30, nullptr);
    EXPECT_EQ(r30->PriorityLensesRange, 4);
    // Wide and tele are carried over separately. Lens 30 has 5 and NULL, so its relation gets 5
    // and -1; the tele loss is not filled from the wide one, unlike the single loss of the oldest
    // layout, which goes to both.
    EXPECT_DOUBLE_EQ(r30->LuminosityLossW, 5);
    EXPECT_DOUBLE_EQ(r30->LuminosityLossT, -1);
    EXPECT_DOUBLE_EQ(db.FindRelation(1, 31)->LuminosityLossW, -1);
    EXPECT_DOUBLE_EQ(db.FindRelation(1, 32)->LuminosityLossT, -1);  // lens not in the catalogue
    const AccessoryFrameRow* f = db.FindAccessoryFrame(70);
    ASSERT_NE(f, nullptr);
    // The column is already IdFrameType, so the 2 is taken as it is.
    EXPECT_EQ(f->IdFrameType, 2);
    // As in the oldest layout, the single StackMax, here 5, is the maximum for the table and for
    // the ceiling.
    EXPECT_EQ(f->StackMaxTableMount, 5);
    EXPECT_EQ(f->StackMaxCeilingMount, 5);
}

TEST(DatabaseReader, LoadKeepsTheManifestBesideTheFile) {
    ScratchFolder folder;
    const auto file = folder / "projectors.db";
    CreateSmallCatalogue(file);
    {
        // The inner scope ends the life of this object before a manifest is written for the same
        // file.
        ProjectorDatabase db(file);
        ASSERT_TRUE(db.Load());
        EXPECT_EQ(db.Manifest().version, "");  // no manifest: defaults, still loaded
    }
    // The name and the folder matter: ProjectorDatabase is given no manifest path, so Load has to
    // find the manifest from the path of the database.
    ASSERT_TRUE(WriteDatabaseManifest(folder / "projectors.manifest", file, "2024.05"));
    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(db.Manifest().version, "2024.05");
    // A SHA-256 digest has 32 bytes, which makes 64 hex digits.
    EXPECT_EQ(db.Manifest().sha256.size(), 64u);
    EXPECT_FALSE(db.Manifest().encrypted);
    // A reset forgets everything but the path.
    db.Reset();
    EXPECT_FALSE(db.Loaded());
    EXPECT_TRUE(db.Projectors().empty());
    EXPECT_EQ(db.Manifest().version, "");
    // The path is what a later Load on the same object would need, so it has to survive the reset.
    EXPECT_EQ(db.Path(), file);
}

}  // namespace
}  // namespace common_ketra
