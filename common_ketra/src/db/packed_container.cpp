// The packed database container of catalogue_cipher.h: a 16-byte header ("HLXZ", the version, the inflated
// size in 7 little-endian bytes) and one zlib stream.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "db/catalogue_cipher.h"

namespace common_ketra {

namespace {

constexpr char kPackedMagic[4] = {'H', 'L', 'X', 'Z'};
constexpr std::size_t kPackedHeaderBytes = 16;
constexpr std::size_t kCountingScratchBytes = 65536;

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
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> packed(kPackedHeaderBytes + bound, 0);
    std::copy(std::begin(kPackedMagic), std::end(kPackedMagic), packed.begin());
    packed[4] = kPackedContainerVersion;
    const std::uint64_t size = bytes.size();
    for (int i = 0; i < 7; ++i) packed[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    compress2(packed.data() + kPackedHeaderBytes, &bound, bytes.data(), static_cast<uLong>(bytes.size()),
              Z_BEST_COMPRESSION);
    packed.resize(kPackedHeaderBytes + bound);
    return packed;
}

}  // namespace common_ketra
