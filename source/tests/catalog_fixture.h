// Adding projectors on the sample catalogue: the "Custom Projector" object registered, the process-wide
// catalogue cache pointed at the shipped sample catalogue, an empty active document, main-thread jobs, dialog
// scripts and update events from a clean start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/dialog_script.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/tree_view.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "projector_test_catalogue.h"

namespace cinema::testing {

// "Aldrion Orvel 8" (model 4) with its default lens "Standard zoom 1.2-2.0" (104, commercial minimum 1.2).
inline constexpr Int32 kOrvel8 = 4;
inline constexpr Int32 kStandardZoom = 104;
inline constexpr const char* kOrvel8Name = "Aldrion Orvel 8 \xE2\x80\x93 Standard zoom 1.2-2.0";

inline std::filesystem::path SampleCatalogueFile() {
    return std::filesystem::path(HALYX_TEST_PLUGIN_ROOT) / "modules/common_ketra/data/db/projectors.db.enc";
}

class SampleCatalogueTest : public ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(SampleCatalogueFile()));
        UseCatalogue(SampleCatalogueFile());
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        ResetDialogScripts();
        FailNextTreeViewCreations(0);
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
    }
    void TearDown() override {
        ResetDialogScripts();
        maxon::ResetJobsAndTimers();
        ResetDocuments();
        scope_.reset();
        ProjectorObjectTest::TearDown();
    }
    void UseCatalogue(const std::filesystem::path& file) {
        scope_.reset();
        scope_ = std::make_unique<CatalogueCacheScope>(file);
    }

    // The document's top-level objects, first to last.
    std::vector<BaseObject*> TopObjects() const {
        std::vector<BaseObject*> objects;
        for (BaseObject* op = document_->GetFirstObject(); op; op = op->GetNext()) objects.push_back(op);
        return objects;
    }
    std::vector<BaseObject*> Selected() const {
        std::vector<BaseObject*> objects;
        document_->GetActiveObjects(objects);
        return objects;
    }
    static std::string ShownName(const BaseObject* op) {
        return op->GetData().GetString(kProjectorShownName).Utf8();
    }
    // The projector added for "Aldrion Orvel 8" with its standard zoom: its name and values, the only
    // selected object.
    void ExpectOrvel8Added(const BaseObject* op) const {
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetType(), kProjectorObjectId);
        EXPECT_EQ(op->GetName().Utf8(), kOrvel8Name);
        const BaseContainer& data = op->GetData();
        EXPECT_EQ(data.GetInt32(kProjectorKind), 0);
        EXPECT_EQ(data.GetInt32(kProjectorPlacementMode), 1);
        EXPECT_EQ(data.GetInt32(kProjectorBrand), 1);
        EXPECT_EQ(data.GetInt32(kProjectorModel), kOrvel8);
        EXPECT_EQ(data.GetInt32(kProjectorLens), kStandardZoom);
        // Written as 1.2; the evaluation then holds it on the lens's formula at the object's screen width.
        EXPECT_GE(data.GetFloat(kProjectorThrowRatio), 1.2);
        EXPECT_LT(data.GetFloat(kProjectorThrowRatio), 1.25);
        EXPECT_EQ(data.GetInt32(kCustomSections), 2147483647);
        EXPECT_EQ(ShownName(op), kOrvel8Name);
        EXPECT_EQ(Selected(), (std::vector<BaseObject*>{const_cast<BaseObject*>(op)}));
    }

    BaseDocument* document_ = nullptr;

private:
    std::unique_ptr<CatalogueCacheScope> scope_;
};

}  // namespace cinema::testing
