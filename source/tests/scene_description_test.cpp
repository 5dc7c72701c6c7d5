/*
 * Checks the JSON that SceneDescription answers for a saved scene file, and how it and
 * OcclusionScene fail. A test builds the fixture's document, saves it and passes the path, so the
 * functions work on a loaded copy, not on the test's own objects. Settle() comes before saving
 * where stored values are compared with the copy's. Several tests also note the number of open
 * documents before the call and check afterwards that neither it nor the active document changed,
 * whether the call succeeded or threw.
 */
#include "projector/illumination/scene_description.h"

#include <cmath>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "host/polygon_object.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "scene_files_fixture.h"

namespace cinema {
namespace {

using testing::SceneFilesTest;

class SceneDescriptionTest : public SceneFilesTest {};

TEST_F(SceneDescriptionTest, AFileWithoutProjectors) {
    AddQuad(0, 0, 0, 600, 600);
    const std::string path = Save();
    const Int32 open = GetDocumentCount();
    const nlohmann::json r = SceneDescription(path);
    // The whole object is compared, so an additional key would fail here as well as a wrong value.
    EXPECT_EQ(r, nlohmann::json({{"path", path},
                                 {"projectors", nlohmann::json::array()},
                                 {"lit_area", {{"area", 0.0}, {"approximate", false}}}}));
    ExpectDocumentsKept(open);
}

TEST_F(SceneDescriptionTest, ALitProjector) {
    BaseObject* projector = AddProjector(Vector(0, 0, 300));
    Settle();
    const std::string path = Save();
    const Int32 open = GetDocumentCount();
    const nlohmann::json r = SceneDescription(path);
    ExpectDocumentsKept(open);
    ASSERT_EQ(r["projectors"].size(), 1u);
    const nlohmann::json& p = r["projectors"][0];
    EXPECT_EQ(p["name"], "P");
    for (const char* key : {"handle", "draw", "cone", "probes", "meter"}) EXPECT_TRUE(p.contains(key)) << key;
    EXPECT_TRUE(p["handle"].contains("position"));
    EXPECT_TRUE(p["handle"].contains("direction"));
    // Read after Settle(), so these are evaluated values, which the description of the loaded copy
    // has to repeat.
    const BaseContainer& bc = *projector->GetDataInstance();
    EXPECT_DOUBLE_EQ(p["cone"]["tr"].get<double>(), bc.GetFloat(kProjectorThrowRatio));
    EXPECT_DOUBLE_EQ(p["cone"]["sw"].get<double>(), bc.GetFloat(kProjectorScreenWidth));
    EXPECT_DOUBLE_EQ(p["cone"]["aspect"].get<double>(), 1080.0 / 1920.0);

    // 4 x 7 x 5 probes, s outermost, w innermost.
    const double across[] = {-0.6, -0.45, -0.25, 0.0, 0.25, 0.45, 0.6};
    const double up[] = {-0.6, -0.4, 0.0, 0.4, 0.6};
    ASSERT_EQ(p["probes"].size(), 140u);
    // The index is s * 35 + u * 5 + w in positions. For i = 87, 87 / 5 = 17 and 17 % 7 = 3 give u
    // = 0.0, and 87 % 5 = 2 gives w = 0.0: the centre of the third s step.
    for (size_t i = 0; i < 140; ++i) {
        const nlohmann::json& probe = p["probes"][i];
        ASSERT_EQ(probe.size(), 4u);
        const double u = across[(i / 5) % 7];
        const double w = up[i % 5];
        // Probes up to 0.45 across and 0.4 up must be lit, those at 0.6 dark with all figures
        // zero. The two branches cover the whole grid, and comparing with 0.6 exactly works
        // because the values come from the same literals.
        if (std::fabs(u) <= 0.45 && std::fabs(w) <= 0.4) {
            EXPECT_TRUE(probe[0].get<bool>()) << i;
            EXPECT_GT(probe[1].get<double>(), 0.0) << i;
            // The tolerance is relative to the reading, so it is equally strict for bright and dim
            // probes.
            EXPECT_NEAR(probe[1].get<double>(), probe[3].get<double>(), 1e-9 * probe[1].get<double>()) << i;
        } else if (std::fabs(u) == 0.6 || std::fabs(w) == 0.6) {
            EXPECT_EQ(probe, nlohmann::json::array({false, 0.0, 0.0, 0.0})) << i;
        }
    }

    // Three meter points, each without and then with the occlusion test; with only projectors in the
    // document the two readings agree.
    ASSERT_EQ(p["meter"].size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const nlohmann::json& m = p["meter"][i];
        // Readings come in pairs for each point: even indices without the occlusion test, odd ones
        // with it.
        EXPECT_EQ(m["occlusion"].get<bool>(), i % 2 == 1) << i;
        EXPECT_GT(m["total"].get<double>(), 0.0) << i;
        ASSERT_EQ(m["rows"].size(), 1u) << i;
        EXPECT_EQ(m["rows"][0][0], "P");
        EXPECT_EQ(m["rows"][0].size(), 4u);
        if (i % 2 == 1) {
            EXPECT_EQ(m["total"], p["meter"][i - 1]["total"]) << i;
            EXPECT_EQ(m["rows"], p["meter"][i - 1]["rows"]) << i;
        }
    }
    // The screen centre's meter reading is the centre probe's illuminance: 2 * 7 * 5 + 3 * 5 + 2.
    EXPECT_NEAR(p["meter"][2]["total"].get<double>(), p["probes"][87][1].get<double>(), 1e-6);
    EXPECT_EQ(r["lit_area"]["area"].get<double>(), 0.0);  // no receiver
}

TEST_F(SceneDescriptionTest, LampOffAndStoredThrowRatio) {
    BaseObject* off = AddProjector(Vector(0, 0, 300), 5000.0, 200.0, 1.5, "Off");
    // Switched off before saving, so that the loaded copy has the lamp off too.
    SetProjectorRowFlag(off, kRowLamp, false);
    BaseObject* zero_ratio = AddProjector(Vector(400, 0, 300), 5000.0, 200.0, 0.0, "Zero");
    Settle();
    const nlohmann::json r = SceneDescription(Save());
    ASSERT_EQ(r["projectors"].size(), 2u);
    const nlohmann::json& p = r["projectors"][0];
    // A projector that is off keeps its handle and draw entries and a null cone, but gets neither
    // probes nor meter readings.
    EXPECT_EQ(p.size(), 4u);
    for (const char* key : {"name", "handle", "draw", "cone"}) EXPECT_TRUE(p.contains(key)) << key;
    EXPECT_TRUE(p["cone"].is_null());
    const nlohmann::json& zero = r["projectors"][1];
    // "tr" is the stored value (the evaluation's consistency step lifts a stored 0 into the range).
    EXPECT_EQ(zero["cone"]["tr"].get<double>(),
              zero_ratio->GetDataInstance()->GetFloat(kProjectorThrowRatio));
    // A stored ratio of 0 does not shorten the description; the full 4 * 7 * 5 grid is there.
    EXPECT_EQ(zero["probes"].size(), 140u);
}

TEST_F(SceneDescriptionTest, ANestedProjectorLightsButIsNotListed) {
    // The quad receives the light; without a receiver the lit area would be 0.
    AddQuad(0, 0, 0, 1000, 1000);
    AddProjector(Vector(0, 0, 300));
    const double alone = SceneDescription(Save("alone.json"))["lit_area"]["area"].get<double>();
    // The figure fits a picture 200 wide and 200 * 0.5625 = 112.5 high: 22500 in square scene
    // units, divided by 10000.
    EXPECT_NEAR(alone, 2.25, 1e-6);

    BaseObject* null = BaseObject::Alloc(kNullObjectType);
    Append(null);
    // Shifted sideways by 50, its picture overlaps the first and adds a strip of about 50 * 112.5
    // / 10000 = 0.56, well over the 0.1 asked for below.
    AddProjector(Vector(50, 0, 300), 5000.0, 200.0, 1.5, "Q", null);
    const nlohmann::json r = SceneDescription(Save("nested.json"));
    ASSERT_EQ(r["projectors"].size(), 1u);
    EXPECT_EQ(r["projectors"][0]["name"], "P");
    EXPECT_GT(r["lit_area"]["area"].get<double>(), alone + 0.1);
    // The nested projector has no entry of its own, yet it has a row in the listed projector's
    // meter reading, and the total is the sum of both rows.
    const nlohmann::json& centre = r["projectors"][0]["meter"][2];
    ASSERT_EQ(centre["rows"].size(), 2u);
    EXPECT_NEAR(centre["total"].get<double>(),
                centre["rows"][0][1].get<double>() + centre["rows"][1][1].get<double>(), 1e-6);
}

TEST_F(SceneDescriptionTest, FilesThatDoNotLoad) {
    const std::string missing = PathOf("missing.json");
    const std::string folder = folder_.Path().string();
    const std::string malformed = PathOf("malformed.json");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(malformed) << "{\"objects\": [";
    const std::string deep = PathOf("deep.json");
    // The brackets balance, but 100000 levels could exhaust the stack of a parser that recurses
    // for each one; this too must end in the ordinary load error.
    std::ofstream(deep) << std::string(100000, '[') << std::string(100000, ']');
    const Int32 open = GetDocumentCount();
    for (const std::string& path : {missing, folder, malformed, deep}) {
        for (auto* function : {&SceneDescription, &OcclusionScene}) {
            try {
                function(path);
                // Reached only when nothing was thrown; it records the failure and lets the
                // remaining files run.
                ADD_FAILURE() << path << " loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "cannot load " + path);
            }
            ExpectDocumentsKept(open);
        }
    }
}

TEST_F(SceneDescriptionTest, AnErrorAfterLoadingClosesTheDocument) {
    BaseObject* flat = AddProjector(Vector(0, 0, 300));
    // All three axes are zero, so the matrix cannot be inverted. The file itself still loads,
    // which puts the error in the middle of the description, with the loaded document open.
    flat->SetMl(Matrix(Vector(0, 0, 300), Vector(0.0), Vector(0.0), Vector(0.0)));
    const std::string path = Save();
    const Int32 open = GetDocumentCount();
    try {
        SceneDescription(path);
        ADD_FAILURE() << "a flat projector described";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Matrix4x4: singular matrix, cannot invert");
    }
    // The exception must not leave the loaded document behind.
    ExpectDocumentsKept(open);
}

TEST_F(SceneDescriptionTest, OffTheMainThreadTheDocumentsStayUntouched) {
    AddProjector(Vector(0, 0, 300));
    const std::string path = Save();
    const Int32 open = GetDocumentCount();
    std::string errors;
    // The path is a good scene file, so the errors can only come from the thread check. The worker
    // just collects the messages, and the comparison waits until it has been joined, so the string
    // needs no lock.
    std::thread worker([&] {
        for (auto* function : {&SceneDescription, &OcclusionScene}) {
            try {
                function(path);
            } catch (const std::runtime_error& e) {
                errors += e.what();
                errors += ";";
            }
        }
    });
    worker.join();
    EXPECT_EQ(
        errors,
        "scene files are opened on the main thread only;scene files are opened on the main thread only;");
    ExpectDocumentsKept(open);
}

}  // namespace
}  // namespace cinema
