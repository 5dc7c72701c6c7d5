// The PDF writer's streams read back from the example venues' reports, as the in-window test writes them
// with every frame rendered: each stream's /Length is the count of its data bytes, from after the end of
// line that follows "stream" to the end of line before "endstream", that end of line not counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialog.h"
#include "host/dialogs.h"
#include "host/jobs.h"
#include "report/report_builder_dialog.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

// The result of one walk over a PDF. The counters go up only once a stream has passed all checks,
// so after a fault they hold just the good streams before it, and callers look at fault before
// they trust the totals.
struct StreamCheck {
    std::size_t streams = 0;
    std::size_t images = 0;
    std::string fault;  // empty when every stream's length is right
};

// The six characters PDF counts as white space. NUL is among them, which std::isspace would leave
// out.
bool IsPdfSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Walks the file from stream to stream. The data's end is found by its keyword, never by the /Length
// under test.
StreamCheck CheckStreamLengths(std::string_view pdf) {
    StreamCheck check;
    std::size_t at = 0;
    while (true) {
        const std::size_t length_key = pdf.find("/Length", at);
        if (length_key == std::string_view::npos) break;
        // The nearest "obj" before the key belongs to the stream's own object header, so the text
        // from there to the >> also holds the entries written ahead of /Length, such as /Subtype
        // /Image.
        const std::size_t object = pdf.rfind("obj", length_key);
        const std::size_t dictionary = object == std::string_view::npos ? 0 : object;
        // The first >> after the key is taken as the end of the dictionary, so no nested
        // dictionary may follow /Length.
        const std::size_t keyword = pdf.find(">>", length_key);
        if (keyword == std::string_view::npos) return {check.streams, check.images, "a /Length without >>"};
        std::size_t p = length_key + 7;
        while (p < keyword && IsPdfSpace(pdf[p])) ++p;
        std::size_t length = 0;
        // Kept to tell a missing number from a zero: without any digit length stays 0, which would
        // match an empty stream.
        const std::size_t digits = p;
        while (p < keyword && pdf[p] >= '0' && pdf[p] <= '9') length = length * 10 + (pdf[p++] - '0');
        const std::string at_object = " at byte " + std::to_string(length_key);
        if (p == digits) return {check.streams, check.images, "a /Length that is no number" + at_object};
        while (p < keyword && IsPdfSpace(pdf[p])) ++p;
        // Only another key or the closing >> may follow the digits. In "/Length 2 0 R" the 2 is
        // read and then a 0 stands here, so a reference is not taken for a length of 2.
        if (p < keyword && pdf[p] != '/')
            return {check.streams, check.images, "a /Length that is no direct number" + at_object};
        // s can reach pdf.size() at most, where substr gives an empty view rather than throwing,
        // so a file cut off here ends as a fault.
        std::size_t s = keyword + 2;
        while (s < pdf.size() && IsPdfSpace(pdf[s])) ++s;
        if (pdf.substr(s, 6) != "stream")
            return {check.streams, check.images, "a /Length outside a stream dictionary" + at_object};
        // After "stream" comes CR LF or LF alone.
        std::size_t data = s + 6;
        if (pdf.substr(data, 2) == "\r\n")
            data += 2;
        else if (pdf.substr(data, 1) == "\n")
            data += 1;
        else
            return {check.streams, check.images, "\"stream\" not followed by an end of line" + at_object};
        const std::size_t end = pdf.find("endstream", data);
        if (end == std::string_view::npos) return {check.streams, check.images, "no endstream" + at_object};
        std::size_t eol = 0;
        // The bounds against data keep the line end after "stream" from being used twice. An empty
        // stream written with two line feeds has end == data + 1, so eol is 1 and 0 bytes remain;
        // with a single line feed end == data, which is a fault.
        if (end >= data + 2 && pdf.substr(end - 2, 2) == "\r\n")
            eol = 2;
        else if (end >= data + 1 && (pdf[end - 1] == '\n' || pdf[end - 1] == '\r'))
            eol = 1;
        else
            return {check.streams, check.images, "no end of line before endstream" + at_object};
        // For "1 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream" data is 31 and end is 35 with eol
        // 1, which leaves 35 - 1 - 31 = 3.
        const std::size_t bytes = end - eol - data;
        if (length != bytes) {
            return {check.streams, check.images,
                    "/Length " + std::to_string(length) + " for " + std::to_string(bytes) + " data bytes" +
                        at_object};
        }
        ++check.streams;
        const std::string_view dict = pdf.substr(dictionary, keyword - dictionary);
        if (dict.find("/Subtype /Image") != std::string_view::npos) ++check.images;
        // Resumes behind the 9 letters of "endstream", so picture bytes that happen to spell
        // /Length are not read as a key.
        at = end + 9;
    }
    return check;
}

TEST(RbPdfStreamLengths, TheCheckCountsTheDataWithoutTheEndOfLineBeforeEndstream) {
    // Each text holds one stream, so a bad case expects 0: the faulty stream itself is not
    // counted.
    const struct {
        const char* what;
        std::string pdf;
        std::size_t streams;
        bool good;
    } cases[] = {
        {"line feeds", "1 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n", 1, true},
        {"carriage return and line feed", "1 0 obj\n<< /Length 3 >>\nstream\r\nabc\r\nendstream\nendobj\n", 1,
         true},
        {"data ending in its own line feed", "1 0 obj\n<< /Length 4 >>\nstream\nabc\n\nendstream\n", 1, true},
        {"the end of line counted", "1 0 obj\n<< /Length 4 >>\nstream\nabc\nendstream\n", 0, false},
        {"one byte short", "1 0 obj\n<< /Length 2 >>\nstream\nabc\nendstream\n", 0, false},
        {"no end of line before endstream", "1 0 obj\n<< /Length 3 >>\nstream\nabcendstream\n", 0, false},
        {"a lone carriage return after stream", "1 0 obj\n<< /Length 3 >>\nstream\rabc\nendstream\n", 0,
         false},
        {"an indirect length", "1 0 obj\n<< /Length 2 0 R >>\nstream\nabc\nendstream\n", 0, false},
    };
    for (const auto& c : cases) {
        const StreamCheck check = CheckStreamLengths(c.pdf);
        EXPECT_EQ(check.fault.empty(), c.good) << c.what << ": " << check.fault;
        EXPECT_EQ(check.streams, c.streams) << c.what;
    }
}

class RbPdfVenueStreams : public testing::ReportVenueTest {
protected:
    // Dialogs are closed before the base fixture takes down what it set up for them.
    void TearDown() override {
        CloseOpenDialogs();
        testing::ReportVenueTest::TearDown();
    }

    // The venue's report as the in-window test writes it, every frame rendered.
    std::string VenueReport(const char* venue) {
        const fs::path folder = folder_.path() / venue;
        ClearShownDialogs();
        BaseDocument* document = Open(Venue(venue));
        // An empty result makes the caller's ASSERT_FALSE(pdf.empty()) fail. A dialog.pdf that was
        // not written reads as empty too.
        if (!document) return {};
        ReportBuilderDialog window;
        window.openForTest = true;
        EXPECT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
        window.StartWindowTest(folder);
        const Int32 frames = window.testFramesTotal;
        EXPECT_GT(frames, 0) << venue;
        // The window is expected to close itself when its test is done. The tick limit, 240 for 10
        // frames, turns a run that hangs into a failed expectation below instead of an endless
        // loop.
        for (int tick = 0; tick < 4 * frames + 200 && window.IsOpen(); ++tick) {
            // The clock moves first so that timers come due; jobs run last so that those queued by
            // a timer can still run in the same tick.
            maxon::AdvanceClock(kReportTickMs);
            maxon::RunDueTimers();
            maxon::RunMainThreadJobs();
        }
        EXPECT_FALSE(window.IsOpen()) << venue;
        // Binary mode, since a translated line end would shift the byte counts under test.
        std::ifstream in(folder / "dialog.pdf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RbPdfVenueStreams, EveryStreamOfBothVenuesReportsHasItsLength) {
    std::vector<std::string> venues;
    for (const auto& entry : fs::directory_iterator(Venue(""))) {
        if (entry.path().extension() == ".json") venues.push_back(entry.path().filename().string());
    }
    // Without this an empty folder would pass, as the loop below would have nothing to check.
    ASSERT_EQ(venues.size(), 2u);
    for (const std::string& venue : venues) {
        const std::string pdf = VenueReport(venue.c_str());
        ASSERT_FALSE(pdf.empty()) << venue;
        const StreamCheck check = CheckStreamLengths(pdf);
        EXPECT_EQ(check.fault, "") << venue;
        // The totals below mean something only after a walk that reached the end of the file.
        if (!check.fault.empty()) continue;
        // Every stream was read: the pages' contents and the pictures.
        std::size_t endstreams = 0;
        for (std::size_t at = pdf.find("endstream"); at != std::string::npos;
             at = pdf.find("endstream", at + 1))
            ++endstreams;
        // The walk passes over a stream that has no /Length at all, but its "endstream" is still
        // counted here, so the two numbers would differ.
        EXPECT_EQ(check.streams, endstreams) << venue;
        EXPECT_GT(check.images, 0u) << venue;
        // More streams than images means that page contents were read as well, not pictures alone.
        EXPECT_GT(check.streams, check.images) << venue;
    }
}

}  // namespace
}  // namespace cinema
