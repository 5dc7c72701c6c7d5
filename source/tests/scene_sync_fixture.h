// A document for the camera-mapping synchronisation: camera mapping on, projectors whose generated
// hierarchy is made by hand (a root with a "ProjectorCamera", or stack units with one camera each, every
// camera at the projector's origin looking along +Z with a 36 mm lens on a 36 mm aperture), each with its
// own slide material, and box-shaped polygon objects as receivers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "deferred_work_scope.h"
#include "halyx_build_paths.h"
#include "host/camera.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "preferences_scope.h"
#include "projector/illumination/map_cameras.h"
#include "projector/illumination/scene_hook.h"
#include "projector/illumination/scene_sync.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "registration.h"

namespace cinema::testing {

class SceneSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<DeferredWorkScope>();
        prefs_ = std::make_unique<PreferencesScope>(std::initializer_list<std::pair<Int32, Float>>{
            {kPrefCameraMapping, 1.0}, {kPrefOwnLightCount, 0.0}});
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterProjectorSceneHook());
        ResetDocuments();
        maxon::ClearCapturedOutput();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
    }
    void TearDown() override {
        maxon::ResetJobsAndTimers();
        ResetDocuments();
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
        maxon::ClearCapturedOutput();
        prefs_.reset();
        work_.reset();
    }

    static void SetBudget(Int32 units) {
        BaseContainer prefs = *GetWorldPluginData(kPreferencesId);
        prefs.SetFloat(kPrefOwnLightCount, units);
        SetWorldPluginData(kPreferencesId, prefs);
    }
    static void SetCameraMapping(bool on) {
        BaseContainer prefs = *GetWorldPluginData(kPreferencesId);
        prefs.SetFloat(kPrefCameraMapping, on ? 1.0 : 0.0);
        SetWorldPluginData(kPreferencesId, prefs);
    }

    static BaseObject* MakeCacheCamera(const char* name, Int32 unit, BaseObject* parent) {
        BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
        camera->SetName(String(name));
        camera->GetDataInstance()->SetFloat(kCameraFocus, 36.0);
        camera->GetDataInstance()->SetFloat(kCameraAperture, 36.0);
        if (unit > 0) camera->GetDataInstance()->SetInt32(kProjectorUnitIndex, unit);
        camera->InsertUnderLast(parent);
        return camera;
    }
    // The generated hierarchy of a projector of `units` stack units (1: no stack units).
    static void Generate(BaseObject* projector, Int32 units) {
        BaseObject* root = BaseObject::Alloc(kNullObjectType);
        root->SetName(String("Root"));
        MakeCacheCamera("ProjectorCamera", 0, root);
        for (Int32 u = 1; units > 1 && u <= units; ++u) {
            BaseObject* unit = BaseObject::Alloc(kNullObjectType);
            unit->SetName(String("Stack Unit"));
            unit->GetDataInstance()->SetInt32(kStackUnitRow, u);
            unit->InsertUnderLast(root);
            MakeCacheCamera("Unit camera", u, unit);
        }
        projector->SetCache(root);
    }
    BaseObject* AddProjector(const char* name, Int32 units = 1, const Vector& position = Vector()) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        op->SetName(String(name));
        op->SetRelPos(position);
        BaseObject* last = nullptr;
        for (BaseObject* o = document_->GetFirstObject(); o; o = o->GetNext()) last = o;
        document_->InsertObject(op, nullptr, last);
        Generate(op, units);
        BaseMaterial* slide = BaseMaterial::Alloc();
        slide->SetName(String(name));
        document_->InsertMaterial(slide);
        op->GetDataInstance()->SetLink(kProjectorSlideMaterial, slide);
        TrackProjectorInSceneHook(op);
        return op;
    }
    // A box of edge `size` centred at `centre`, at the end of the top level or under `parent`.
    BaseObject* AddBox(const char* name, const Vector& centre, Float size = 20.0,
                       BaseObject* parent = nullptr) {
        PolygonObject* box = BuildCubeCache(Vector(size, size, size));
        box->SetName(String(name));
        box->SetRelPos(centre);
        if (parent) {
            box->InsertUnderLast(parent);
        } else {
            BaseObject* last = nullptr;
            for (BaseObject* o = document_->GetFirstObject(); o; o = o->GetNext()) last = o;
            document_->InsertObject(box, nullptr, last);
        }
        return box;
    }
    static std::vector<BaseTag*> MarkedTags(const BaseObject* op) {
        std::vector<BaseTag*> tags;
        for (BaseTag* tag : op->GetTags()) {
            const BaseContainer* bc = tag->GetDataInstance();
            if (tag->GetType() == kTextureTagType && bc && bc->GetInt32(kMapItemMark) == 1)
                tags.push_back(tag);
        }
        return tags;
    }
    // The map cameras (camera children with the mark in their container) of a projector.
    static std::vector<BaseObject*> MapCameras(const BaseObject* projector) {
        std::vector<BaseObject*> out;
        for (BaseObject* c = projector->GetDown(); c; c = c->GetNext()) {
            if (c->GetType() == kCameraObjectType && c->GetDataInstance()->GetInt32(kMapItemMark) == 1)
                out.push_back(c);
        }
        return out;
    }
    // The camera a tag projects from.
    BaseObject* TagCamera(const BaseTag* tag) const {
        return dynamic_cast<BaseObject*>(tag->GetDataInstance()->GetLink(kTextureTagCamera, document_));
    }
    bool Sync() { return SyncProjectorScene(state_, document_); }
    // Passes until one reports nothing left to do (at most `limit`); the number of passes run.
    int Settle(int limit = 6) {
        for (int i = 1; i <= limit; ++i) {
            if (!Sync()) return i;
        }
        return limit + 1;
    }
    ProjectorSceneHook& Hook() {
        return *document_->FindSceneHook(kProjectorSceneHookId)->GetNodeData<ProjectorSceneHook>();
    }

    BaseDocument* document_ = nullptr;
    SceneSyncState state_;

private:
    std::unique_ptr<DeferredWorkScope> work_;
    std::unique_ptr<PreferencesScope> prefs_;
    Filename previous_path_;
};

}  // namespace cinema::testing
