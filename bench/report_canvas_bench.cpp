// The report canvas's text: 10 000 glyphs of the page style at 13 px with the glyph cache warm, the lines as
// a text drawn again and as texts never drawn before, beside the plain FreeType route for the same lines (the
// same face and size, each glyph loaded and rendered by FT_Load_Char and its bitmap blended pixel by pixel,
// no cache of our own) and beside a blit of the same pixels (the text's lines copied from a clip map that
// holds them). Goals: texts never drawn before within half the plain route's time, texts drawn again within a
// fifth; the blit, bound by memory and so by the machine's other traffic, is printed without a goal. And a
// report frame of the facade venue: its second request (the cache's picture found and its scaled copy drawn
// on the canvas) beside its first render through the render queue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "halyx_build_paths.h"
#include "host/clip_map.h"
#include "host/document.h"
#include "plugin_start.h"
#include "ratio_reporter.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "report/rb_render_cache.h"

namespace cinema {
namespace {

constexpr int kLines = 100;
constexpr int kGlyphsPerLine = 100;
constexpr double kSize = 13.0;
constexpr double kLineStep = 16.0;
constexpr Int32 kWidth = 760;
constexpr Int32 kHeight = static_cast<Int32>(kLines * kLineStep) + 20;

std::string Line() {
    std::string pangram = kRbPangram;
    std::string line;
    while (line.size() < kGlyphsPerLine) line += pangram;
    line.resize(kGlyphsPerLine);
    return line;
}

// Draws the bench's line i, `text`, at its place.
void DrawLine(RbCanvas& canvas, int i, const std::string& text) {
    canvas.DrawText(4, 14 + i * kLineStep, text, kRbStylePaper, kSize, RbColour{0.1, 0.1, 0.1});
}

void DrawLines(RbCanvas& canvas, const std::string& line) {
    for (int i = 0; i < kLines; ++i) DrawLine(canvas, i, line);
}

// Begins the bench's canvas with its lines drawn once, which warms the glyph cache and the calibrated
// size; false (the benchmark skipped) without a canvas.
bool BeginWarm(benchmark::State& state, RbCanvas& canvas, const std::string& line) {
    if (!canvas.Begin(kWidth, kHeight)) {
        state.SkipWithError("no canvas");
        return false;
    }
    DrawLines(canvas, line);
    return true;
}

void BM_Glyphs(benchmark::State& state) {
    RbCanvas canvas;
    const std::string line = Line();
    if (!BeginWarm(state, canvas, line)) return;
    for (auto _ : state) {
        DrawLines(canvas, line);
        benchmark::ClobberMemory();
    }
    canvas.End();
}

// The same lines, each a text drawn for the first time (a number before it), so that no layout is kept.
void BM_GlyphsOfNewTexts(benchmark::State& state) {
    RbCanvas canvas;
    const std::string line = Line();
    if (!BeginWarm(state, canvas, line)) return;
    std::vector<std::string> lines(kLines);
    long serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::string& text : lines) {
            text = std::to_string(serial++) + line;
            text.resize(kGlyphsPerLine);
        }
        state.ResumeTiming();
        for (int i = 0; i < kLines; ++i) DrawLine(canvas, i, lines[i]);
        benchmark::ClobberMemory();
    }
    canvas.End();
}

void BM_BlitSamePixels(benchmark::State& state) {
    RbCanvas canvas;
    const std::string line = Line();
    if (!BeginWarm(state, canvas, line)) return;
    const double width = canvas.TextWidth(line, kRbStylePaper, kSize);
    canvas.End();
    GeClipMap source;
    source.Init(*canvas.Bitmap());
    GeClipMap target;
    target.Init(kWidth, kHeight);
    target.BeginDraw();
    // Each line's cell: its measured width by the text height (ascent 0.91 and descent 0.21 of the size).
    const Int32 cell_w = static_cast<Int32>(width + 0.5);
    const Int32 cell_h = static_cast<Int32>((0.91 + 0.21) * kSize + 0.5);
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            const Int32 top = static_cast<Int32>(14 + i * kLineStep - 0.91 * kSize);
            target.BlitRect(source, 4, top, 4, top, 4 + cell_w - 1, top + cell_h - 1);
        }
        benchmark::ClobberMemory();
    }
}

// The plain FreeType route over the canvas's face for the page style, at the em size that gives the line the
// width the canvas measures for it (the canvas calibrates its sizes to reference widths), into an RGB picture
// of the canvas's size.
class PlainFreeType {
public:
    PlainFreeType(const FontDescription& font, double line_width, const std::string& line)
        : pixels_(static_cast<std::size_t>(kWidth) * kHeight * 3, 255) {
        if (FT_Init_FreeType(&library_) != 0 ||
            FT_New_Face(library_, font.file.c_str(), font.face_index, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        FT_Set_Char_Size(face_, 0, 64 * 64, 72, 72);
        const double at_64 = LineAdvance(line) / 64.0;
        if (at_64 <= 0) return;
        em_ = 64.0 * line_width / at_64;
        FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(em_ * 64.0 + 0.5), 72, 72);
    }
    ~PlainFreeType() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    PlainFreeType(const PlainFreeType&) = delete;
    PlainFreeType& operator=(const PlainFreeType&) = delete;

    bool Ready() const { return face_ != nullptr && em_ > 0; }
    double Em() const { return em_; }

    // Draws the text with its baseline at y from x, in the bench's text colour; answers the glyphs drawn.
    int DrawText(int x, int baseline, const std::string& text) {
        constexpr int kInk = 26;  // 0.1 of full, the bench's colour
        int drawn = 0;
        Walk(text, FT_LOAD_RENDER | FT_LOAD_NO_HINTING, static_cast<FT_Pos>(x) * 64, [&](FT_Pos pen) {
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int left = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
            const int top = baseline - slot->bitmap_top;
            for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
                const int py = top + row;
                if (py < 0 || py >= kHeight) continue;
                const std::uint8_t* coverage = bitmap.buffer + row * bitmap.pitch;
                for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
                    const int px = left + col;
                    const int a = coverage[col];
                    if (a == 0 || px < 0 || px >= kWidth) continue;
                    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(py) * kWidth + px) * 3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<std::uint8_t>(p[k] + ((kInk - p[k]) * a + 127) / 255);
                }
            }
            ++drawn;
        });
        return drawn;
    }

private:
    // Loads each glyph of the text with the flags, the pen moved by the face's kerning before it and by its
    // advance after it, and hands each loaded glyph's pen position (26.6 pixels) to `glyph`; answers the pen
    // after the text.
    template <typename Glyph>
    FT_Pos Walk(const std::string& text, FT_Int32 flags, FT_Pos pen, Glyph glyph) {
        FT_UInt previous = 0;
        for (const unsigned char c : text) {
            const FT_UInt index = FT_Get_Char_Index(face_, c);
            if (previous != 0 && index != 0) {
                FT_Vector delta{};
                FT_Get_Kerning(face_, previous, index, FT_KERNING_UNFITTED, &delta);
                pen += delta.x;
            }
            previous = index;
            if (FT_Load_Char(face_, c, flags) != 0) continue;
            glyph(pen);
            pen += face_->glyph->advance.x;
        }
        return pen;
    }

    FT_Pos LineAdvance(const std::string& text) {
        return Walk(text, FT_LOAD_NO_HINTING, 0, [](FT_Pos) {});
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    double em_ = 0.0;
    std::vector<std::uint8_t> pixels_;
};

void BM_PlainFreeTypeRoute(benchmark::State& state) {
    RbCanvas canvas;
    const std::string line = Line();
    if (!BeginWarm(state, canvas, line)) return;
    const double width = canvas.TextWidth(line, kRbStylePaper, kSize);
    PlainFreeType plain(canvas.StyleFont(kRbStylePaper), width, line);
    canvas.End();
    if (!plain.Ready()) {
        state.SkipWithError(("FreeType does not read " + canvas.StyleFont(kRbStylePaper).file).c_str());
        return;
    }
    int glyphs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i)
            glyphs += plain.DrawText(4, static_cast<int>(14 + i * kLineStep), line);
        benchmark::ClobberMemory();
    }
    if (glyphs != kLines * kGlyphsPerLine * static_cast<int>(state.iterations())) {
        state.SkipWithError("the plain route drew another number of glyphs");
    }
    state.counters["em_px"] = plain.Em();
}

// The facade venue opened and evaluated, its scene captured and a one-frame render block of the top view.
struct FacadeFrame {
    BaseDocument* document = nullptr;
    RbSceneData scene;
    RbReport report;

    FacadeFrame() {
        halyx_bench::StartPlugin();
        document =
            LoadDocument(Filename(std::string(HALYX_SOURCE_DIR) + "/examples/venues/outdoor_facade.json"));
        if (!document) return;
        SetActiveDocument(document);
        for (int i = 0; i < 6; ++i) {
            document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
            maxon::RunMainThreadJobs();
        }
        scene = RbCaptureScene(document);
        RbSection& section = report.sections.emplace_back();
        section.id = 1;
        RbBlock& block = section.blocks.emplace_back();
        block.id = 2;
        block.kind = kRbBlockFrames;
        block.quality = 0;
        block.frame_sources = {"top"};
    }
    static FacadeFrame& Get() {
        static FacadeFrame frame;
        return frame;
    }
};

// Queues the frame and renders it through the cache; false (the benchmark skipped) when it does not render.
bool RenderFacadeFrame(benchmark::State& state, RbRenderCache& cache) {
    FacadeFrame& f = FacadeFrame::Get();
    std::string message = "no venue";
    if (f.document) {
        message.clear();
        cache.QueueBlock(f.report.sections[0].blocks[0], f.scene);
        if (cache.RenderNext(f.document, f.report, f.scene, message) && cache.Find(2, 0)) return true;
    }
    state.SkipWithError(message.c_str());
    return false;
}

void BM_FrameFirstRender(benchmark::State& state) {
    RbRenderCache cache;
    for (auto _ : state) {
        if (!RenderFacadeFrame(state, cache)) return;
    }
}

void BM_FrameSecondRequest(benchmark::State& state) {
    RbRenderCache cache;
    if (!RenderFacadeFrame(state, cache)) return;
    const BaseBitmap* picture = cache.Find(2, 0);
    RbCanvas canvas;
    if (!picture || !canvas.Begin(picture->GetBw() / 2 + 8, picture->GetBh() / 2 + 8)) {
        state.SkipWithError("no picture");
        return;
    }
    const double w = picture->GetBw() / 2.0, h = picture->GetBh() / 2.0;
    canvas.DrawImage(picture, 4, 4, w, h);  // the scaled copy made once
    for (auto _ : state) {
        canvas.DrawImage(cache.Find(2, 0), 4, 4, w, h);
        benchmark::ClobberMemory();
    }
    canvas.End();
}

BENCHMARK(BM_Glyphs)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsOfNewTexts)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFreeTypeRoute)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSamePixels)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFirstRender)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSecondRequest)->Repetitions(halyx_bench::Repetitions())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cinema

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"10 000 glyphs of new texts / the plain FreeType route", "BM_GlyphsOfNewTexts",
          "BM_PlainFreeTypeRoute", 0.5},
         {"10 000 glyphs drawn again / the plain FreeType route", "BM_Glyphs", "BM_PlainFreeTypeRoute", 0.2},
         {"10 000 glyphs drawn again / a blit of the same pixels", "BM_Glyphs", "BM_BlitSamePixels", 0.0},
         {"10 000 glyphs of new texts / the blit", "BM_GlyphsOfNewTexts", "BM_BlitSamePixels", 0.0},
         {"a frame's second request / its first render", "BM_FrameSecondRequest", "BM_FrameFirstRender",
          0.01}});
}
