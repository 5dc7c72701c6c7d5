/*
 * Builds the whole PDF in one string, recording each object's byte offset as it is written, and
 * turns those offsets into the cross-reference table at the end. Five object numbers are reserved
 * first, so that pages can name their parent before it is written. Pictures and faces are stored
 * before the page loop, because the page contents are made from the tables they return; the page
 * tree follows once the page objects have their numbers. The file is opened only when all bytes
 * are ready.
 */
#include "report/rb_pdf_writer.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/file_io.h"
#include "host/parallel.h"
#include "report/rb_numbers.h"
#include "report/rb_pdf_content.h"
#include "report/rb_pdf_fonts.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

// "%PDF-1.4", then a comment of four bytes above 127 that marks the file as binary: 15 bytes.
constexpr std::string_view kHeader = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
// These five numbers hold only because RbPdfFileBytes takes five objects from a fresh buffer
// before anything else does.
constexpr Int32 kCatalogObject = 1;
constexpr Int32 kPagesObject = 2;
constexpr Int32 kRegularFontObject = 3;
constexpr Int32 kBoldFontObject = 4;
constexpr Int32 kInfoObject = 5;
constexpr Int32 kJpegQuality = 90;
constexpr double kSheetWidthPoints = 595.276;
constexpr const char* kProducer = "Halyx installation report";

constexpr const char* kNoPage = "The report has no page.";
constexpr const char* kOutOfMemory = "Out of memory.";
constexpr const char* kNotWritten = "The file could not be written. Is it open in another application?";

// Returned by reference, so that RbPdfNow reads the very clock that the setter replaces.
std::function<RbLocalTime()>& ClockForTesting() {
    static std::function<RbLocalTime()> clock;
    return clock;
}

std::string Decimal(Int64 value) {
    return std::to_string(value);
}

// Local time with no zone offset, each field padded with zeros: a default RbLocalTime gives
// (D:19700101000000).
std::string CreationDate() {
    const RbLocalTime t = RbPdfNow();
    char text[64];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return RbPdfTextString(text);
}

// The JPEG of the bitmap at quality 90; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodeJpeg(const BaseBitmap& bitmap) {
    BaseContainer settings;
    settings.SetInt32(kImageSettingJpegQuality, kJpegQuality);
    auto encoded = bitmap.Encode(kImageFormatJpeg, &settings);
    if (!encoded) return {};
    return std::move(encoded.GetValue());
}

// Every picture the pages draw, in order of first use, each stored once; the pictures are encoded side by
// side, then stored in that order.
RbPdfImageTable StorePictures(RbPdfBuffer& buffer, const RbPageList& pages, const RbImageSource& images) {
    RbPdfImageTable table;
    // Without a source the table stays empty and picture items draw nothing.
    if (!images) return table;
    // The bitmap is borrowed from the source and must stay alive until its size is read in the
    // last loop.
    struct Wanted {
        std::pair<Int32, Int32> key;
        const BaseBitmap* bitmap = nullptr;
        std::vector<std::uint8_t> jpeg;
    };
    std::vector<Wanted> wanted;
    std::set<std::pair<Int32, Int32>> seen;
    for (const RbPageItems& page : pages) {
        for (const RbPageItem& item : page) {
            if (item.kind != kRbItemPicture) continue;
            const std::pair<Int32, Int32> key{item.block_id, item.frame_index};
            if (seen.count(key)) continue;
            // A pair that gives nothing is asked again at its next use.
            const BaseBitmap* bitmap = images(item.block_id, item.frame_index);
            if (!bitmap) continue;
            seen.insert(key);
            wanted.push_back({key, bitmap, {}});
        }
    }
    // Each call writes only its own element of a vector that no longer grows, so the calls can run
    // side by side. The buffer is not touched until all are done.
    const auto encode = [&wanted](Int64 i) {
        Wanted& w = wanted[static_cast<std::size_t>(i)];
        w.jpeg = EncodeJpeg(*w.bitmap);
    };
    // If the parallel run reports failure, every picture is encoded again in turn, overwriting
    // whatever was finished.
    if (!maxon::ParallelFor(0, static_cast<Int64>(wanted.size()), encode)) {
        for (std::size_t i = 0; i < wanted.size(); ++i) encode(static_cast<Int64>(i));
    }
    for (const Wanted& w : wanted) {
        // Skipped before a number is taken, so a picture that fails to encode leaves no empty
        // object.
        if (w.jpeg.empty()) continue;
        RbPdfImage image;
        image.object_number = buffer.NewObject();
        image.width = w.bitmap->GetBw();
        image.height = w.bitmap->GetBh();
        // Numbered by what is stored, not by what was wanted: if the second of three pictures
        // fails, the third becomes Im2.
        image.name = "Im" + Decimal(static_cast<Int64>(table.size()) + 1);
        // The JPEG goes in byte for byte, since DCTDecode reads JPEG data directly.
        RbPdfWriteStream(buffer, image.object_number,
                         "/Type /XObject /Subtype /Image /Width " + Decimal(image.width) + " /Height " +
                             Decimal(image.height) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                         std::string_view(reinterpret_cast<const char*>(w.jpeg.data()), w.jpeg.size()));
        table.emplace(w.key, std::move(image));
    }
    return table;
}

void AppendCrossReference(RbPdfBuffer& buffer) {
    // Taken before anything is appended, because startxref must point at the word "xref" itself.
    const std::size_t xref = buffer.bytes.size();
    // One more than the objects written: entry 0 is the head of the free list, which the format
    // demands.
    const std::size_t count = buffer.offsets.size() + 1;
    buffer.bytes += "xref\n0 " + Decimal(static_cast<Int64>(count)) + "\n0000000000 65535 f \n";
    for (const UInt64 offset : buffer.offsets) {
        char line[32];
        // Every entry must be exactly 20 bytes, the space before the line end included, because
        // readers find entry n by multiplying.
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        buffer.bytes += line;
    }
    buffer.bytes += "trailer\n<< /Size " + Decimal(static_cast<Int64>(count)) + " /Root " +
                    Decimal(kCatalogObject) + " 0 R /Info " + Decimal(kInfoObject) + " 0 R >>\n";
    buffer.bytes += "startxref\n" + Decimal(static_cast<Int64>(xref)) + "\n%%EOF\n";
}

bool WriteFile(const Filename& path, const std::string& bytes, std::string& error) {
    BaseFile* file = BaseFile::Alloc();
    if (!file) {
        error = kOutOfMemory;
        return false;
    }
    const bool opened = file->Open(path, FileOpenMode::Write);
    const bool written = opened && file->WriteBytes(bytes.data(), static_cast<Int64>(bytes.size()));
    // Close runs even when opening or writing failed, and its own failure counts as a failed
    // write.
    const bool closed = file->Close();
    BaseFile::Free(file);
    if (!opened || !written || !closed) {
        error = kNotWritten;
        return false;
    }
    return true;
}

}  // namespace

std::string RbPdfTextString(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return RbPdfEscape(utf8);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    // Writes one UTF-16 unit as four hexadecimal digits, highest first.
    const auto unit = [&out](char32_t u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        // Moves pos on past the character it reads; the loop has no other step. U+00E9 alone gives
        // <FEFF00E9>.
        const char32_t code = RbNextCodePoint(utf8, pos);
        // Above U+FFFF a surrogate pair is needed: U+1D11E becomes D834 DD1E.
        if (code > 0xFFFF) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out + ">";
}

Int32 RbPdfBuffer::NewObject() {
    // The offset stays 0 until the object is written. The new size is the number, so numbering
    // starts at 1.
    offsets.push_back(0);
    return static_cast<Int32>(offsets.size());
}

void RbPdfWriteObject(RbPdfBuffer& buffer, Int32 number, std::string_view body) {
    // Recorded before the first byte is appended. The number must come from NewObject; at() throws
    // for 0 or one not yet taken.
    buffer.offsets.at(static_cast<std::size_t>(number) - 1) = buffer.bytes.size();
    buffer.bytes += Decimal(number);
    buffer.bytes += " 0 obj\n";
    buffer.bytes += body;
    buffer.bytes += "\nendobj\n";
}

void RbPdfWriteStream(RbPdfBuffer& buffer, Int32 number, std::string_view entries, std::string_view data) {
    buffer.offsets.at(static_cast<std::size_t>(number) - 1) = buffer.bytes.size();
    buffer.bytes += Decimal(number);
    buffer.bytes += " 0 obj\n<< ";
    buffer.bytes += entries;
    // The length covers the data alone; the line end before "endstream" is not part of it.
    buffer.bytes += " /Length " + Decimal(static_cast<Int64>(data.size())) + " >>\nstream\n";
    buffer.bytes += data;
    buffer.bytes += "\nendstream\nendobj\n";
}

RbLocalTime RbPdfNow() {
    if (const auto& clock = ClockForTesting()) return clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the time cannot be converted, the default moment in 1970 is used.
    if (!localtime_r(&now, &local)) return {};
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void RbSetPdfClockForTesting(std::function<RbLocalTime()> clock) {
    ClockForTesting() = std::move(clock);
}

std::string RbPdfFileBytes(const RbPageList& pages, const RbReport& report, const RbImageSource& images) {
    RbPdfBuffer buffer;
    // Room for what the pages' items take as operators, so that the buffer seldom grows.
    std::size_t items = 0;
    for (const RbPageItems& page : pages) items += page.size();
    buffer.bytes.reserve(4096 + 96 * items);
    // The header has to be in place before any object, since offsets count from the start of the
    // file.
    buffer.bytes.assign(kHeader);
    for (int i = 0; i < 5; ++i) buffer.NewObject();
    // Objects need not be written in number order: 3, 4 and 5 come first, 2 and 1 last, and the
    // offsets find them.
    RbPdfWriteObject(buffer, kRegularFontObject,
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    RbPdfWriteObject(
        buffer, kBoldFontObject,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    RbPdfWriteObject(buffer, kInfoObject,
                     "<< /Title " + RbPdfTextString(report.header.title) + " /Producer " +
                         RbPdfTextString(kProducer) + " /CreationDate " + CreationDate() + " >>");

    const RbPdfImageTable pictures = StorePictures(buffer, pages, images);
    const RbPdfFontTable faces = RbPdfEmbedFonts(buffer, pages);

    // Left open on purpose: each page adds its own faces and then the closing ">>".
    const std::string fonts =
        "/Font << /F1 " + Decimal(kRegularFontObject) + " 0 R /F2 " + Decimal(kBoldFontObject) + " 0 R ";
    const std::string media_box =
        "[0 0 " + RbFixed(kSheetWidthPoints, 2) + " " + RbFixed(kRbPdfSheetHeight, 2) + "]";
    std::string kids;
    for (const RbPageItems& page : pages) {
        const RbPdfPageStream stream = RbPdfPageContent(page, pictures, faces);
        // Each page takes two numbers, its content stream and then the page object that refers to
        // it.
        const Int32 content = buffer.NewObject();
        const Int32 page_object = buffer.NewObject();
        RbPdfWriteStream(buffer, content, "", stream.content);
        std::string resources = fonts + stream.fonts + ">>";
        if (!stream.xobjects.empty()) resources += " /XObject << " + stream.xobjects + ">>";
        RbPdfWriteObject(buffer, page_object,
                         "<< /Type /Page /Parent " + Decimal(kPagesObject) + " 0 R /MediaBox " + media_box +
                             " /Resources << " + resources + " >> /Contents " + Decimal(content) + " 0 R >>");
        // The order of the kids is the order of the pages in the file.
        kids += Decimal(page_object) + " 0 R ";
    }
    RbPdfWriteObject(
        buffer, kPagesObject,
        "<< /Type /Pages /Kids [" + kids + "] /Count " + Decimal(static_cast<Int64>(pages.size())) + " >>");
    RbPdfWriteObject(buffer, kCatalogObject, "<< /Type /Catalog /Pages " + Decimal(kPagesObject) + " 0 R >>");
    AppendCrossReference(buffer);
    // The bytes are a member of a local, so without the move the whole file would be copied.
    return std::move(buffer.bytes);
}

bool RbWritePdf(const Filename& path, const RbPageList& pages, const RbReport& report,
                const RbImageSource& images, std::string& error) {
    if (pages.empty()) {
        error = kNoPage;
        return false;
    }
    std::string bytes;
    try {
        // Runs before the path is opened, so running out of memory here leaves an older file
        // untouched.
        bytes = RbPdfFileBytes(pages, report, images);
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
    return WriteFile(path, bytes, error);
}

}  // namespace cinema
