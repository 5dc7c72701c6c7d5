// The set-up the attribute-manager panel tests share: the three types and GUIs registered, the info-sheet
// test catalogue in the catalogue cache, an active document of plain "Custom Projector" objects that carry
// the panel values in their containers, and the host's input, focus, clipboard, timers and preferences
// restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/catalogue_builder.h"
#include "db/database_cache.h"
#include "halyx_build_paths.h"
#include "host/attribute_manager.h"
#include "host/clipboard.h"
#include "host/document.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/jobs.h"
#include "host/world.h"
#include "info_sheet_catalogue.h"
#include "preferences.h"
#include "projector/record/projector_functions.h"
#include "registration.h"
#include "scratch_folder.h"
#include "ui/gui/custom_guis.h"

namespace cinema::testing {

inline constexpr Int32 kInfoSheetParameter = 6100;
inline constexpr Int32 kCalcBlockParameter = 2015;
inline constexpr Int32 kTrScaleParameter = 2017;

// A calculation block of a 2.5 m wide image at 4 m: 1.3 mm pixels, 480 lux; 3 m, 1.5 mm and 600 lux asked.
inline CalcBlockData SampleCalcBlock(Int32 mode = 1) {
    CalcBlockData d;
    d.input_mode = mode;
    const Float values[kCalcBlockValueCount] = {250.0, 400.0, 1.3, 480.0, 300.0, 1.5, 600.0, 400.0, 140.6};
    for (int i = 0; i < kCalcBlockValueCount; ++i) d.values[i] = values[i];
    return d;
}

// An editable scale from 0.8 to 3.0 at 1.45 with four lens windows, the second active.
inline TrScaleData SampleTrScale() {
    TrScaleData d;
    d.throw_ratio = 1.45;
    d.axis_min = 0.8;
    d.axis_max = 3.0;
    d.editable = 1;
    d.band_count = 4;
    d.bands[0] = {0.85, 1.05, 0.93, 0.55, 0.35, 0};
    d.bands[1] = {1.2, 1.8, 0.45, 0.8, 0.45, 1};
    d.bands[2] = {1.8, 2.6, 0.4, 0.6, 0.95, 0};
    d.bands[3] = {2.75, 2.751, 0.9, 0.8, 0.3, 0};
    SetTrScaleLabel(d, "L10 Standard zoom");
    return d;
}

struct ProjectorValues {
    Int32 projector = 1;
    Int32 lens = 10;
    Int32 frame = 501;
    Float throw_ratio = 1.45;
    bool quad_pixel = false;
    CalcBlockData calc = SampleCalcBlock();
    TrScaleData scale = SampleTrScale();
};

class GadgetPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(RegisterGadgets());
        saved_candidates_ = Cache().Candidates();
        const auto file = folder_ / "projectors.db";
        std::string error;
        ASSERT_TRUE(common_ketra::BuildCatalogueFile(kInfoSheetCatalogueSource, file, &error)) << error;
        Cache().SetCandidates({file});
        if (const auto prefs = GetWorldPluginData(kPreferencesId)) saved_prefs_ = *prefs;
        NewDocument();
        ResetInputState();
        maxon::ResetJobsAndTimers();
        GeUserArea::SetKeyboardFocus(nullptr);
        ClearClipboard();
        ResetInterfaceColours();
    }
    void TearDown() override {
        manager_.reset();
        ResetDocuments();
        Cache().SetCandidates(saved_candidates_);
        if (saved_prefs_) {
            SetWorldPluginData(kPreferencesId, *saved_prefs_);
        } else {
            RemoveWorldPluginData(kPreferencesId);
        }
        ResetInputState();
        maxon::ResetJobsAndTimers();
        GeUserArea::SetKeyboardFocus(nullptr);
        ClearClipboard();
        PluginRegistry::Instance().Clear();
    }
    static common_ketra::ProjectorDatabaseCache& Cache() {
        return common_ketra::ProjectorDatabaseCache::Instance();
    }

    // Closes the documents and makes a new, empty active one.
    void NewDocument() {
        manager_.reset();
        ResetDocuments();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
    }

    // A plain projector object with the values, added last at the top of the document.
    BaseObject* AddProjector(const ProjectorValues& v, bool selected = true) {
        BaseObject* object = BaseObject::Alloc(kProjectorObjectId);
        BaseContainer& data = *object->GetDataInstance();
        data.SetInt32(1002, v.projector);
        data.SetInt32(1003, v.lens);
        data.SetFloat(2008, v.throw_ratio);
        data.SetBool(2019, v.quad_pixel);
        InfoSheetData sheet;
        sheet.projector_id = v.projector;
        sheet.lens_id = v.lens;
        sheet.frame_choice = v.frame;
        data.SetData(kInfoSheetParameter, GeData(kInfoSheetDataTypeId, sheet));
        data.SetData(kCalcBlockParameter, GeData(kCalcBlockDataTypeId, v.calc));
        data.SetData(kTrScaleParameter, GeData(kTrScaleDataTypeId, v.scale));
        BaseObject* last = document_->GetFirstObject();
        while (last && last->GetNext()) last = last->GetNext();
        document_->InsertObject(object, nullptr, last);
        if (selected) document_->SetActiveObject(object, 1);
        return object;
    }

    void SetLensLossShown(bool shown) {
        BaseContainer prefs = saved_prefs_.value_or(BaseContainer(kPreferencesId));
        prefs.SetFloat(1170, shown ? 1.0 : 0.0);
        ASSERT_TRUE(SetWorldPluginData(kPreferencesId, prefs));
    }

    // Opens the attribute manager on the selection; answers the panel showing the parameter.
    template <typename Gui>
    Gui* Show(Int32 parameter, Int32 width = 380) {
        manager_ = std::make_unique<AttributeManager>(width);
        manager_->Open(document_);
        return static_cast<Gui*>(manager_->FindGui(parameter));
    }

    // Lets the host clock run `ticks` periods of 60 ms, firing the timers of each.
    static void Tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            maxon::AdvanceClock(60);
            maxon::RunDueTimers();
            maxon::RunMainThreadJobs();
        }
    }

    // The texts of the area's last drawing.
    static std::vector<std::string> Texts(const GeUserArea& area) {
        std::vector<std::string> texts;
        for (const DrawnText& t : area.DrawnTexts()) texts.push_back(t.text.Utf8());
        return texts;
    }

    template <typename Record>
    static Record ValueOf(const BaseObject* object, Int32 parameter, Int32 type) {
        const GeData value = object->GetData().GetData(parameter);
        const Record* record = GetCustomRecord<Record>(value, type);
        return record ? *record : Record();
    }

    static std::filesystem::path OutputFolder() {
        const std::filesystem::path out = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "gadgets";
        std::filesystem::create_directories(out);
        return out;
    }

    common_ketra::testing::ScratchFolder folder_;
    std::vector<std::filesystem::path> saved_candidates_;
    std::optional<BaseContainer> saved_prefs_;
    BaseDocument* document_ = nullptr;
    std::unique_ptr<AttributeManager> manager_;
};

}  // namespace cinema::testing
