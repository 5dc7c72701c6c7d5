// A catalogue of 1 000 projectors (or another count) of 10 brands ("Model N", 3000 + 30 N lm), 200 lenses
// "Zoom lens N", 8 relations per projector (throw ratios 0.8 + 0.3 k to 1.2 + 0.4 k) and 2 accessories per
// projector, written once per process and count into a temporary folder with the project's writer and removed
// at exit.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "db/database_writer.h"
#include "db/projector_database.h"

namespace halyx_bench {

// A prefix and a number (built in two steps, which keeps GCC 12's -Wrestrict false alarm away).
inline std::string Numbered(const char* prefix, int number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

struct LargeCatalogue {
    std::filesystem::path folder;
    std::filesystem::path file;

    explicit LargeCatalogue(int models) {
        using namespace common_ketra;
        folder = std::filesystem::temp_directory_path() /
                 ("halyx-db-bench-" + std::to_string(::getpid()) + "-" + std::to_string(models));
        std::filesystem::create_directories(folder);
        file = folder / "projectors.db";
        DatabaseWriter w(file);
        w.MigrateDatabaseSchema();
        w.CreateCatalogueTables();
        w.BeginTransaction();
        for (int b = 1; b <= 10; ++b) w.UpsertBrand(b, Numbered("Brand ", b));
        for (int l = 1; l <= 200; ++l) {
            LensRecord lens;
            lens.Ref = Numbered("L", l);
            lens.Label = Numbered("Zoom lens ", l);
            lens.Model3DName = Numbered("lens-", l % 7);
            lens.IdBrand = 1 + l % 10;
            w.UpsertLens(l, lens);
        }
        for (int p = 1; p <= models; ++p) {
            ProjectorRecord projector;
            projector.IdBrand = 1 + p % 10;
            projector.Label = Numbered("Model ", p);
            projector.Ref = Numbered("M", 100000 + p);
            projector.MatrixH = 1920;
            projector.MatrixV = 1200;
            projector.LumensNormalISO = 3000 + 30 * p;
            projector.Model3DName = Numbered("body-", p % 11);
            projector.IdChipTechnology = "1";
            w.UpsertProjector(p, projector);
            for (int k = 0; k < 8; ++k) {
                RelationRecord r;
                r.IdProjector = p;
                r.IdLens = 1 + (p * 7 + k * 23) % 200;
                r.CommercialRatioMin = 0.8 + 0.3 * k;
                r.CommercialRatioMax = 1.2 + 0.4 * k;
                r.FormulaRatioLWSW = "1,2+0,05/SW";
                r.FormulaRatioLTSW = "2+0,05/SW";
                r.ImageCirclePolygon = R"([{"x":-1,"y":-1},{"x":1,"y":-1},{"x":1,"y":1},{"x":-1,"y":1}])";
                r.IsDefault = k == 0;
                r.PriorityLensesRange = k;
                w.UpsertRelation(r);
            }
        }
        for (int a = 1; a <= 50; ++a) {
            AccessoryRecord accessory;
            accessory.Label = Numbered("Accessory ", a);
            w.UpsertAccessory(a, accessory);
        }
        for (int p = 1; p <= models; ++p) {
            w.UpsertProjectorAccessory({p, 1 + p % 50});
            w.UpsertProjectorAccessory({p, 1 + (p + 25) % 50});
        }
        w.CommitTransaction();
        w.LeaveWriteAheadLog();
    }
    ~LargeCatalogue() { std::filesystem::remove_all(folder); }
    LargeCatalogue(const LargeCatalogue&) = delete;
    LargeCatalogue& operator=(const LargeCatalogue&) = delete;
};

// The one catalogue of the process with that many models.
inline const LargeCatalogue& Catalogue(int models = 1000) {
    static std::map<int, std::unique_ptr<LargeCatalogue>> catalogues;
    std::unique_ptr<LargeCatalogue>& catalogue = catalogues[models];
    if (!catalogue) catalogue = std::make_unique<LargeCatalogue>(models);
    return *catalogue;
}

// That catalogue loaded, once per process and count.
inline std::shared_ptr<const common_ketra::ProjectorDatabase> LoadedCatalogue(int models = 1000) {
    static std::map<int, std::shared_ptr<const common_ketra::ProjectorDatabase>> databases;
    std::shared_ptr<const common_ketra::ProjectorDatabase>& database = databases[models];
    if (!database) {
        auto loaded = std::make_shared<common_ketra::ProjectorDatabase>(Catalogue(models).file);
        loaded->Load();
        database = std::move(loaded);
    }
    return database;
}

}  // namespace halyx_bench
