/*
 * Turns 8-bit RGB or RGBA pixels into a PNG file in memory. The default path filters the rows in
 * parallel, and DeflateFixedHuffman compresses them with hash buckets, prebuilt code tables and a
 * bit writer; the fast path leaves the rows unfiltered and hands them to libdeflate. Either way
 * PngFile wraps the zlib stream in chunks. An empty vector reports refused arguments or a failed
 * compression. The code tables are shared read-only between threads, while the fast path's row
 * buffer belongs to its thread.
 */
#include "png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "host/parallel.h"

namespace cinema::detail {

namespace {

// Must stay a power of two, because Hash masks with this number less one.
constexpr int kHashBuckets = 16384;
// Distances stay below this, so 32767 is the farthest match and the last index of the distance
// table.
constexpr std::int64_t kWindow = 32768;
constexpr int kMaxMatch = 258;
// Rows of a picture a worker filters at a time.
constexpr std::int64_t kFilterRowsPerChunk = 16;
// libdeflate's level for the fast compression: its fastest.
constexpr int kFastLevel = 1;
// The fast compression's rows kept per thread, at most.
constexpr std::size_t kKeptRowBytes = std::size_t(64) << 20;

// Entry j is the shortest length of symbol 257 + j. The closing 259 is no symbol: it stops the
// search in Tables for length 258 at j = 28.
constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Entry j is the shortest distance of code j; the closing 32768 only ends the search for the
// largest distances.
constexpr std::uint16_t kDistanceBase[] = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,  193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
constexpr std::uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate sends Huffman codes from their top bit, while BitWriter fills bytes from the low bit, so
// codes are turned round once here. For example 0x30 in 8 bits, 00110000, becomes 00001100. Extra
// bits are not reversed.
std::uint32_t Reversed(std::uint32_t code, int bits) {
    std::uint32_t r = 0;
    while (bits--) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// A code and its bit count, bits in the order they are written.
struct Code {
    std::uint32_t bits = 0;
    int count = 0;
};

struct CodeTables {
    std::array<Code, 288> symbol;            // the fixed literal/length codes
    std::array<Code, kMaxMatch + 1> length;  // a match length's symbol and extra bits, 3..258
    std::array<Code, kWindow> distance;      // a distance's code and extra bits, 1..32767
};

const CodeTables& Tables() {
    // Built on first use; a function's static is initialised by one thread while others wait, so
    // the filled tables need no lock.
    static const CodeTables tables = [] {
        CodeTables t;
        // Deflate's fixed code: 8 bits for 0..143, 9 for 144..255, 7 for 256..279 and 8 for
        // 280..287.
        for (int n = 0; n < 288; ++n) {
            if (n <= 143)
                t.symbol[n] = {Reversed(0x30 + n, 8), 8};
            else if (n <= 255)
                t.symbol[n] = {Reversed(0x190 + n - 144, 9), 9};
            else if (n <= 279)
                t.symbol[n] = {Reversed(n - 256, 7), 7};
            else
                t.symbol[n] = {Reversed(0xc0 + n - 280, 8), 8};
        }
        // Joins symbol and extra bits into one write. Length 14 falls at j = 9, symbol 266 with 7
        // bits, and one extra bit of value 14 - 13 = 1 goes above them, 8 bits in all.
        for (int len = 3; len <= kMaxMatch; ++len) {
            int j = 0;
            while (len > kLengthBase[j + 1] - 1) ++j;
            const Code s = t.symbol[static_cast<std::size_t>(j + 257)];
            t.length[static_cast<std::size_t>(len)] = {
                s.bits | (static_cast<std::uint32_t>(len - kLengthBase[j]) << s.count),
                s.count + kLengthExtra[j]};
        }
        // Distance codes are 5 bits each. Distance 100 falls at j = 13, base 97: its code takes 5
        // bits and the value 3 goes above it in 5 extra bits, 10 in all.
        for (int d = 1; d < kWindow; ++d) {
            int j = 0;
            while (d > kDistanceBase[j + 1] - 1) ++j;
            t.distance[static_cast<std::size_t>(d)] = {
                Reversed(static_cast<std::uint32_t>(j), 5) |
                    (static_cast<std::uint32_t>(d - kDistanceBase[j]) << 5),
                5 + kDistanceExtra[j]};
        }
        return t;
    }();
    return tables;
}

// Reads three bytes from p, which must all exist. Equal triples share a bucket, but different ones
// can too, so a candidate still has to be compared byte by byte.
std::uint32_t Hash(const std::uint8_t* p) {
    std::uint32_t h =
        p[0] + (static_cast<std::uint32_t>(p[1]) << 8) + (static_cast<std::uint32_t>(p[2]) << 16);
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return h & (kHashBuckets - 1);
}

// The bytes a and b have in common from their start, at most `limit` and 258.
int CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::int64_t limit) {
    // The limit keeps reads of b within the data. The two ranges may overlap, which deflate
    // allows: a run of one byte is a match at distance 1.
    const int n = static_cast<int>(std::min<std::int64_t>(limit, kMaxMatch));
    int k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= n; k += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            // On a little-endian machine the lowest differing bit lies in the first differing
            // byte: bit 19 means 19 >> 3 = 2 more equal bytes.
            if (const std::uint64_t d = x ^ y) return k + (std::countr_zero(d) >> 3);
        }
    }
    while (k < n && a[k] == b[k]) ++k;
    return k;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Fewer than 32 bits wait between calls and the longest code here has 18 (a distance with 13
    // extra bits), so 64 bits hold both. A code must have no bits set above its count, since it is
    // merged by OR.
    void Add(Code c) {
        buffer_ |= static_cast<std::uint64_t>(c.bits) << count_;
        count_ += c.count;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(buffer_ >> (8 * i)));
            buffer_ >>= 32;
            count_ -= 32;
        }
    }
    // The bits left, the last byte padded with zeros.
    void Finish() {
        // Up to 31 bits can be waiting: 11 of them make two bytes, and the count runs 11, 3, -5,
        // hence the reset to 0 below.
        for (; count_ > 0; count_ -= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
        }
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

// The candidates of each hash bucket, oldest first: at most 2 x quality; a full bucket drops its older half
// before it takes the next.
class MatchBuckets {
public:
    // One flat array holds room for 2 x quality positions per bucket, 10 at quality 5. Positions
    // are 32-bit, which is why DeflateFixedHuffman limits its input size.
    explicit MatchBuckets(int quality)
        : quality_(quality),
          positions_(static_cast<std::size_t>(kHashBuckets) * 2 * quality),
          counts_(kHashBuckets, 0) {}
    // The pointer leads into the shared array, and n is the count at this moment. An Add to the
    // same bucket may move its entries, so fetch the list again afterwards.
    const std::int32_t* Of(std::uint32_t h, int& n) const {
        n = counts_[h];
        return &positions_[static_cast<std::size_t>(h) * 2 * quality_];
    }
    void Add(std::uint32_t h, std::int32_t position) {
        std::int32_t* list = &positions_[static_cast<std::size_t>(h) * 2 * quality_];
        int& n = counts_[h];
        if (n == 2 * quality_) {
            // Keeps the newer half, whose distances are shorter and which stays within the window
            // longer.
            std::memmove(list, list + quality_, sizeof(std::int32_t) * static_cast<std::size_t>(quality_));
            n = quality_;
        }
        list[n++] = position;
    }

private:
    int quality_;
    std::vector<std::int32_t> positions_;
    std::vector<int> counts_;
};

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Starts from 1, the initial value of an Adler-32 sum.
std::uint32_t Adler32(const std::uint8_t* data, std::int64_t size) {
    return static_cast<std::uint32_t>(adler32_z(1, data, static_cast<std::size_t>(size)));
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 12 the estimate is 18, and the distances 8, 2 and 6 choose b.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// The byte of filter `type` at byte i of a row (`up` the row above, null on the first row).
std::uint8_t Filtered(int type, const std::uint8_t* z, const std::uint8_t* up, std::int64_t i, int n) {
    // n is the bytes per pixel, so the left neighbour is the same channel of the pixel before.
    // Neighbours outside the picture count as 0. All of them are source bytes, not filtered ones,
    // so rows do not depend on each other's results.
    const int left = i >= n ? z[i - n] : 0;
    const int above = up ? up[i] : 0;
    const int corner = up && i >= n ? up[i - n] : 0;
    switch (type) {
        case 1:
            return static_cast<std::uint8_t>(z[i] - left);
        case 2:
            return static_cast<std::uint8_t>(z[i] - above);
        case 3:
            return static_cast<std::uint8_t>(z[i] - ((left + above) >> 1));
        case 4:
            return static_cast<std::uint8_t>(z[i] - Paeth(left, above, corner));
        default:
            return z[i];
    }
}

// One row into `out` (its filter byte first): of the five filters the one whose bytes, read as signed, sum to
// the least in magnitude, the first of equals.
void FilterRow(const std::uint8_t* z, const std::uint8_t* up, std::int64_t row_bytes, int n,
               std::uint8_t* out) {
    std::int64_t sums[5] = {0, 0, 0, 0, 0};
    for (std::int64_t i = 0; i < row_bytes; ++i) {
        for (int type = 0; type < 5; ++type)
            sums[type] += std::abs(static_cast<int>(static_cast<std::int8_t>(Filtered(type, z, up, i, n))));
    }
    int best = 0;
    for (int type = 1; type < 5; ++type) {
        if (sums[type] < sums[best]) best = type;
    }
    out[0] = static_cast<std::uint8_t>(best);
    for (std::int64_t i = 0; i < row_bytes; ++i) out[1 + i] = Filtered(best, z, up, i, n);
}

// tag must hold four characters. The length counts the data alone.
void AppendChunk(std::vector<std::uint8_t>& png, const char* tag, const std::uint8_t* data,
                 std::size_t size) {
    AppendBigEndian(png, static_cast<std::uint32_t>(size));
    // Marks the tag, where the checksum begins: a PNG CRC covers tag and data but not the length.
    const std::size_t start = png.size();
    png.insert(png.end(), tag, tag + 4);
    if (size > 0) png.insert(png.end(), data, data + size);
    AppendBigEndian(png, static_cast<std::uint32_t>(
                             crc32_z(0, png.data() + start, static_cast<std::size_t>(png.size() - start))));
}

}  // namespace

// Makes a complete zlib stream of one block with fixed codes, falling back to stored blocks when
// that is smaller. Null data with a size, a negative size or one that 32-bit positions cannot hold
// returns an empty vector. A higher quality keeps more candidates per bucket and so searches
// longer; values below 5 count as 5.
std::vector<std::uint8_t> DeflateFixedHuffman(const std::uint8_t* data, std::int64_t size, int quality) {
    if ((!data && size > 0) || size < 0 || size >= std::numeric_limits<std::int32_t>::max()) return {};
    quality = std::max(quality, 5);
    const CodeTables& codes = Tables();
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size / 4 + 64));
    // The two header bytes read as one number, 0x785e = 30814 = 31 x 994, must be a multiple of
    // 31, so neither can change alone.
    out.push_back(0x78);  // a 32 KiB window
    out.push_back(0x5e);  // level 1
    BitWriter bits(out);
    bits.Add({1, 1});  // the last block
    bits.Add({1, 2});  // fixed Huffman codes
    MatchBuckets buckets(quality);
    std::int64_t i = 0;
    // The look-ahead hashes bytes i + 1 to i + 3, so the loop stops while three bytes remain; they
    // are written as literals below.
    while (i < size - 3) {
        std::uint32_t h = Hash(data + i);
        // The shortest length deflate can code. Since the test below is >=, a length of 3 is
        // accepted, and of equal matches the later candidate wins, which is nearer and never costs
        // more extra bits.
        int best = 3;
        std::int64_t found = -1;
        int n = 0;
        const std::int32_t* list = buckets.Of(h, n);
        for (int j = 0; j < n; ++j) {
            // Keeps the distance at 32767 or less, the end of the distance table.
            if (list[j] > i - kWindow) {
                const int d = CommonLength(data + list[j], data + i, size - i);
                if (d >= best) {
                    best = d;
                    found = list[j];
                }
            }
        }
        // Added after the search, so that a position cannot match itself, and before the
        // look-ahead, so that the next byte can match it at distance 1.
        buckets.Add(h, static_cast<std::int32_t>(i));
        if (found >= 0) {
            // A longer match from the next byte makes this byte a literal.
            h = Hash(data + i + 1);
            list = buckets.Of(h, n);
            for (int j = 0; j < n; ++j) {
                // The same window test, measured from i + 1.
                if (list[j] > i - (kWindow - 1) &&
                    CommonLength(data + list[j], data + i + 1, size - i - 1) > best) {
                    // The next round searches again from i + 1 and finds the longer match there.
                    found = -1;
                    break;
                }
            }
        }
        if (found >= 0) {
            bits.Add(codes.length[static_cast<std::size_t>(best)]);
            bits.Add(codes.distance[static_cast<std::size_t>(i - found)]);
            // Positions inside the match are passed over without entering the buckets, which saves
            // time at the cost of some later matches.
            i += best;
        } else {
            bits.Add(codes.symbol[data[i]]);
            ++i;
        }
    }
    for (; i < size; ++i) bits.Add(codes.symbol[data[i]]);
    bits.Add(codes.symbol[256]);  // end of block
    bits.Finish();
    // Stored blocks when the codes came out larger.
    const std::int64_t blocks = (size + 32766) / 32767;
    // Compares with the stored form: 2 header bytes, the data and 5 bytes for each block. For
    // 70000 bytes that is 3 blocks and 70017 bytes. The checksum is in neither count.
    if (static_cast<std::int64_t>(out.size()) > size + 2 + blocks * 5) {
        // Keeps the zlib header and drops the coded block.
        out.resize(2);
        for (std::int64_t j = 0; j < size;) {
            const auto length = static_cast<std::uint32_t>(std::min<std::int64_t>(size - j, 32767));
            // The lowest bit marks the last block; the zero bits above it are the stored type and
            // the padding to a whole byte.
            out.push_back(size - j == length ? 1 : 0);
            // The length and then its complement, each low byte first: 32767 is written as ff 7f
            // 00 80.
            out.push_back(static_cast<std::uint8_t>(length));
            out.push_back(static_cast<std::uint8_t>(length >> 8));
            out.push_back(static_cast<std::uint8_t>(~length));
            out.push_back(static_cast<std::uint8_t>(~length >> 8));
            out.insert(out.end(), data + j, data + j + length);
            j += length;
        }
    }
    // The checksum is of the uncompressed data, so it is the same for either form.
    AppendBigEndian(out, Adler32(data, size));
    return out;
}

namespace {

// The filtered rows of the default: each row behind the filter its bytes chose, the rows side by side.
std::vector<std::uint8_t> FilteredRows(const std::uint8_t* pixels, std::int32_t height,
                                       std::int64_t row_bytes, int channels) {
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>((row_bytes + 1) * height));
    // Each row reads source pixels and writes its own row_bytes + 1 output bytes, so chunks can
    // run in any order without a lock.
    const auto filter = [&](cinema::Int64 first, cinema::Int64 end) {
        for (cinema::Int64 y = first; y < end; ++y) {
            const std::uint8_t* z = pixels + y * row_bytes;
            FilterRow(z, y > 0 ? z - row_bytes : nullptr, row_bytes, channels,
                      filtered.data() + y * (row_bytes + 1));
        }
    };
    // If the parallel run reports failure, this thread filters all rows itself; rows already done
    // get the same bytes again.
    if (!maxon::ParallelForChunks(0, height, kFilterRowsPerChunk, filter)) filter(0, height);
    return filtered;
}

// The rows of the fast compression, unfiltered (filter byte 0), into `rows`: pixels of `channels` bytes
// each, or, with an alpha plane, RGB pixels with their alpha woven in.
void UnfilteredRows(const std::uint8_t* pixels, int channels, const std::uint8_t* alpha, std::int32_t width,
                    std::int32_t height, std::vector<std::uint8_t>& rows) {
    const std::size_t in_bytes = static_cast<std::size_t>(width) * channels;
    const std::size_t row_bytes = alpha ? static_cast<std::size_t>(width) * 4 : in_bytes;
    // A reused vector keeps old bytes, so each row below has to write its filter byte and all its
    // pixels.
    rows.resize((row_bytes + 1) * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::uint8_t* out = rows.data() + y * (row_bytes + 1);
        *out++ = 0;
        const std::uint8_t* in = pixels + y * in_bytes;
        if (!alpha) {
            std::memcpy(out, in, row_bytes);
            continue;
        }
        const std::uint8_t* a = alpha + y * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = a[x];
        }
    }
}

// The zlib stream of libdeflate's fastest level; empty when it cannot be made.
std::vector<std::uint8_t> DeflateFast(const std::vector<std::uint8_t>& data) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(kFastLevel), &libdeflate_free_compressor);
    if (!compressor) return {};
    // The bound leaves room for the worst case. libdeflate returns 0 when the output does not fit,
    // so the resize below then yields the empty result that EncodeFast checks.
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return out;
}

// The PNG file around a zlib stream of its rows.
std::vector<std::uint8_t> PngFile(const std::vector<std::uint8_t>& stream, std::int32_t width,
                                  std::int32_t height, int channels) {
    std::vector<std::uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    // Everything around the stream takes 57 bytes (8 of signature, 25 for IHDR, 12 each around
    // IDAT and for IEND), so 64 avoids a second allocation.
    png.reserve(stream.size() + 64);
    std::uint8_t header[13];
    for (int k = 0; k < 4; ++k) {
        header[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * k));
        header[4 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * k));
    }
    header[8] = 8;                      // bits a channel
    header[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
    // Compression method, filter method and no interlacing.
    header[10] = header[11] = header[12] = 0;
    AppendChunk(png, "IHDR", header, sizeof header);
    AppendChunk(png, "IDAT", stream.data(), stream.size());
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}

// The fast compression's file: the rows kept per thread, so that a thread saving picture after picture
// reuses their memory rather than touching fresh pages each time.
std::vector<std::uint8_t> EncodeFast(const std::uint8_t* pixels, int channels, const std::uint8_t* alpha,
                                     std::int32_t width, std::int32_t height) {
    thread_local std::vector<std::uint8_t> rows;
    UnfilteredRows(pixels, channels, alpha, width, height, rows);
    const std::vector<std::uint8_t> stream = DeflateFast(rows);
    // Swapping with an empty vector gives the memory back, which clear would not. A 5000 x 5000
    // RGBA picture needs about 100 million bytes and is let go; smaller buffers stay for the next
    // picture.
    if (rows.capacity() > kKeptRowBytes) std::vector<std::uint8_t>().swap(rows);
    return stream.empty() ? std::vector<std::uint8_t>()
                          : PngFile(stream, width, height, alpha ? 4 : channels);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    int channels, PngCompression compression) {
    if (!pixels || (channels != 3 && channels != 4) || width < 1 || height < 1) return {};
    const std::int64_t row_bytes = static_cast<std::int64_t>(width) * channels;
    // One filter byte is added per row: 1920 x 1080 RGB gives 5761 x 1080 = 6221880 bytes.
    const std::int64_t filtered_size = (row_bytes + 1) * height;
    // DeflateFixedHuffman would return an empty stream for such a size, and PngFile would wrap it
    // into a file without pixels, so the size is refused here.
    if (filtered_size >= std::numeric_limits<std::int32_t>::max()) return {};
    if (compression == PngCompression::Fast) return EncodeFast(pixels, channels, nullptr, width, height);
    const std::vector<std::uint8_t> filtered = FilteredRows(pixels, height, row_bytes, channels);
    return PngFile(DeflateFixedHuffman(filtered.data(), filtered_size), width, height, channels);
}

// Takes colours as packed RGB and transparency as one byte per pixel in a separate plane. A null
// alpha gives an RGB file, otherwise RGBA.
std::vector<std::uint8_t> EncodePngPlanes(const std::uint8_t* rgb, const std::uint8_t* alpha,
                                          std::int32_t width, std::int32_t height,
                                          PngCompression compression) {
    if (!rgb || width < 1 || height < 1) return {};
    const int channels = alpha ? 4 : 3;
    const std::int64_t filtered_size = (static_cast<std::int64_t>(width) * channels + 1) * height;
    if (filtered_size >= std::numeric_limits<std::int32_t>::max()) return {};
    if (compression == PngCompression::Default) {
        if (!alpha) return EncodePng(rgb, width, height, 3);
        // Filtering needs whole RGBA pixels, so the planes are first merged into a temporary copy.
        // The size check above has already bounded n.
        const std::size_t n = static_cast<std::size_t>(width) * height;
        std::vector<std::uint8_t> rgba(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::copy_n(rgb + i * 3, 3, &rgba[i * 4]);
            rgba[i * 4 + 3] = alpha[i];
        }
        return EncodePng(rgba.data(), width, height, 4);
    }
    // UnfilteredRows weaves the alpha in while it builds the rows, which spares that copy.
    return EncodeFast(rgb, 3, alpha, width, height);
}

}  // namespace cinema::detail
