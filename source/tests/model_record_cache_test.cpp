#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "db/database_cache.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

// The cached record of a generator on its own (no object needed), against the test catalogue.
class ModelRecordCacheTest : public testing::ProjectorCatalogueTest {
protected:
    void SetUp() override {
        ProjectorCatalogueTest::SetUp();
        scope_ = std::make_unique<testing::CatalogueCacheScope>(catalogue_->file());
        bc_ = CatalogueProjector(1, 10);
    }
    void TearDown() override { scope_.reset(); }

    const ResolvedProjector* Get() { return generator_.GetCachedModelRecord(&bc_); }
    // Marks the cached record so that a refill shows.
    void Mark() { generator_.model_record.lumens = -123.0; }
    bool Refilled() const { return generator_.model_record.lumens != -123.0; }

    std::unique_ptr<testing::CatalogueCacheScope> scope_;
    ProjectorGenerator generator_;
    BaseContainer bc_;
};

TEST_F(ModelRecordCacheTest, FillsOnceUntilItsKeyChanges) {
    const ResolvedProjector* first = Get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->from_database);
    EXPECT_EQ(first->id_lens, 10);
    EXPECT_TRUE(generator_.model_record_valid);
    EXPECT_EQ(generator_.model_record_stale, 0);
    EXPECT_EQ(generator_.model_record_file, catalogue_->file());
    Mark();
    EXPECT_EQ(Get(), first);
    EXPECT_FALSE(Refilled());

    // Outside the key: no refill.
    for (Int32 id : {kProjectorScreenWidth, kProjectorThrowRatio, kCustomBodyWidth}) {
        bc_.SetFloat(id, 333.0);
        Get();
        EXPECT_FALSE(Refilled()) << id;
    }
    // Each part of the key refills.
    struct Change {
        const char* what;
        std::function<void(BaseContainer&)> apply;
    };
    const Change changes[] = {
        {"lens", [](BaseContainer& bc) { bc.SetInt32(kProjectorLens, 12); }},
        {"model", [](BaseContainer& bc) { bc.SetInt32(kProjectorModel, 5); }},
        {"colour", [](BaseContainer& bc) { bc.SetVector(kProjectorCasingColour, Vector(0.5, 0.5, 0.5)); }},
        {"frame", [](BaseContainer& bc) { bc.SetInt32(kFrameChoice, 1050); }},
        {"older frame flag",
         [](BaseContainer& bc) {
             bc.SetInt32(kFrameChoice, 0);
             bc.SetBool(kLegacyCustomFrame, true);
         }},
        {"hand accessory", [](BaseContainer& bc) { bc.SetInt32(kHandAccessory, 1055); }},
        {"invalidated", [this](BaseContainer&) { generator_.InvalidateModelRecord(); }},
        {"stale", [this](BaseContainer&) { generator_.model_record_stale = 1; }},
    };
    for (const Change& c : changes) {
        Mark();
        c.apply(bc_);
        Get();
        EXPECT_TRUE(Refilled()) << c.what;
        Mark();
        Get();
        EXPECT_FALSE(Refilled()) << c.what << " (second call)";
    }
    // A NaN colour never equals itself: every call refills.
    bc_.SetVector(kProjectorCasingColour, Vector(std::numeric_limits<Float>::quiet_NaN(), 1, 1));
    Get();
    Mark();
    Get();
    EXPECT_TRUE(Refilled());
}

TEST_F(ModelRecordCacheTest, ANewCatalogueFileTimeRefillsTheRecord) {
    ASSERT_NE(Get(), nullptr);
    const Int64 time = generator_.model_record_file_time;
    Mark();
    std::filesystem::last_write_time(
        catalogue_->file(), std::filesystem::last_write_time(catalogue_->file()) + std::chrono::seconds(5));
    ASSERT_NE(Get(), nullptr);
    EXPECT_TRUE(Refilled());
    EXPECT_NE(generator_.model_record_file_time, time);
}

// Within evaluation passes the record holds on the pass's one catalogue check; a catalogue file that
// changed between passes refills it in the next one, also when another projector's record made that check.
TEST_F(ModelRecordCacheTest, InPassesTheRecordFollowsThePassCheck) {
    common_ketra::ProjectorDatabaseCache& cache = common_ketra::ProjectorDatabaseCache::Instance();
    ProjectorGenerator other;
    cache.BeginPass();
    ASSERT_NE(Get(), nullptr);
    ASSERT_NE(other.GetCachedModelRecord(&bc_), nullptr);
    Mark();
    EXPECT_NE(Get(), nullptr);
    EXPECT_FALSE(Refilled());
    cache.EndPass();

    std::filesystem::last_write_time(
        catalogue_->file(), std::filesystem::last_write_time(catalogue_->file()) + std::chrono::seconds(5));
    cache.BeginPass();
    ASSERT_NE(other.GetCachedModelRecord(&bc_), nullptr);  // the pass's check: the catalogue is reloaded
    ASSERT_NE(Get(), nullptr);
    EXPECT_TRUE(Refilled());
    Mark();
    Get();
    EXPECT_FALSE(Refilled());
    // A key change still refills within the pass.
    Mark();
    bc_.SetInt32(kProjectorLens, 12);
    Get();
    EXPECT_TRUE(Refilled());
    cache.EndPass();
}

TEST_F(ModelRecordCacheTest, TheShiftZoneOfTheImageCircle) {
    const ResolvedProjector* r = Get();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(generator_.shift_zone_points.size(), 4u);
    EXPECT_EQ(generator_.shift_zone_points, r->image_circle_points);
    EXPECT_EQ(generator_.shift_zone_edges,
              (std::vector<std::pair<Int32, Int32>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(generator_.shift_zone_width, 1.0);
    EXPECT_EQ(generator_.shift_zone_aspect, r->aspect);
    // Two points are no zone.
    bc_.SetInt32(kProjectorLens, 12);
    ASSERT_NE(Get(), nullptr);
    EXPECT_TRUE(generator_.shift_zone_points.empty());
    EXPECT_TRUE(generator_.shift_zone_edges.empty());
    EXPECT_EQ(generator_.shift_zone_width, 0.0);
}

TEST_F(ModelRecordCacheTest, ModelZeroCachesTheDefaultsAndStartsNoPrefetch) {
    bc_.SetInt32(kProjectorModel, 0);
    const ResolvedProjector* r = Get();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->from_database);
    EXPECT_EQ(r->matrix_h, 1920);
    EXPECT_EQ(r->matrix_v, 1080);
    EXPECT_EQ(r->lumens, 5000.0);
    EXPECT_TRUE(generator_.model_record_valid);
    // An unknown model is not prefetched either (the id is still new to the cache), a known one is.
    bc_.SetInt32(kProjectorModel, 99);
    Get();
    EXPECT_TRUE(common_ketra::ProjectorDatabaseCache::Instance().MarkPrefetched(99));
    bc_.SetInt32(kProjectorModel, 4);
    Get();
    EXPECT_FALSE(common_ketra::ProjectorDatabaseCache::Instance().MarkPrefetched(4));
}

TEST_F(ModelRecordCacheTest, NoRecordForACustomProjectorOrWithoutContainerOrCatalogue) {
    ASSERT_NE(Get(), nullptr);
    EXPECT_EQ(generator_.GetCachedModelRecord(nullptr), nullptr);
    EXPECT_FALSE(generator_.model_record_valid);
    ASSERT_NE(Get(), nullptr);
    {
        testing::CatalogueCacheScope missing(catalogue_->file().parent_path() / "missing.db");
        EXPECT_EQ(Get(), nullptr);
        EXPECT_FALSE(generator_.model_record_valid);
    }

    // A custom projector has its own shift zone, rebuilt only when its travel or matrix change.
    BaseContainer custom;
    custom.SetInt32(kProjectorKind, kCustomProjector);
    custom.SetInt32(kCustomMatrixWidth, 1920);
    custom.SetInt32(kCustomMatrixHeight, 1080);
    for (Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight})
        custom.SetFloat(id, 0.5);
    EXPECT_EQ(generator_.GetCachedModelRecord(&custom), nullptr);
    EXPECT_FALSE(generator_.model_record_valid);
    ASSERT_EQ(generator_.shift_zone_points.size(), 8u);
    EXPECT_EQ(generator_.shift_zone_edges.size(), 8u);
    EXPECT_EQ(generator_.shift_zone_width, 1.0);
    EXPECT_EQ(generator_.shift_zone_aspect, 0.5625);
    generator_.shift_zone_edges[0] = {9, 9};  // shows whether the zone is rebuilt
    custom.SetFloat(kProjectorScreenWidth, 800.0);
    generator_.GetCachedModelRecord(&custom);
    EXPECT_EQ(generator_.shift_zone_edges[0], (std::pair<Int32, Int32>{9, 9}));
    custom.SetFloat(kCustomShiftUp, 0.75);
    generator_.GetCachedModelRecord(&custom);
    EXPECT_EQ(generator_.shift_zone_edges[0], (std::pair<Int32, Int32>{0, 1}));
    generator_.shift_zone_edges[0] = {9, 9};
    custom.SetInt32(kCustomMatrixHeight, 1200);
    generator_.GetCachedModelRecord(&custom);
    EXPECT_EQ(generator_.shift_zone_edges[0], (std::pair<Int32, Int32>{0, 1}));
    EXPECT_EQ(generator_.shift_zone_aspect, 1200.0 / 1920.0);
    // Back to a catalogue projector: its record is filled again.
    Mark();
    ASSERT_NE(Get(), nullptr);
    EXPECT_TRUE(Refilled());
}

}  // namespace
}  // namespace cinema
