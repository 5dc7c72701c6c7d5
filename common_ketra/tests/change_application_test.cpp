// Change-list changes applied to a catalogue: one case for every table and operation, each checked against
// the rows of every table, so that a change that lands in the wrong table cannot pass.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "db/database_writer.h"
#include "net/change_list.h"

namespace common_ketra {
namespace {

using nlohmann::json;

// Names are pasted into SQL by RowCounts, so they must be the database's own table names, not the
// snake_case names that a change carries. A table left out here is not counted, and a row_changes
// entry under a name that is not in this list is silently ignored, because the check walks this
// list and not the map.
constexpr const char* kTables[] = {
    "Brands",
    "Series",
    "ChassisColor",
    "LensMounting",
    "ChipTechnology",
    "LampType",
    "LensType",
    "AccessoryType",
    "FrameType",
    "PbrMaterial",
    "Model3D",
    "Projectors",
    "Lenses",
    "Relations",
    "Accessories",
    "RelationAccessories",
    "ProjectorAccessories",
    "AccessoryFrame",
    "RelationAccessoryConflict",
    "Model3DMaterial",
    "Texture",
};

// Runs one count query per table against the database file and turns the text answer into a
// number. It reads through the file path and not through the writer, so after a change it shows
// what was committed. The map has an entry for every name in kTables, which lets callers use at()
// and compare whole maps.
std::map<std::string, int> RowCounts(const std::filesystem::path& file) {
    std::map<std::string, int> counts;
    for (const char* table : kTables) {
        counts[table] =
            std::stoi(testing::QueryText(file, std::string("SELECT count(*) FROM ") + table + ";"));
    }
    return counts;
}

// One row of the test table. The op, table and row go into the CatalogueChange as they stand, so
// table is the change-list name ("brands"), while the keys of row_changes are database names
// ("Brands"). The setup member comes last and has a default, so cases that need no extra SQL can
// leave it out of the braces.
struct ChangeCase {
    const char* op;
    const char* table;
    json row;
    std::map<std::string, int> row_changes;  // table -> rows added (negative: removed); all others unchanged
    std::string query;                       // a value the change sets, and what it must read
    std::string value;
    std::string setup = "";  // SQL run on the catalogue first (a row without dependants)
};

// Fixture that gives every Apply call a database of its own, so cases in one loop cannot influence
// one another and their order does not matter. It leaves the path of the latest database in file_
// for the checks that follow.
class ChangeApplication : public ::testing::Test {
protected:
    // A fresh small catalogue with the case's set-up, the change applied through the writer in one
    // transaction; answers whether it applied.
    bool Apply(const ChangeCase& c, std::string& message, std::map<std::string, int>& before) {
        // The counter is raised before use, so the first call makes catalogue-1.db and the next
        // catalogue-2.db. Calls within one test share folder_, and without the number a later case
        // would meet the database of an earlier one.
        const auto file = folder_ / ("catalogue-" + std::to_string(++files_) + ".db");
        testing::CreateSmallCatalogue(file);
        // The set-up rows must exist before the census below. For the brands delete, brand 3 is
        // inserted here and counted in before, so its removal shows as -1; inserted after the
        // census, it would show as 0.
        if (!c.setup.empty()) testing::RunSql(file, c.setup);
        // Stored ahead of the steps that can fail, so the caller can query this database even when
        // Apply answers false.
        file_ = file;
        DatabaseWriter writer(file);
        // The migration may add rows of its own: the census starts after it.
        if (!writer.MigrateDatabaseSchema(&message)) return false;
        before = RowCounts(file);
        // The transaction opens after the census, which therefore sees the catalogue as it was
        // before the change and with nothing pending.
        if (!writer.BeginTransaction(&message)) return false;
        const bool applied = ApplyCatalogueChange(writer, CatalogueChange{c.op, c.table, c.row}, &message);
        if (!applied) {
            // A refused change ends its transaction here, before the writer goes out of scope. The
            // message from ApplyCatalogueChange is left for the caller to compare.
            writer.RollbackTransaction();
            return false;
        }
        // The test reads the result through the file, not through this writer, so the change has
        // to be committed first. Handing back the commit's own result means a failed commit counts
        // as a change that was not applied.
        return writer.CommitTransaction(&message);
    }

    testing::ScratchFolder folder_;
    // Path of the database made by the latest Apply call. It is overwritten by the next call, so
    // checks on a case must come before the next case runs.
    std::filesystem::path file_;
    int files_ = 0;
};

// Runs each case on a fresh catalogue and compares the row counts of all the tables in kTables
// before and after, then reads back one value. The counts catch a row that lands in a wrong table
// or takes other rows with it; the value catches a row in the right table with wrong contents.
TEST_F(ChangeApplication, EveryTableAndOperationChangesItsOwnRowsOnly) {
    // An upsert with a new key adds a row. The second brands case uses the existing key 1, so its
    // map is empty and only the label may change. Deletes that need a row without dependants
    // insert it through setup. Some queries join two columns to check both at once: label
    // "Cumulus" and brand 1 must read "Cumulus1". Row keys need not resemble column names:
    // id_projo fills IdProjector, and brand in a lens row fills IdBrand.
    const ChangeCase cases[] = {
        {"upsert",
         "brands",
         {{"id_brand", 3}, {"label", "Nova"}},
         {{"Brands", 1}},
         "SELECT Label FROM Brands WHERE IdBrand = 3;",
         "Nova"},
        {"upsert",
         "brands",
         {{"id_brand", 1}, {"label", "Zephyr II"}},
         {},
         "SELECT Label FROM Brands WHERE IdBrand = 1;",
         "Zephyr II"},
        {"delete",
         "brands",
         {{"id_brand", 3}},
         {{"Brands", -1}},
         "SELECT count(*) FROM Brands WHERE IdBrand = 3;",
         "0",
         "INSERT INTO Brands VALUES (3, 'Spare');"},
        {"upsert",
         "series",
         {{"id_serie", 2}, {"id_brand", 1}, {"label", "Cumulus"}},
         {{"Series", 1}},
         "SELECT Label || IdBrand FROM Series WHERE IdSerie = 2;",
         "Cumulus1"},
        {"upsert",
         "chassis_colors",
         {{"id_chassis_color", 3}, {"label", "Grey"}},
         {{"ChassisColor", 1}},
         "SELECT Label FROM ChassisColor WHERE IdChassisColor = 3;",
         "Grey"},
        {"upsert",
         "lens_mountings",
         {{"id_lens_mounting", 2}, {"label", "Fixed"}},
         {{"LensMounting", 1}},
         "SELECT Label FROM LensMounting WHERE IdLensMounting = 2;",
         "Fixed"},
        {"upsert",
         "chip_technologies",
         {{"id_chip_technology", 4}, {"label", "LCD"}},
         {{"ChipTechnology", 1}},
         "SELECT Label FROM ChipTechnology WHERE IdChipTechnology = 4;",
         "LCD"},
        {"upsert",
         "lamp_types",
         {{"id_lamp_type", 8}, {"label", "LED"}},
         {{"LampType", 1}},
         "SELECT Label FROM LampType WHERE IdLampType = 8;",
         "LED"},
        {"upsert",
         "lens_types",
         {{"id_lens_type", 2}, {"label", "Prime"}},
         {{"LensType", 1}},
         "SELECT Label FROM LensType WHERE IdLensType = 2;",
         "Prime"},
        {"upsert",
         "accessory_types",
         {{"id_accessory_type", 3}, {"label", "Mount"}},
         {{"AccessoryType", 1}},
         "SELECT Label FROM AccessoryType WHERE IdAccessoryType = 3;",
         "Mount"},
        {"upsert",
         "frame_types",
         {{"id_frame_type", 3}, {"label", "Tower"}},
         {{"FrameType", 1}},
         "SELECT Label FROM FrameType WHERE IdFrameType = 3;",
         "Tower"},
        {"upsert",
         "projectors",
         {{"id_projector", 4},
          {"id_brand", 1},
          {"label", "ZD-9"},
          {"ref", "ZD9"},
          {"matrix_h", 3840},
          {"matrix_v", 2160},
          {"width", 0.6},
          {"height", 0.25},
          {"depth", 0.5}},
         {{"Projectors", 1}},
         "SELECT Label || ' ' || MatrixH FROM Projectors WHERE IdProjector = 4;",
         "ZD-9 3840"},
        {"delete",
         "projectors",
         {{"id_projector", 3}},
         {{"Projectors", -1}},
         "SELECT count(*) FROM Projectors WHERE IdProjector = 3;",
         "0"},
        {"upsert",
         "lenses",
         {{"id_lens", 14}, {"ref", "L14"}, {"label", "Tele"}, {"brand", 2}},
         {{"Lenses", 1}},
         "SELECT Label || IdBrand FROM Lenses WHERE IdLens = 14;",
         "Tele2"},
        {"delete",
         "lenses",
         {{"id_lens", 14}},
         {{"Lenses", -1}},
         "SELECT count(*) FROM Lenses WHERE IdLens = 14;",
         "0",
         "INSERT INTO Lenses (IdLens, Ref, Label) VALUES (14, 'L14', 'Spare');"},
        {"upsert",
         "relations",
         {{"id_projo", 2}, {"id_lens", 12}, {"commercial_ratio_min", 1.5}, {"commercial_ratio_max", 2.5}},
         {{"Relations", 1}},
         "SELECT CommercialRatioMax FROM Relations WHERE IdProjector = 2 AND IdLens = 12;",
         "2.5"},
        {"delete",
         "relations",
         {{"id_projo", 2}, {"id_lens", 11}},
         {{"Relations", -1}},
         "SELECT count(*) FROM Relations WHERE IdProjector = 2 AND IdLens = 11;",
         "0"},
        {"upsert",
         "accessories",
         {{"id_accessory", 52}, {"label", "Mount C"}, {"id_accessory_type", 2}},
         {{"Accessories", 1}},
         "SELECT Label FROM Accessories WHERE IdAccessory = 52;",
         "Mount C"},
        {"delete",
         "accessories",
         {{"id_accessory", 52}},
         {{"Accessories", -1}},
         "SELECT count(*) FROM Accessories WHERE IdAccessory = 52;",
         "0",
         "INSERT INTO Accessories (IdAccessory, Label, IdAccessoryType) VALUES (52, 'Spare', 2);"},
        {"upsert",
         "relation_accessories",
         {{"id_projo", 1}, {"id_lens", 11}, {"id_accessory", 50}},
         {{"RelationAccessories", 1}},
         "SELECT count(*) FROM RelationAccessories WHERE IdProjector = 1 AND IdLens = 11 AND IdAccessory = "
         "50;",
         "1"},
        {"delete",
         "relation_accessories",
         {{"id_projo", 1}, {"id_lens", 10}, {"id_accessory", 51}},
         {{"RelationAccessories", -1}},
         "SELECT count(*) FROM RelationAccessories WHERE IdAccessory = 51;",
         "0"},
        {"upsert",
         "projector_accessories",
         {{"id_projo", 2}, {"id_accessory", 50}},
         {{"ProjectorAccessories", 1}},
         "SELECT count(*) FROM ProjectorAccessories WHERE IdProjector = 2 AND IdAccessory = 50;",
         "1"},
        {"delete",
         "projector_accessories",
         {{"id_projo", 1}, {"id_accessory", 50}},
         {{"ProjectorAccessories", -1}},
         "SELECT count(*) FROM ProjectorAccessories WHERE IdProjector = 1 AND IdAccessory = 50;",
         "0"},
        {"upsert",
         "accessory_frames",
         {{"id_accessory", 51},
          {"id_frame_type", 2},
          {"stack_max_table_mount", 3},
          {"stack_max_ceiling_mount", 2},
          {"stack_height", 0.5}},
         {{"AccessoryFrame", 1}},
         "SELECT IdFrameType || '/' || StackMaxTableMount FROM AccessoryFrame WHERE IdAccessory = 51;",
         "2/3"},
        {"delete",
         "accessory_frames",
         {{"id_accessory", 50}},
         {{"AccessoryFrame", -1}},
         "SELECT count(*) FROM AccessoryFrame WHERE IdAccessory = 50;",
         "0"},
        {"upsert",
         "conflicts",
         {{"id_projo", 1}, {"id_lens", 11}, {"id_accessory", 50}, {"conflict_type", 2}},
         {{"RelationAccessoryConflict", 1}},
         "SELECT ConflictType FROM RelationAccessoryConflict WHERE IdLens = 11 AND IdAccessory = 50;",
         "2"},
        {"delete",
         "conflicts",
         {{"id_projo", 1}, {"id_lens", 10}, {"id_accessory", 51}},
         {{"RelationAccessoryConflict", -1}},
         "SELECT count(*) FROM RelationAccessoryConflict;",
         "0"},
        {"upsert",
         "pbr_materials",
         {{"id_pbr_material", 10}, {"label", "Steel"}, {"roughness_value", 0.25}},
         {{"PbrMaterial", 1}},
         "SELECT Label || RoughnessValue FROM PbrMaterial WHERE IdPbrMaterial = 10;",
         "Steel0.25"},
        {"upsert",
         "model_material_slots",
         {{"model_name", "lens-b"}, {"slot_index", 0}, {"slot_name", "Body"}, {"id_pbr_material", 1}},
         {{"Model3DMaterial", 1}},
         "SELECT SlotName FROM Model3DMaterial WHERE Model3DName = 'lens-b';",
         "Body"},
        {"upsert",
         "models",
         {{"model_name", "lens-c"},
          {"file_format", "json"},
          {"document", json::parse(R"({"meshes": [{"vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}]})")}},
         {{"Model3D", 1}},
         "SELECT FileFormat FROM Model3D WHERE Model3DName = 'lens-c';",
         "json"},
    };
    for (const ChangeCase& c : cases) {
        // The cases share the assertions below, so the trace is what tells a failure of "delete
        // brands" from one of "upsert brands".
        SCOPED_TRACE(std::string(c.op) + " " + c.table);
        std::string message;
        std::map<std::string, int> before;
        // A fatal assertion, because before may still be empty when Apply fails, and at() on an
        // empty map would throw in the comparison below.
        ASSERT_TRUE(Apply(c, message, before)) << message;
        const std::map<std::string, int> after = RowCounts(file_);
        for (const char* table : kTables) {
            // A table without an entry must keep its row count, so a missing key is a result here
            // and not an error. The lookup uses find because the case is const and operator[]
            // would not compile on its map.
            const auto change = c.row_changes.find(table);
            // For the first case Brands must grow by 1 and the other 20 tables by 0. A delete
            // expects -1 in its own table, so a cascade into a counted table would fail here under
            // that table's name.
            EXPECT_EQ(after.at(table) - before.at(table), change == c.row_changes.end() ? 0 : change->second)
                << table;
        }
        // For the upsert on an existing brand the counts stay equal whether or not anything was
        // written, so this query is the only proof that the label became "Zephyr II".
        EXPECT_EQ(testing::QueryText(file_, c.query), c.value);
    }
}

// Checks that an unsupported pair of operation and table is refused with a message naming both,
// and that the catalogue keeps its row counts.
TEST_F(ChangeApplication, OperationsATableDoesNotTakeChangeNothing) {
    // The deletes name tables that take upserts only. "Brands" shows that table names are matched
    // by case, since "brands" is accepted; "textures" takes no upsert although a Texture table
    // exists; "rename" is an unknown operation on a known table.
    const std::pair<const char*, const char*> refused[] = {
        {"delete", "series"},          {"delete", "chassis_colors"},
        {"delete", "lens_mountings"},  {"delete", "chip_technologies"},
        {"delete", "lamp_types"},      {"delete", "lens_types"},
        {"delete", "accessory_types"}, {"delete", "frame_types"},
        {"delete", "pbr_materials"},   {"delete", "model_material_slots"},
        {"delete", "models"},          {"upsert", "Brands"},
        {"upsert", "textures"},        {"rename", "brands"},
    };
    for (const auto& [op, table] : refused) {
        SCOPED_TRACE(std::string(op) + " " + table);
        std::string message;
        std::map<std::string, int> before;
        // The same row is sent for every pair, even where id_brand means nothing to the table,
        // because the refusal depends on the operation and the table. The empty map, query and
        // value are unused here, and setup keeps its default.
        EXPECT_FALSE(Apply({op, table, json{{"id_brand", 1}}, {}, "", ""}, message, before));
        // Apply also answers false when the migration or the start of the transaction fails. The
        // exact text shows that the refusal came from applying the change.
        EXPECT_EQ(message, std::string("unsupported change: ") + op + " " + table);
        // Compares the whole maps, so one differing count in any listed table fails. If Apply had
        // stopped before its census, before would be empty and the comparison would fail too.
        EXPECT_EQ(RowCounts(file_), before);
    }
}

}  // namespace
}  // namespace common_ketra
