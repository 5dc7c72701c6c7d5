/*
 * Checks which colour a projector gives its beam and its screen, and when it counts as a light
 * source. The fixture gives the one projector a casing colour and a flat colour that differ from
 * each other and from white, so each result shows where it came from. The lighting tests fill a
 * cone description with impossible values first, to tell a written field from one left alone.
 */
#include "projector/object/emission.h"

#include <gtest/gtest.h>

#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

const Vector kWhite(1.0, 1.0, 1.0);
const Vector kBody(0.2, 0.4, 0.6);
const Vector kFlat(0.1, 0.9, 0.3);

class EmissionTest : public testing::OneProjectorTest {
protected:
    void SetUp() override {
        OneProjectorTest::SetUp();
        bc_->SetVector(kProjectorCasingColour, kBody);
        bc_->SetVector(kRowFlatColour, kFlat);
    }
};

TEST_F(EmissionTest, ANullObjectIsWhiteAndDark) {
    EXPECT_EQ(BeamColourOfProjector(nullptr), kWhite);
    EXPECT_EQ(ScreenColourOfProjector(nullptr), kWhite);
    common_ketra::ConeDescription cone;
    EXPECT_FALSE(ProjectorSourceLights(nullptr, cone));
}

// The screen colour depends on the slide switch alone: casing colour when on, flat colour when
// off. The beam is white when the slide is hidden; otherwise it is flat with the switch off,
// casing colour for the test card, and white for an image, which brings its own colours.
TEST_F(EmissionTest, ColoursOfTheSlideSources) {
    struct Case {
        const char* name;
        bool slide_switch;
        bool image;
        bool show_slide;
        Vector beam;
        Vector screen;
    };
    const Case cases[] = {
        {"test card", true, false, true, kBody, kBody},
        {"slide image", true, true, true, kWhite, kBody},
        {"flat colour", false, false, true, kFlat, kFlat},
        {"flat colour, image set", false, true, true, kFlat, kFlat},
        {"flat colour, slide hidden", false, false, false, kWhite, kFlat},
        {"test card, slide hidden", true, false, false, kWhite, kBody},
    };
    for (const Case& c : cases) {
        // All three settings are written in every round, so no case inherits anything from the one
        // before.
        bc_->SetBool(kRowSlide, c.slide_switch);
        bc_->SetFilename(kProjectorSlideImage, c.image ? Filename("slides/venue.png") : Filename());
        bc_->SetBool(kShowSlide, c.show_slide);
        EXPECT_EQ(BeamColourOfProjector(op_), c.beam) << c.name;
        EXPECT_EQ(ScreenColourOfProjector(op_), c.screen) << c.name;
    }
}

TEST_F(EmissionTest, WithoutAContainerTheDefaultsStand) {
    op_->RemoveDataInstance();
    EXPECT_EQ(BeamColourOfProjector(op_), kWhite);
    EXPECT_EQ(ScreenColourOfProjector(op_), kWhite);
}

TEST_F(EmissionTest, AnEnabledLitProjectorLights) {
    common_ketra::ConeDescription cone;
    // A negative value cannot be a real light output, so 5000 afterwards must have been written by
    // the call.
    cone.lumens = -1.0;
    EXPECT_TRUE(ProjectorSourceLights(op_, cone));
    EXPECT_EQ(cone.lumens, 5000.0);  // a new projector's custom lumens
}

TEST_F(EmissionTest, WhatKeepsAProjectorDark) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(BaseObject*);
    };
    const Case cases[] = {
        {"disabled", [](BaseObject* op) { op->SetDeformMode(false); }},
        {"inactive", [](BaseObject* op) { op->GetDataInstance()->SetBool(kRowActive, false); }},
        {"lamp off", [](BaseObject* op) { op->GetDataInstance()->SetBool(kRowLamp, false); }},
        {"muted by solo", [](BaseObject* op) { op->GetDataInstance()->SetBool(kRowMuted, true); }},
        {"catalogue lens not mounted",
         [](BaseObject* op) {
             op->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
             op->GetDataInstance()->SetString(kProjectorLensCover, "0");
         }},
    };
    for (const Case& c : cases) {
        // A fresh projector for each case, so that a single cause is at work and not the sum of
        // the earlier ones.
        BaseObject* op = NewProjector();
        c.apply(op);
        common_ketra::ConeDescription cone;
        cone.lumens = -1.0;
        cone.screen_width = -1.0;
        EXPECT_FALSE(ProjectorSourceLights(op, cone)) << c.name;
        // A refusal must leave the cone as it was, so a caller cannot count on its fields after
        // false.
        EXPECT_EQ(cone.lumens, -1.0) << c.name;
        EXPECT_EQ(cone.screen_width, -1.0) << c.name;
        BaseObject::Free(op);
    }
    // A real object of another type, unlike the null pointer tested above, is refused as well.
    BaseObject null_object(kNullObjectType);
    common_ketra::ConeDescription cone;
    EXPECT_FALSE(ProjectorSourceLights(&null_object, cone));
}

}  // namespace
}  // namespace cinema
