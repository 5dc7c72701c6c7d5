// A catalogue made from a few SQL rows and loaded into a ProjectorDatabase, for the engine functions that
// read the catalogue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue_fixture.h"
#include "db/projector_database.h"

namespace common_ketra::testing {

class EngineCatalogue {
public:
    explicit EngineCatalogue(const std::string& rows_sql) {
        const std::filesystem::path file = folder_ / "projectors.db";
        CreateCurrentLayout(file);
        RunSql(file, rows_sql);
        database_ = std::make_unique<ProjectorDatabase>(file);
        loaded_ = database_->Load();
    }

    bool loaded() const { return loaded_; }
    const ProjectorDatabase& db() const { return *database_; }

private:
    ScratchFolder folder_;
    std::unique_ptr<ProjectorDatabase> database_;
    bool loaded_ = false;
};

}  // namespace common_ketra::testing
