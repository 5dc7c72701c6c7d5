#include "venue/venue_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database_access.h"
#include "host/document.h"
#include "host/module.h"
#include "host/output.h"
#include "illumination_fixture.h"
#include "optics_test_fixture.h"
#include "projector/illumination/occlusion_cache.h"

namespace cinema::testing {
namespace {

class VenueSummaryTest : public OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        UseSampleCatalogue();
    }
    // A catalogue projector of the sample catalogue placed by its throw distance and ratio.
    BaseObject* MakeRig(const char* name, Int32 model, Int32 lens, Float distance, Float ratio) {
        BaseObject* op = MakeCatalogue(model, lens);
        op->SetName(String(name));
        Data(op).SetInt32(kProjectorCalcMode, 2);
        Data(op).SetFloat(kProjectorThrowDistance, distance);
        Data(op).SetFloat(kProjectorThrowRatio, ratio);
        return op;
    }
};

TEST_F(VenueSummaryTest, DescribesARigWithFiguresWorkedOutByHand) {
    // Two Orvel 8 of 8000 lm stacked at 7.5 m, throw ratio 1.5: 5 m x 3.125 m (16:10), 16000 lm / 15.625 m2.
    BaseObject* rig = MakeRig("Stage rig", 4, 104, 750.0, 1.5);
    Data(rig).SetBool(kStackEnabled, true);
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    const ProjectorSummary summary = SummariseProjector(rig, database.get());
    EXPECT_FALSE(summary.failed);
    EXPECT_EQ(
        summary.lines,
        (std::vector<std::string>{
            "Projector \"Stage rig\": Aldrion Orvel 8, lens Standard zoom 1.2-2.0, 2 x 1 stack",
            "  throw ratio 1.500, throw distance 7.500 m, image 5.000 x 3.125 m",
            "  lens shift H +0.000 V +0.000, the lens publishes no image circle: the shift is not checked",
            "  16000 lm, 1024.0 lux on the image", "  resolution 1920 x 1200"}));

    // One machine at 8 m, throw ratio 1.6: 5 m wide again, half the light; a small shift is kept.
    BaseObject* single = MakeRig("Side", 4, 104, 800.0, 1.6);
    Data(single).SetFloat(kProjectorShiftH, -0.1);
    const ProjectorSummary side = SummariseProjector(single, database.get());
    ASSERT_EQ(side.lines.size(), 5u);
    EXPECT_EQ(side.lines[0], "Projector \"Side\": Aldrion Orvel 8, lens Standard zoom 1.2-2.0");
    EXPECT_EQ(side.lines[2].substr(0, 22), "  lens shift H -0.100 ");
    EXPECT_EQ(side.lines[3], "  8000 lm, 512.0 lux on the image");
}

// After the four lines of figures: the native matrix, and the quad-pixel drive's state where the model has
// one (the "4K" Dravon 30 drives a 1920 x 1200 chip), then what the projector uses in place of what it
// was asked.
TEST_F(VenueSummaryTest, TheFiguresAreFollowedByTheResolutionAndWhatWasHeld) {
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    const struct {
        const char* what;
        Int32 model, lens;
        bool quad_pixel;
        Float ratio;
        std::vector<std::string> after_figures;
    } rows[] = {
        {"no drive", 4, 104, false, 1.5, {"  resolution 1920 x 1200"}},
        {"drive off", 13, 0, false, 1.6, {"  resolution 1920 x 1200, quad-pixel drive off"}},
        {"drive on",
         13,
         0,
         true,
         1.6,
         {"  resolution 1920 x 1200, quad-pixel drive on (3840 x 2400 addressed)"}},
        // Quillon Novarel 13 at 7 m: the standard zoom's range there is 1.2 / (1 - 0.06 / 7) = 1.210 to
        // 2 / (1 - 0.06 / 7) = 2.017.
        {"a ratio held",
         36,
         147,
         false,
         3.5,
         {"  resolution 1920 x 1200",
          "  throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"}},
        {"a lens of another model",
         36,
         135,
         false,
         1.5,
         {"  resolution 1920 x 1200",
          "  lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model: its default lens \"Standard zoom "
          "1.2-2.0\" is used"}},
    };
    for (const auto& row : rows) {
        BaseObject* op = MakeRig("P", row.model, row.lens, 700.0, row.ratio);
        Data(op).SetBool(kProjectorQuadPixel, row.quad_pixel);
        const ProjectorSummary summary = SummariseProjector(op, database.get());
        ASSERT_GE(summary.lines.size(), 4u) << row.what;
        EXPECT_EQ(std::vector<std::string>(summary.lines.begin() + 4, summary.lines.end()), row.after_figures)
            << row.what;
    }
    // An image that lights no surface says so under its figures; a custom projector shows its own matrix.
    BaseObject* custom = Make();
    custom->SetName(String("Own"));
    Data(custom).SetInt32(kCustomMatrixWidth, 1280);
    Data(custom).SetInt32(kCustomMatrixHeight, 800);
    const ProjectorSummary own = SummariseProjector(custom, nullptr, true);
    ASSERT_GE(own.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(own.lines.begin() + 4, own.lines.end()),
              (std::vector<std::string>{"  resolution 1280 x 800",
                                        "  its image lands on no surface of the scene"}));
}

TEST_F(VenueSummaryTest, AProjectorOnAutoNamesTheLensItsBuildResolved) {
    // No lens chosen: the Orvel 8's default relation mounts its standard zoom.
    BaseObject* automatic = MakeRig("Auto", 4, 0, 750.0, 1.5);
    const auto database = AcquireProjectorDatabase();
    ASSERT_NE(database, nullptr);
    const ProjectorSummary summary = SummariseProjector(automatic, database.get());
    EXPECT_FALSE(summary.failed);
    ASSERT_FALSE(summary.lines.empty());
    EXPECT_EQ(summary.lines[0], "Projector \"Auto\": Aldrion Orvel 8, lens Standard zoom 1.2-2.0 (auto)");
}

TEST_F(VenueSummaryTest, AProjectorThatCannotBeLookedUpFails) {
    const auto database = AcquireProjectorDatabase();
    const struct {
        Int32 model;
        bool with_catalogue;
        std::string line;
    } rows[] = {
        {4711, true, "Projector \"P\": model 4711 is not in the catalogue"},
        {0, true, "Projector \"P\": model 0 is not in the catalogue"},
        {4, false, "Projector \"P\": no catalogue is loaded to look up model 4"},
    };
    for (const auto& row : rows) {
        BaseObject* op = MakeRig("P", row.model, 104, 750.0, 1.5);
        const ProjectorSummary summary =
            SummariseProjector(op, row.with_catalogue ? database.get() : nullptr);
        EXPECT_TRUE(summary.failed) << row.line;
        EXPECT_EQ(summary.lines, std::vector<std::string>{row.line});
    }
    // A custom projector needs no catalogue.
    BaseObject* custom = Make();
    custom->SetName(String("Own"));
    const ProjectorSummary own = SummariseProjector(custom, nullptr);
    EXPECT_FALSE(own.failed);
    ASSERT_FALSE(own.lines.empty());
    EXPECT_EQ(own.lines[0], "Projector \"Own\": custom projector, lens custom");
}

TEST_F(VenueSummaryTest, NamesArePrintedWithTheirControlCharactersEscaped) {
    const auto database = AcquireProjectorDatabase();
    const struct {
        std::string name;
        std::string printed;
    } rows[] = {
        {std::string("Left\0hidden", 11), "Left\\x00hidden"},
        {"Red\x1b[31m alert\x07", "Red\\x1b[31m alert\\x07"},
        {"Two\nlines\tand\rback", "Two\\nlines\\tand\\rback"},
        {"CSI \xc2\x9b and DEL \x7f", "CSI \\u009b and DEL \\x7f"},
        {"Salle \xc3\xa9t\xc3\xa9 \"A\"", "Salle \xc3\xa9t\xc3\xa9 \"A\""},
    };
    for (const auto& row : rows) {
        BaseObject* op = MakeRig("", 4711, 104, 750.0, 1.5);
        op->SetName(String(row.name));
        const ProjectorSummary summary = SummariseProjector(op, database.get());
        ASSERT_EQ(summary.lines.size(), 1u) << row.printed;
        EXPECT_EQ(summary.lines[0], "Projector \"" + row.printed + "\": model 4711 is not in the catalogue");
    }
}

TEST_F(VenueSummaryTest, RunsOnceAfterAVenueWasOpenedAndFailsTheProgramOnAnUnknownModel) {
    const int previous_code = ProgramExitCode();
    const struct {
        std::vector<const char*> argv;
        bool opens;
    } lines[] = {
        {{"halyx-host", "-open", "venue.json"}, true},
        {{"halyx-host", "-open"}, false},
        {{"halyx-host", "-scene", "venue.json"}, false},
        {{"halyx-host", "venue.json", "-open"}, false},
    };
    for (const auto& line : lines) {
        ResetVenueSummary();
        EXPECT_EQ(ParseVenueCommandLine(static_cast<int>(line.argv.size()), line.argv.data()), line.opens);
    }

    BaseDocument* document = BaseDocument::Alloc();
    ASSERT_NE(document, nullptr);
    SetActiveDocument(document);
    BaseObject* unknown = BaseObject::Alloc(kProjectorObjectId);
    ASSERT_NE(unknown, nullptr);
    unknown->SetName(String("Lost"));
    unknown->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
    unknown->GetDataInstance()->SetInt32(kProjectorModel, 4711);
    document->InsertObject(unknown, nullptr);

    maxon::ClearCapturedOutput();
    const char* argv[] = {"halyx-host", "-open", "venue.json"};
    ResetVenueSummary();
    ASSERT_TRUE(ParseVenueCommandLine(3, argv));
    EXPECT_TRUE(RunVenueSummary());
    EXPECT_EQ(ProgramExitCode(), 1);
    EXPECT_EQ(maxon::CapturedLines(maxon::OutputChannel::Application),
              std::vector<std::string>{"Projector \"Lost\": model 4711 is not in the catalogue"});
    EXPECT_FALSE(RunVenueSummary());

    SetProgramExitCode(previous_code);
    maxon::ClearCapturedOutput();
    ResetDocuments();
}

// Probes under a custom projector at 3 m (5000 lm on 2 x 1.125 m: 2222.2 lux at the centre).
class VenueProbesTest : public IlluminationTest {
public:
    BaseObject* AddSonde(const Vector& position, const char* name = "S") {
        BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
        EXPECT_NE(sonde, nullptr);
        sonde->SetName(String(name));
        sonde->SetRelPos(position);
        Append(sonde);
        return sonde;
    }
    // The venue's lines from its first probe's on.
    std::vector<std::string> VenueProbeLines() {
        bool failed = false;
        const std::vector<std::string> lines = SummariseVenue(doc_, failed);
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.rfind("Sonde ", 0) == 0; });
        return std::vector<std::string>(first, lines.end());
    }
};

// A floor moved out to 1e20 cm, away from every ray.
void FarFloor(VenueProbesTest& t) {
    PolygonObject* floor = t.AddQuad(0, 0, 0, 400, 400);
    floor->SetName(String("Floor"));
    floor->SetRelPos(Vector(0, 1e20, 0));
}

// A probe says why it cannot be measured, with the object named, alone and in the venue's summary (where
// its rays go through the index of the venue's occluders): its place, or an occluder, beyond the occlusion
// rays' reach; without occlusion it is measured whatever lies far out.
TEST_F(VenueProbesTest, AProbeSaysWhyItCannotBeMeasured) {
    const std::string cannot = ": cannot be measured: ";
    const std::string reach = " the occlusion rays' reach (1e15 cm";
    const struct {
        const char* name;
        Vector position;
        bool occlusion;
        void (*scene)(VenueProbesTest&);
        std::string refusal;  // empty: measured
    } cases[] = {
        {"measured", Vector(0, 0, 0), true, [](VenueProbesTest&) {}, ""},
        {"beyond the reach", Vector(2e15, 0, 0), true, [](VenueProbesTest&) {},
         "Sonde \"S\" at (2.00e+13, 0.00, 0.00) m" + cannot + "it stands beyond" + reach +
             " from the origin)"},
        {"an occluder with a point beyond the reach", Vector(0, 0, 0), true,
         [](VenueProbesTest& t) {
             PolygonObject* truss = t.AddQuad(0, 0, 150, 100, 100);
             truss->SetName(String("Truss"));
             truss->GetPointW()[1].y = -2e15;
             truss->Message(kMsgUpdate);
         },
         "Sonde \"S\" at (0.00, 0.00, 0.00) m" + cannot + "object \"Truss\" has a point beyond" + reach +
             ")"},
        {"an occluder moved beyond the reach", Vector(0, 0, 0), true, FarFloor,
         "Sonde \"S\" at (0.00, 0.00, 0.00) m" + cannot +
             "a ray taken into the frame of object \"Floor\" starts beyond" + reach + ")"},
        {"the same without occlusion", Vector(0, 0, 0), false, FarFloor, ""},
    };
    for (const auto& c : cases) {
        ResetDocuments();
        doc_ = BaseDocument::Alloc();
        SetActiveDocument(doc_);
        AddProjector(Vector(0, 0, 300));
        c.scene(*this);
        BaseObject* sonde = AddSonde(c.position);
        sonde->GetDataInstance()->SetBool(kSondeOcclusion, c.occlusion);
        // The venue first: its summary brings the projector's optics up to date.
        const std::vector<std::string> in_venue = VenueProbeLines();
        const std::vector<std::string> alone = SummariseSonde(sonde, doc_);
        EXPECT_EQ(in_venue, alone) << c.name;
        if (!c.refusal.empty()) {
            EXPECT_EQ(alone, std::vector<std::string>{c.refusal}) << c.name;
            continue;
        }
        ASSERT_EQ(alone.size(), 2u) << c.name;
        EXPECT_EQ(alone[0], "Sonde \"S\" at (0.00, 0.00, 0.00) m:") << c.name;
        EXPECT_NE(alone[1].find(" lux | 3.00 m"), std::string::npos) << c.name << ": " << alone[1];
    }
}

// The venue's probes cast their rays through the index of its occluders: each ray tests the few objects
// along it (here the quad of a floor of 400 below the probe), where a probe measured alone walks all 400.
TEST_F(VenueProbesTest, TheVenuesProbesTestOnlyTheObjectsAlongTheirRays) {
    AddProjector(Vector(0, 0, 300));
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column) AddQuad(-190 + 20 * column, -190 + 20 * row, -50, 12, 12);
    std::vector<BaseObject*> probes;
    for (int i = 0; i < 10; ++i) probes.push_back(AddSonde(Vector(-45 + 10 * i, 20, 0)));
    const std::shared_ptr<SharedOcclusionCache> shared = DocumentOcclusionCache(doc_);
    ASSERT_NE(shared, nullptr);
    const auto tested = [&] {
        std::lock_guard<std::mutex> guard(shared->lock);
        return shared->cache.TestedCount();
    };
    const std::size_t before = tested();
    const std::vector<std::string> lines = VenueProbeLines();
    EXPECT_LE(tested() - before, 2 * probes.size());
    ASSERT_EQ(lines.size(), 2 * probes.size());
    for (std::size_t i = 0; i < lines.size(); i += 2)
        EXPECT_NE(lines[i + 1].find(" lux | "), std::string::npos);

    const std::size_t walked = tested();
    for (BaseObject* probe : probes) EXPECT_EQ(SummariseSonde(probe, doc_).size(), 2u);
    EXPECT_EQ(tested() - walked, 400 * probes.size());
}

}  // namespace
}  // namespace cinema::testing
