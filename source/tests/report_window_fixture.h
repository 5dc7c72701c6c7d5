// A report window bound to plain host documents, its timer driven by the host clock, frames rendered by a
// stand-in that returns black pictures of the asked size; for the tests of the window and its export.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/dialogs.h"
#include "host/document.h"
#include "host/events.h"
#include "host/jobs.h"
#include "report/report_builder_dialog.h"

namespace cinema::testing {

class ReportWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        ClearShownDialogs();
        StatusClear();
        window_ = std::make_unique<ReportBuilderDialog>();
        UseStandInRenderer(*window_);
    }
    void TearDown() override {
        if (window_) window_->Close();
        window_.reset();
        ResetDocuments();
        maxon::ResetJobsAndTimers();
        ClearShownDialogs();
        StatusClear();
    }

    // Opens the window as the command does: its layout, its values and its 40 ms timer.
    bool OpenWindow() {
        return window_->Open(DLG_TYPE::ASYNC, 1070268, -1, -1, kReportWindowWidth, kReportWindowHeight);
    }

    static void UseStandInRenderer(ReportBuilderDialog& window) {
        window.renderCache.SetRendererForTesting(
            [](BaseDocument*, const RbFrameRequest& request, std::string& message) {
                BaseBitmap* bitmap = BaseBitmap::Alloc();
                bitmap->Init(request.width, request.height, 24);
                return bitmap;
            });
    }

    // A new open document of that name; active when asked.
    static BaseDocument* NewDocument(const std::string& name, bool active = true) {
        BaseDocument* document = BaseDocument::Alloc();
        document->SetDocumentName(Filename(name));
        if (active) {
            SetActiveDocument(document);
        } else {
            InsertBaseDocument(document);
        }
        return document;
    }

    // Moves the host clock on by `ms`, firing every timer on its due time.
    static void Run(Int64 ms) {
        const Int64 end = maxon::ClockMilliseconds() + ms;
        for (auto due = maxon::NextTimerDue(); due && *due <= end; due = maxon::NextTimerDue()) {
            maxon::AdvanceClock(*due - maxon::ClockMilliseconds());
            maxon::RunDueTimers();
            maxon::RunMainThreadJobs();
        }
        maxon::AdvanceClock(end - maxon::ClockMilliseconds());
    }

    // A report of one section holding the blocks of the kinds, ids from 1.
    static RbReport ReportOf(const std::vector<Int32>& kinds) {
        RbReport report;
        RbSection& section = report.sections.emplace_back();
        section.id = report.next_id++;
        section.title = "Overview";
        for (Int32 kind : kinds) section.blocks.push_back(RbNewBlock(report, kind));
        return report;
    }

    std::unique_ptr<ReportBuilderDialog> window_;
};

// Whether the page's text items spell `text` in one item.
inline bool PagesShow(const RbPageList& pages, const std::string& text) {
    for (const RbPageItems& page : pages) {
        for (const RbPageItem& item : page) {
            if (item.kind == kRbItemText && item.text == text) return true;
        }
    }
    return false;
}

}  // namespace cinema::testing
