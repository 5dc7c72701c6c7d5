// The installation report of a synthetic capture of 100 projectors (every tenth a rig of two machines,
// frames as placeholders): laid out on A4 pages and written as a PDF, against a 100 ms goal; the writing
// alone beside one fwrite of as many bytes into the same folder (goal: within 3x); and the same pages with
// three 960 x 540 pictures, to show what the JPEG encoding adds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/bitmap.h"
#include "ratio_reporter.h"
#include "report/rb_model.h"
#include "report/rb_numbers.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_writer.h"

namespace {

using namespace cinema;
namespace fs = std::filesystem;

// Every value follows from n, so each run captures the same scene. Besides the two fixed views,
// each projector adds one view of its own, which makes 102 in all. The reference p stays valid
// through the loop body because only scene.views grows after p is appended, not scene.projectors.
RbSceneData HundredProjectors() {
    RbSceneData scene;
    scene.document_name = "arena.json";
    scene.views.push_back({"top", "Camera: top view", "Top view", 0, 0});
    scene.views.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
    for (int n = 1; n <= 100; ++n) {
        RbSceneProjector& p = scene.projectors.emplace_back();
        p.label = "P";  // appended in two steps, which keeps GCC 12's -Wrestrict false alarm away
        p.label += std::to_string(n);
        p.name = "Arena " + std::to_string(n);
        p.key = "proj:" + RbObjectKey(static_cast<UInt64>(n));
        p.brand = "Aldrion";
        // Multiples of 3 take the second model: 33 projectors are Orvel 12 and 67 are Orvel 8.
        p.model = n % 3 ? "Orvel 8" : "Orvel 12";
        p.lens = "Standard zoom 1.2-2.0";
        p.lumens = 8000 + 100 * n;
        p.power_watts = 650;
        p.resolution_width = 1920;
        p.resolution_height = 1200;
        p.tr_min = 1.2;
        p.tr_max = 2.0;
        p.lens_exit = Vector(100.0 * n, 450, -1200 + 7.5 * n);
        p.tilt_known = true;
        p.hpb = Vector(1.5 * n, -4.0, 0.0);
        p.throw_distance = 1800 + 3.0 * n;
        p.image_width = 1000;
        // 1000 x 625 keeps the shape of the 1920 x 1200 resolution: 1000 * 1200 / 1920 = 625.
        p.image_height = 625;
        p.lux = 900 + n;
        p.shift_v = 0.05 * n;
        // True for n = 10, 20 to 100, so ten projectors get two units and the other ninety keep
        // their units list empty.
        if (n % 10 == 0) {
            p.rig_rows = 2;
            for (Int32 u = 0; u < 2; ++u) {
                RbRigUnit& unit = p.units.emplace_back();
                unit.index = u;
                unit.row = u;
                unit.offset_v = u ? 21 : -21;
                // Copied from p, as hpb is below, so both must already be set on p when the units
                // are made.
                unit.lens_exit = p.lens_exit;
                unit.shift_v = u ? 12.5 : -12.5;
                unit.hpb = p.hpb;
            }
        }
        // The view carries the projector's own key, which ties the two together.
        scene.views.push_back({p.key, "Camera: from " + p.label, "From " + p.label, 1920, 1200});
    }
    return scene;
}

// The members initialise in the order they are declared: the report is built from the scene and
// the pages from both, so scene, report and pages must stay in this order.
struct Fixture {
    RbSceneData scene = HundredProjectors();
    RbReport report = RbDemoReport(scene);
    RbPageList pages = RbLayoutPages(report, scene, {});
    fs::path folder = fs::temp_directory_path() / ("halyx-report-pdf-bench-" + std::to_string(::getpid()));
    std::size_t bytes = 0;
    BaseBitmap* pictures[3] = {};
    Int32 hero = 0;  // the block with three frames
    RbPageList pages_with_pictures;

    Fixture() {
        fs::create_directories(folder);
        // Built in memory from the pages and the empty image source that BM_WritePdf uses, so
        // BM_Fwrite writes as many bytes as that PDF holds.
        bytes = RbPdfFileBytes(pages, report, {}).size();
        // Must be set before the second layout, whose callback compares block ids with it. at()
        // throws if the demo report has no second block in its first section.
        hero = report.sections.at(0).blocks.at(1).id;
        for (BaseBitmap*& picture : pictures) {
            picture = BaseBitmap::Alloc();
            picture->Init(960, 540);
            for (Int32 y = 0; y < 540; ++y) {
                // Each channel wraps at 256: the pixel at x = 300, y = 2 gets 44, 2 and 600 % 256
                // = 88.
                for (Int32 x = 0; x < 960; ++x) picture->SetPixel(x, y, x % 256, y % 256, (x * y) % 256);
            }
        }
        // The callback ignores the frame index, so every frame of the hero block counts as ready
        // and those of all other blocks as having no picture.
        pages_with_pictures = RbLayoutPages(report, scene, [this](Int32 block_id, Int32) {
            return block_id == hero ? static_cast<Int32>(kRbFrameReady)
                                    : static_cast<Int32>(kRbFrameNoPicture);
        });
    }
    ~Fixture() {
        for (BaseBitmap*& picture : pictures) BaseBitmap::Free(picture);
        std::error_code ignored;
        // The overload with an error code reports a failed removal without throwing, which would
        // end the process from a destructor.
        fs::remove_all(folder, ignored);
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
};

// Built on the first call, which each benchmark makes before its timed loop, so the setup is not
// measured. The folder and pictures then last until the process exits.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_LayoutAndWrite(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.Path("layout.pdf");
    for (auto _ : state) {
        // Laid out anew in each iteration so that the layout is timed too; the fixture's pages
        // only supply the counter.
        const RbPageList pages = RbLayoutPages(f.report, f.scene, {});
        std::string error;
        if (!RbWritePdf(Filename(path), pages, f.report, {}, error)) state.SkipWithError(error.c_str());
    }
    state.counters["pages"] = static_cast<double>(f.pages.size());
}

void BM_WritePdf(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.Path("write.pdf");
    for (auto _ : state) {
        std::string error;
        if (!RbWritePdf(Filename(path), f.pages, f.report, {}, error)) state.SkipWithError(error.c_str());
    }
    state.counters["bytes"] = static_cast<double>(f.bytes);
}

// The reference: the same number of bytes written with one fwrite into a file of the same folder.
void BM_Fwrite(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.Path("fwrite.pdf");
    const std::string bytes(f.bytes, 'x');
    for (auto _ : state) {
        // Opening and closing are timed along with the write, since fclose flushes what stdio
        // still buffers.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            state.SkipWithError("fwrite");
        if (file) std::fclose(file);
    }
}

void BM_WritePdfWithPictures(benchmark::State& state) {
    Fixture& f = Data();
    const std::string path = f.Path("pictures.pdf");
    // Lends the fixture's pictures, which the fixture frees itself. It answers for the same block
    // that the layout marked ready, and gives null for other blocks and for frames outside 0 to 2.
    const RbImageSource images = [&f](Int32 block_id, Int32 frame) -> BaseBitmap* {
        return block_id == f.hero && frame >= 0 && frame < 3 ? f.pictures[frame] : nullptr;
    };
    for (auto _ : state) {
        std::string error;
        if (!RbWritePdf(Filename(path), f.pages_with_pictures, f.report, images, error))
            state.SkipWithError(error.c_str());
    }
}

BENCHMARK(BM_LayoutAndWrite)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePdf)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fwrite)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePdfWithPictures)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"RbWritePdf / one fwrite of as many bytes", "BM_WritePdf", "BM_Fwrite", 3.0},
         {"with three 960 x 540 pictures / without", "BM_WritePdfWithPictures", "BM_WritePdf", 0}},
        {{"100 projectors: layout and PDF", "BM_LayoutAndWrite", 0.100}});
}
