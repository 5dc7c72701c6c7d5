/*
 * Converts between TiffImage and TIFF bytes in memory. EncodeTiff writes a little-endian file with
 * a single strip, while DecodeTiff takes either byte order and any number of strips, but reads
 * just the first directory. Decoding gathers the directory's fields into a map, checks them
 * against the supported kind and then joins the strips. Reader does no bounds checks in U16 and
 * U32, so a read must be covered by Has or by an earlier size check.
 */
#include "tiff_codec.h"

#include <map>

namespace cinema::detail {

namespace {

// EncodeTiff writes its entries in this ascending order, which TIFF requires of a directory.
enum Tag : std::uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kExtraSamples = 338,
};

enum FieldType : std::uint16_t { kShort = 3, kLong = 4 };

// Low byte first, to match the "II" header; bits above the lower 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

class Reader {
public:
    Reader(std::span<const std::uint8_t> b, bool little) : bytes_(b), little_(little) {}
    // Offsets come from 32-bit file values, so the 64-bit sum cannot wrap.
    bool Has(std::uint64_t offset, std::uint64_t n) const { return offset + n <= bytes_.size(); }
    std::uint32_t U16(std::uint64_t o) const {
        return little_ ? bytes_[o] | (bytes_[o + 1] << 8) : (bytes_[o] << 8) | bytes_[o + 1];
    }
    std::uint32_t U32(std::uint64_t o) const {
        return little_ ? U16(o) | (U16(o + 2) << 16) : (U16(o) << 16) | U16(o + 2);
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool little_;
};

}  // namespace

std::vector<std::uint8_t> EncodeTiff(const TiffImage& image) {
    const std::uint32_t data_size = static_cast<std::uint32_t>(image.pixels.size());
    const bool alpha = image.channels == 4;
    // Must equal the number of entry calls below, since readers find the end of the directory from
    // it.
    const std::uint16_t entries = alpha ? 11 : 10;
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    // Header, then the pixels, then the bits-per-sample array, then the directory.
    const std::uint32_t bits_offset = 8 + data_size + (data_size & 1);
    // Padding keeps both offsets even. A 1x1 RGB image has 3 data bytes, so the bits array starts
    // at 8 + 3 + 1 = 12 and the directory at 12 + 6 = 18.
    const std::uint32_t ifd_offset = bits_offset + 2 * image.channels + ((2 * image.channels) & 1 ? 1 : 0);
    Put32(out, ifd_offset);
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    if (data_size & 1) out.push_back(0);
    for (int i = 0; i < image.channels; ++i) Put16(out, 8);
    while (out.size() < ifd_offset) out.push_back(0);
    Put16(out, entries);
    // An entry's value field is four bytes. A single SHORT fills the first two and is padded;
    // otherwise the field holds a LONG or the offset of values that do not fit.
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        Put16(out, tag);
        Put16(out, type);
        Put32(out, count);
        if (type == kShort && count == 1) {
            Put16(out, value);
            Put16(out, 0);
        } else {
            Put32(out, value);
        }
    };
    entry(kImageWidth, kLong, 1, static_cast<std::uint32_t>(image.width));
    entry(kImageLength, kLong, 1, static_cast<std::uint32_t>(image.height));
    // Three or four SHORTs take 6 or 8 bytes, too many for the value field, so the offset of the
    // array goes here.
    entry(kBitsPerSample, kShort, image.channels, bits_offset);
    entry(kCompression, kShort, 1, 1);
    entry(kPhotometric, kShort, 1, 2);
    // The one strip begins right after the 8-byte header and holds all rows.
    entry(kStripOffsets, kLong, 1, 8);
    entry(kSamplesPerPixel, kShort, 1, image.channels);
    entry(kRowsPerStrip, kLong, 1, static_cast<std::uint32_t>(image.height));
    entry(kStripByteCounts, kLong, 1, data_size);
    entry(kPlanarConfig, kShort, 1, 1);
    if (alpha) entry(kExtraSamples, kShort, 1, 2);
    // A zero offset to the next directory ends the chain.
    Put32(out, 0);
    return out;
}

bool IsTiff(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

std::optional<TiffImage> DecodeTiff(std::span<const std::uint8_t> bytes, std::int64_t max_pixels) {
    if (!IsTiff(bytes)) return std::nullopt;
    const Reader r(bytes, bytes[0] == 'I');
    const std::uint64_t ifd = r.U32(4);
    if (!r.Has(ifd, 2)) return std::nullopt;
    const std::uint32_t count = r.U16(ifd);
    // Checks all 12-byte entries at once, so the loop below can read them without further checks.
    if (!r.Has(ifd + 2, std::uint64_t(count) * 12)) return std::nullopt;
    struct Field {
        std::uint32_t type, count;
        std::uint64_t at;  // where the value or its offset lies
    };
    std::map<std::uint32_t, Field> fields;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t e = ifd + 2 + 12 * std::uint64_t(i);
        // If a tag is repeated, the later entry replaces the earlier one.
        fields[r.U16(e)] = Field{r.U16(e + 2), r.U32(e + 4), e + 8};
    }
    // The i-th value of a SHORT or LONG field.
    const auto value = [&](std::uint32_t tag, std::uint32_t i,
                           std::uint32_t def) -> std::optional<std::uint32_t> {
        const auto it = fields.find(tag);
        // An absent field yields the default, whereas a present but unusable one yields an empty
        // result.
        if (it == fields.end()) return def;
        const Field& f = it->second;
        const std::uint32_t size = f.type == kShort ? 2 : f.type == kLong ? 4 : 0;
        if (size == 0 || i >= f.count) return std::nullopt;
        // Values that fit in four bytes sit in the entry itself: two SHORTs are inline, three take
        // 6 bytes and lie at the stored offset.
        const std::uint64_t base = std::uint64_t(size) * f.count <= 4 ? f.at : r.U32(f.at);
        const std::uint64_t at = base + std::uint64_t(size) * i;
        if (!r.Has(at, size)) return std::nullopt;
        return size == 2 ? r.U16(at) : r.U32(at);
    };
    const auto width = value(kImageWidth, 0, 0), height = value(kImageLength, 0, 0);
    const auto samples = value(kSamplesPerPixel, 0, 1);
    if (!width || !height || !samples || *width == 0 || *height == 0) return std::nullopt;
    if (std::int64_t(*width) * *height > max_pixels) return std::nullopt;
    if (*samples != 3 && *samples != 4) return std::nullopt;
    for (std::uint32_t i = 0; i < *samples; ++i) {
        // An empty optional never equals 8u, so a malformed field is refused along with a wrong
        // depth. A missing field counts as 1 and is refused too.
        if (value(kBitsPerSample, i, 1) != 8u) return std::nullopt;
    }
    if (value(kCompression, 0, 1) != 1u || value(kPhotometric, 0, 0) != 2u ||
        value(kPlanarConfig, 0, 1) != 1u) {
        return std::nullopt;
    }
    const auto strips = fields.find(kStripOffsets);
    if (strips == fields.end()) return std::nullopt;
    TiffImage image;
    image.width = static_cast<std::int32_t>(*width);
    image.height = static_cast<std::int32_t>(*height);
    image.channels = static_cast<int>(*samples);
    const std::uint64_t total = std::uint64_t(*width) * *height * *samples;
    image.pixels.reserve(total);
    for (std::uint32_t s = 0; s < strips->second.count && image.pixels.size() < total; ++s) {
        const auto offset = value(kStripOffsets, s, 0);
        // Missing byte counts read as zero; such strips add no pixels and the final size check
        // refuses the image.
        const auto length = value(kStripByteCounts, s, 0);
        if (!offset || !length || !r.Has(*offset, *length)) return std::nullopt;
        // Bytes beyond the image's total are ignored, as when the last strip is padded.
        const std::uint64_t take = std::min<std::uint64_t>(*length, total - image.pixels.size());
        image.pixels.insert(image.pixels.end(), bytes.begin() + *offset, bytes.begin() + *offset + take);
    }
    // Strips that run out early are refused, so a returned image has exactly width * height *
    // channels bytes.
    if (image.pixels.size() != total) return std::nullopt;
    return image;
}

}  // namespace cinema::detail
