// Projector objects (registered with their data types) for the optics tests, against the test catalogue or
// the sample catalogue the build installs, with default preferences.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/database_cache.h"
#include "preferences_scope.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "projector_test_catalogue.h"
#include "resources/gui_data_types.h"

namespace cinema::testing {

// Shares one loaded test catalogue across the suite and gives each test its own cache scope,
// default preferences and objects. Teardown runs in reverse: objects first, then preferences and
// cache, and the base fixture last, so objects are never freed after the settings they were
// evaluated with.
class OpticsObjectTest : public ProjectorObjectTest {
protected:
    static void SetUpTestSuite() { catalogue_ = new ProjectorTestCatalogue(); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded());
        UseCatalogue(catalogue_->file());
        prefs_ = std::make_unique<PreferencesScope>();
    }
    void TearDown() override {
        for (BaseObject*& op : objects_) BaseObject::Free(op);
        objects_.clear();
        prefs_.reset();
        cache_.reset();
        ProjectorObjectTest::TearDown();
    }

    void UseCatalogue(const std::filesystem::path& file) {
        // The old scope must end before the new one starts. Assigning directly would construct the
        // new scope first and destroy the old one afterwards.
        cache_.reset();
        cache_ = std::make_unique<CatalogueCacheScope>(file);
    }
    void UseSampleCatalogue() { UseCatalogue(common_ketra::DefaultDatabasePath()); }

    // A new projector (a custom one, as made), freed with the test.
    BaseObject* Make() {
        // The list owns the object, so a test must not free it. The pointer stays valid as the
        // list grows.
        objects_.push_back(NewProjector());
        return objects_.back();
    }
    // A catalogue projector of the model and lens.
    BaseObject* MakeCatalogue(Int32 model, Int32 lens) {
        // Only the ids are set; the record is looked up when the optics are updated.
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, model);
        bc.SetInt32(kProjectorLens, lens);
        return op;
    }
    // Refers to the object's own container, so writes through it are input for the next update.
    static BaseContainer& Data(BaseObject* op) { return *op->GetDataInstance(); }
    static std::string Text(BaseObject* op, Int32 id) { return Data(op).GetString(id).Utf8(); }
    template <typename Record>
    static const Record& Datum(BaseObject* op, Int32 id, Int32 type) {
        const auto* record = GetCustomRecord<Record>(Data(op).GetData(id), type);
        // Returned when the entry is absent or of another type: the test is marked as failed but
        // runs on without reading through null.
        static const Record none{};
        EXPECT_NE(record, nullptr) << id;
        return record ? *record : none;
    }
    static const TrScaleData& Scale(BaseObject* op) {
        return Datum<TrScaleData>(op, kProjectorTrScale, kTrScaleDataTypeId);
    }
    static const CalcBlockData& Block(BaseObject* op) {
        return Datum<CalcBlockData>(op, kProjectorCalcBlock, kCalcBlockDataTypeId);
    }
    static const InfoSheetData& Sheet(BaseObject* op) {
        return Datum<InfoSheetData>(op, kProjectorInfoSheet, kInfoSheetDataTypeId);
    }

    // Created and deleted once per suite, so tests must treat it as read-only.
    static inline ProjectorTestCatalogue* catalogue_ = nullptr;

private:
    std::unique_ptr<CatalogueCacheScope> cache_;
    std::unique_ptr<PreferencesScope> prefs_;
    std::vector<BaseObject*> objects_;
};

}  // namespace cinema::testing
