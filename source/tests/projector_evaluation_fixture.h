// A projector object in a document of the materials fixture, evaluated through the host's ExecutePasses:
// the generator objects its build makes registered, camera mapping off in the preferences (so that each
// build carries its own lights and gates), screen width 200 cm and throw ratio 1.5.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/document.h"
#include "host/execution.h"
#include "materials_fixture.h"
#include "preferences_scope.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "registration.h"

namespace cinema::testing {

inline void ExpectNearVector(const Vector& actual, const Vector& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ProjectorEvaluationTest : public MaterialsTest {
protected:
    void SetUp() override {
        MaterialsTest::SetUp();
        prefs_ =
            std::make_unique<PreferencesScope>(std::initializer_list<std::pair<Int32, Float>>{{1050, 0.0}});
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(RegisterOpenBoxObject());
        ASSERT_TRUE(RegisterFrameObject());
        op_ = BaseObject::Alloc(kProjectorObjectId);
        ASSERT_NE(op_, nullptr);
        op_->SetName(String("P1"));
        document_->InsertObject(op_, nullptr);
        bc().SetFloat(kProjectorScreenWidth, 200.0);
        bc().SetFloat(kProjectorThrowRatio, 1.5);
    }
    void TearDown() override {
        prefs_.reset();
        MaterialsTest::TearDown();
    }
    BaseContainer& bc() { return *op_->GetDataInstance(); }
    ProjectorGenerator& gen() { return *op_->GetNodeData<ProjectorGenerator>(); }
    // One evaluation of the document; the projector's cache after it.
    BaseObject* Evaluate(BUILDFLAGS flags = BUILDFLAGS::NONE) {
        EXPECT_TRUE(document_->ExecutePasses(nullptr, true, true, true, flags));
        return op_->GetCache();
    }

    BaseObject* op_ = nullptr;

private:
    std::unique_ptr<PreferencesScope> prefs_;
};

}  // namespace cinema::testing
