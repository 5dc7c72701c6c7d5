// The host's PNG writer for its bitmaps: 8-bit RGB or RGBA, each row given the filter whose bytes sum to the
// least (the rows filtered side by side), the filtered rows in one zlib stream of fixed Huffman codes with a
// lazy match search. The bytes are those of the stb image writer at its default level, so that a picture
// written before and after the same render compares equal byte for byte; this writer is only faster.
// The fast compression leaves that match: rows unfiltered (pictures of flat colour and text come out
// smallest so) in a zlib stream of libdeflate's fastest level, several times quicker than the default.
#pragma once

#include <cstdint>
#include <vector>

namespace cinema::detail {

// The zlib stream of `data` (header, one fixed-Huffman block, Adler-32), or stored blocks when those are
// smaller. `quality` bounds the candidates kept per hash bucket (2 x quality, at least 5).
std::vector<std::uint8_t> DeflateFixedHuffman(const std::uint8_t* data, std::int64_t size, int quality = 8);

enum class PngCompression { Default, Fast };

// The PNG file of width x height pixels of `channels` (3 or 4) bytes, rows top first; empty when the sizes
// are not positive or too large for one zlib stream of 2 GiB.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    int channels, PngCompression compression = PngCompression::Default);
// The same file from `width` x `height` RGB bytes and, when not null, a plane of one alpha byte per pixel
// (the file is then RGBA).
std::vector<std::uint8_t> EncodePngPlanes(const std::uint8_t* rgb, const std::uint8_t* alpha,
                                          std::int32_t width, std::int32_t height,
                                          PngCompression compression);

}  // namespace cinema::detail
