// The packed database container of catalogue_cipher.h: a 16-byte header ("HLXZ", the version, the inflated
// size in 7 little-endian bytes) and one zlib stream. The packer ends every 1 MiB of the database with a
// full flush (an empty stored block, after which nothing refers back), so that the reader can inflate the
// pieces between the flush points side by side; a stream without them (an older file) is inflated whole.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "db/catalogue_cipher.h"

namespace common_ketra {

namespace {

constexpr char kPackedMagic[4] = {'H', 'L', 'X', 'Z'};
constexpr std::size_t kPackedHeaderBytes = 16;
constexpr std::size_t kCountingScratchBytes = 65536;

// What the packer inflates to between two full flushes.
constexpr std::size_t kPackedPieceBytes = std::size_t{1} << 20;
// The bytes of the empty stored block that a full flush writes, after the block's header bits.
constexpr std::uint8_t kFlushMarker[4] = {0x00, 0x00, 0xff, 0xff};
// An empty final block with fixed codes: ends a piece so that a whole-buffer decoder takes it as a stream.
constexpr std::uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};
constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::size_t kZlibTrailerBytes = 4;
constexpr unsigned kMaxInflateThreads = 16;

std::string InflateFailureText(const std::string& why) {
    return "cannot inflate the database container: " + why;
}

// libdeflate's whole-buffer decoder: true only when the stream inflates to exactly `size` bytes (what follows
// the stream is ignored).
bool InflateAtOnce(const std::uint8_t* stream, std::size_t stream_bytes, std::uint8_t* out,
                   std::size_t size) {
    libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
    if (!decoder) return false;
    std::uint8_t none = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decoder, stream, stream_bytes, size > 0 ? out : &none, size, nullptr);
    libdeflate_free_decompressor(decoder);
    return result == LIBDEFLATE_SUCCESS;
}

struct StreamingInflate {
    int rc = Z_OK;
    std::uint64_t inflated = 0;
    std::string text;  // zlib's text for a failure
};

// zlib's streaming inflate into `out` (`size` bytes); a longer stream is inflated on into scratch space only
// to count its length, up to the accepted maximum. Memory stays at the output and the scratch space.
StreamingInflate InflateStreaming(const std::uint8_t* stream_bytes, std::size_t stream_size,
                                  std::uint8_t* out, std::size_t size) {
    StreamingInflate r;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        r.rc = Z_MEM_ERROR;
        r.text = zError(Z_MEM_ERROR);
        return r;
    }
    const std::uint8_t* next_in = stream_bytes;
    std::size_t left_in = stream_size;
    auto feed = [&] {
        const std::size_t piece = std::min<std::size_t>(left_in, UINT_MAX);
        stream.next_in = const_cast<Bytef*>(next_in);
        stream.avail_in = static_cast<uInt>(piece);
        next_in += piece;
        left_in -= piece;
    };
    feed();
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(size);
    std::vector<std::uint8_t> scratch;
    int rc = Z_OK;
    while (true) {
        if (stream.avail_out == 0) {
            if (stream.total_out > kMaxPackedDatabaseBytes) {
                rc = Z_STREAM_END;
                break;
            }
            scratch.resize(kCountingScratchBytes);
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
        }
        if (stream.avail_in == 0 && left_in > 0) feed();
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && stream.avail_out == 0) continue;
        if (rc != Z_OK) break;
        if (stream.avail_in == 0 && left_in == 0 && stream.avail_out > 0) {
            rc = Z_BUF_ERROR;  // the input ended inside the stream
            break;
        }
    }
    r.rc = rc;
    r.inflated = stream.total_out;
    r.text = stream.msg ? stream.msg : zError(rc);
    inflateEnd(&stream);
    return r;
}

// Where each piece of a flushed stream starts in the deflate data that follows the zlib header: just after
// each flush marker. Empty when the markers do not cut the data into exactly `pieces` pieces (an older
// stream, or marker bytes that compressed data happens to hold: the stream is then inflated whole).
std::vector<std::size_t> PieceStarts(const std::uint8_t* data, std::size_t size, std::size_t pieces) {
    std::vector<std::size_t> starts{0};
    const std::uint8_t* at = data;
    const std::uint8_t* const end = data + size;
    while (at + sizeof(kFlushMarker) <= end) {
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!zero || zero + sizeof(kFlushMarker) > end) break;
        if (std::memcmp(zero, kFlushMarker, sizeof(kFlushMarker)) == 0) {
            if (starts.size() == pieces) return {};
            starts.push_back(static_cast<std::size_t>(zero - data) + sizeof(kFlushMarker));
            at = zero + sizeof(kFlushMarker);
        } else {
            at = zero + 1;
        }
    }
    return starts.size() == pieces ? starts : std::vector<std::size_t>();
}

struct Piece {
    std::size_t begin = 0;  // in the deflate data
    std::size_t end = 0;    // the next piece's start; the last piece runs to the end of the container
    std::size_t out = 0;    // in the output
    std::size_t size = 0;   // inflated
    std::uint32_t adler = 1;
    std::size_t used = 0;  // deflate bytes the last piece took, so that its trailer follows
    bool ok = false;
};

// One piece, inflated into its place with no earlier data to refer to; a piece before the last must end at
// its flush marker exactly.
void InflatePiece(libdeflate_decompressor* decoder, const std::uint8_t* data, bool last, std::uint8_t* output,
                  std::vector<std::uint8_t>& scratch, Piece& piece) {
    const std::size_t length = piece.end - piece.begin;
    std::uint8_t none = 0;
    std::uint8_t* out = piece.size > 0 ? output + piece.out : &none;
    if (last) {
        piece.ok = libdeflate_deflate_decompress_ex(decoder, data + piece.begin, length, out, piece.size,
                                                    &piece.used, nullptr) == LIBDEFLATE_SUCCESS;
    } else {
        scratch.assign(data + piece.begin, data + piece.end);
        scratch.insert(scratch.end(), std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock));
        std::size_t used = 0;
        piece.ok = libdeflate_deflate_decompress_ex(decoder, scratch.data(), scratch.size(), out, piece.size,
                                                    &used, nullptr) == LIBDEFLATE_SUCCESS &&
                   used == scratch.size();
    }
    if (piece.ok) piece.adler = libdeflate_adler32(1, out, piece.size);
}

// Inflates a flushed stream's pieces on the machine's cores into `output` (`size` bytes) and checks the
// stream's checksum against that of the pieces joined. False when the stream has no flush points that cut it
// into 1 MiB pieces, or when any piece or the checksum fails: the caller then inflates it whole, which also
// tells why it fails.
bool InflatePieces(const std::uint8_t* stream, std::size_t stream_bytes, std::uint8_t* output,
                   std::size_t size) {
    const std::size_t pieces = (size + kPackedPieceBytes - 1) / kPackedPieceBytes;
    if (pieces < 2 || stream_bytes < kZlibHeaderBytes + kZlibTrailerBytes) return false;
    const unsigned cmf = stream[0], flg = stream[1];
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0) return false;
    const std::uint8_t* data = stream + kZlibHeaderBytes;
    const std::size_t data_bytes = stream_bytes - kZlibHeaderBytes;
    const std::vector<std::size_t> starts = PieceStarts(data, data_bytes, pieces);
    if (starts.empty()) return false;

    std::vector<Piece> work(pieces);
    for (std::size_t k = 0; k < pieces; ++k) {
        work[k].begin = starts[k];
        work[k].end = k + 1 < pieces ? starts[k + 1] : data_bytes;
        work[k].out = k * kPackedPieceBytes;
        work[k].size = std::min(kPackedPieceBytes, size - work[k].out);
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto run = [&] {
        libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
        if (!decoder) {
            failed = true;
            return;
        }
        std::vector<std::uint8_t> scratch;
        for (std::size_t k = next++; k < pieces && !failed.load(std::memory_order_relaxed); k = next++) {
            try {
                InflatePiece(decoder, data, k + 1 == pieces, output, scratch, work[k]);
            } catch (const std::bad_alloc&) {
                work[k].ok = false;
            }
            if (!work[k].ok) failed = true;
        }
        libdeflate_free_decompressor(decoder);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto helpers =
        static_cast<unsigned>(std::min<std::size_t>({cores, kMaxInflateThreads, pieces}) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // the calling thread takes the pieces left
        }
    }
    run();
    for (std::thread& thread : threads) thread.join();
    if (failed) return false;

    const Piece& last = work.back();
    const std::size_t trailer = kZlibHeaderBytes + last.begin + last.used;
    if (trailer + kZlibTrailerBytes > stream_bytes) return false;
    std::uint32_t adler = work.front().adler;
    for (std::size_t k = 1; k < pieces; ++k) {
        adler = static_cast<std::uint32_t>(
            adler32_combine(adler, work[k].adler, static_cast<z_off_t>(work[k].size)));
    }
    const std::uint32_t stored =
        (std::uint32_t{stream[trailer]} << 24) | (std::uint32_t{stream[trailer + 1]} << 16) |
        (std::uint32_t{stream[trailer + 2]} << 8) | std::uint32_t{stream[trailer + 3]};
    return adler == stored;
}

template <typename Buffer>
bool Unpack(std::span<const std::uint8_t> container, Buffer* output, std::string* message) {
    auto fail = [&](std::string text) {
        if (output) output->clear();
        if (message) *message = std::move(text);
        return false;
    };
    if (!IsPackedDatabase(container)) return fail("not a packed database");
    if (!output) return fail("no output buffer");
    output->clear();
    if (container[4] != kPackedContainerVersion) {
        return fail("unsupported container version " + std::to_string(container[4]) + " (this build reads " +
                    std::to_string(kPackedContainerVersion) + ")");
    }
    std::uint64_t announced = 0;
    for (int i = 0; i < 7; ++i) announced |= static_cast<std::uint64_t>(container[8 + i]) << (8 * i);
    if (announced > kMaxPackedDatabaseBytes) {
        return fail("container announces " + std::to_string(announced) +
                    " bytes, beyond the accepted maximum");
    }
    const std::size_t size = static_cast<std::size_t>(announced);
    try {
        output->resize(size);
    } catch (const std::bad_alloc&) {
        return fail(InflateFailureText(zError(Z_MEM_ERROR)));
    }
    const std::uint8_t* stream = container.data() + kPackedHeaderBytes;
    const std::size_t stream_bytes = container.size() - kPackedHeaderBytes;
    if (InflatePieces(stream, stream_bytes, output->data(), size)) return true;
    if (InflateAtOnce(stream, stream_bytes, output->data(), size)) return true;

    // Whatever the whole-buffer decoder refuses goes through zlib's streaming inflate, which reads it after
    // all or tells why not, with zlib's text and the length a stream of the wrong size inflates to.
    const StreamingInflate streamed = InflateStreaming(stream, stream_bytes, output->data(), size);
    if (streamed.rc != Z_STREAM_END) return fail(InflateFailureText(streamed.text));
    if (streamed.inflated != announced) {
        return fail("container announces " + std::to_string(announced) + " bytes but inflated to " +
                    std::to_string(streamed.inflated));
    }
    return true;
}

}  // namespace

bool IsPackedDatabase(std::span<const std::uint8_t> bytes) {
    return bytes.size() > 15 && bytes[0] == kPackedMagic[0] && bytes[1] == kPackedMagic[1] &&
           bytes[2] == kPackedMagic[2] && bytes[3] == kPackedMagic[3];
}

bool UnpackDatabaseContainer(const std::vector<std::uint8_t>& container, std::vector<std::uint8_t>* output,
                             std::string* message) {
    return Unpack(std::span<const std::uint8_t>(container), output, message);
}

bool UnpackDatabaseContainer(std::span<const std::uint8_t> container, ByteBuffer* output,
                             std::string* message) {
    return Unpack(container, output, message);
}

std::vector<std::uint8_t> PackDatabaseContainer(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> packed(kPackedHeaderBytes, 0);
    std::copy(std::begin(kPackedMagic), std::end(kPackedMagic), packed.begin());
    packed[4] = kPackedContainerVersion;
    const std::uint64_t size = bytes.size();
    for (int i = 0; i < 7; ++i) packed[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::bad_alloc();
    // Every piece of 1 MiB ends with a full flush; the last one ends the stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(kPackedPieceBytes)));
    std::size_t offset = 0;
    int rc = Z_OK;
    for (bool last = false; !last;) {
        const std::size_t piece = std::min(kPackedPieceBytes, bytes.size() - offset);
        last = offset + piece == bytes.size();
        stream.next_in = const_cast<Bytef*>(bytes.data() + offset);
        stream.avail_in = static_cast<uInt>(piece);
        offset += piece;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0 && rc != Z_STREAM_END);
    }
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) throw std::runtime_error("cannot pack the database: " + std::string(zError(rc)));
    return packed;
}

}  // namespace common_ketra
