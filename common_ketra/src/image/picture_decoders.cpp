/*
 * Turns PNG or JPEG bytes in memory into 8-bit RGBA pixels through libpng and libjpeg. Both
 * decoders go through RunDecode, which fills a DecodeJob, hands it to the codec's run function and
 * lets Finish turn the outcome into a DecodedPixels. Each run function reads the header, checks
 * the size, allocates and only then decodes. Codec errors jump back into the run function, so the
 * pixel memory hangs on the job, and Finish frees it on success and failure alike.
 */
#include "image/picture_decoders.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace common_ketra {

namespace {

constexpr std::uint32_t kMaxEdge = 1u << 24;
// A progressive JPEG may hold any number of scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 500;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What a decode job leaves: plain data, so that the codec's error jump (longjmp) never skips a destructor.
// `pixels` is malloc'ed; the caller copies and frees it.
struct DecodeJob {
    // Borrowed from the caller and read in place, so the bytes must stay valid until the run
    // function returns.
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    std::int64_t max_pixels = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_alpha = false;
    bool too_large = false;
    unsigned char* pixels = nullptr;
    unsigned char** rows = nullptr;
};

// The edges are tested before the product. The limit is inclusive: with max_pixels 1000000, 1000 x
// 1000 passes and 1000 x 1001 is refused. A zero edge counts as too large as well.
bool TooLarge(DecodeJob* job) {
    return job->width == 0 || job->height == 0 || job->width > kMaxEdge || job->height > kMaxEdge ||
           std::int64_t{job->width} * job->height > job->max_pixels;
}

// The job's pixel buffer and row table for width x height x 4 bytes; false when memory is short.
bool AllocatePixels(DecodeJob* job) {
    const std::size_t stride = std::size_t{job->width} * 4;
    job->pixels = static_cast<unsigned char*>(std::malloc(stride * job->height));
    job->rows = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*) * job->height));
    if (!job->pixels || !job->rows) return false;
    for (std::uint32_t y = 0; y < job->height; ++y) job->rows[y] = job->pixels + stride * y;
    return true;
}

void ReleaseJob(DecodeJob& job) {
    std::free(job.pixels);
    std::free(job.rows);
    job.pixels = nullptr;
    job.rows = nullptr;
}

// The status stays Undecodable unless a branch below sets it, so a failed decode gives no pixels
// even if some rows were already written.
DecodedPixels Finish(DecodeJob& job, bool ok) {
    DecodedPixels out;
    out.width = static_cast<std::int32_t>(job.width > kMaxEdge ? kMaxEdge : job.width);
    out.height = static_cast<std::int32_t>(job.height > kMaxEdge ? kMaxEdge : job.height);
    if (job.too_large) {
        out.status = DecodedPixels::Status::TooLarge;
    } else if (ok && job.pixels) {
        out.status = DecodedPixels::Status::Ok;
        out.has_alpha = job.has_alpha;
        out.rgba.assign(job.pixels, job.pixels + std::size_t{job.width} * job.height * 4);
    }
    ReleaseJob(job);
    return out;
}

// --- PNG ---

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // offset never exceeds size, so the subtraction cannot wrap; comparing offset + count with
    // size could overflow.
    if (count > input->size - input->offset) png_error(png, "the file ends early");
    std::memcpy(out, input->data + input->offset, count);
    input->offset += count;
}

void IgnorePngWarning(png_structp, png_const_charp) {}

void StopOnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

bool RunPngJob(DecodeJob* job) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnPngError, IgnorePngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryInput input{job->bytes, job->count, 0};
    // Reached a second time, with a non-zero value, when a later libpng call fails. png and info
    // are set before this point, so both can be destroyed here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, ReadPngBytes);
    png_set_user_limits(png, kMaxEdge, kMaxEdge);
    png_read_info(png, info);
    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    if (TooLarge(job)) {
        job->too_large = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const png_byte colour = png_get_color_type(png, info);
    // Read before the transformations, since afterwards the updated info describes the converted
    // rows and no longer the file.
    job->has_alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Any PNG as 8-bit RGBA: palettes and small greys expanded, 16 bits cut to 8, grey made RGB, an opaque
    // alpha added where there is none. The file's gamma is not applied.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Has to precede png_read_update_info, which fixes the transformations; png_read_image then
    // runs the passes of an interlaced picture over the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row table is spaced width x 4 bytes apart, so a longer row would overwrite the next one
    // or run past the buffer.
    if (png_get_rowbytes(png, info) != std::size_t{job->width} * 4) png_error(png, "unexpected row size");
    if (!AllocatePixels(job)) png_error(png, "out of memory");
    png_read_image(png, job->rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- JPEG ---

struct JpegErrorHandler {
    // Must stay the first member: StopOnJpegError casts the manager's address back to the whole
    // handler.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void StopOnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorHandler*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

void LimitJpegScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // The library calls this monitor repeatedly while it decodes; scan 501 ends the job as an
    // error.
    if (decompress->input_scan_number > kMaxJpegScans) StopOnJpegError(info);
}

bool RunJpegJob(DecodeJob* job) {
    jpeg_decompress_struct info;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to release if creation itself
    // fails.
    std::memset(&info, 0, sizeof info);
    JpegErrorHandler error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = StopOnJpegError;
    error.manager.output_message = IgnoreJpegMessage;
    jpeg_progress_mgr progress;
    progress.progress_monitor = LimitJpegScans;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Set after jpeg_create_decompress, which clears the struct apart from its error manager and
    // client data.
    info.progress = &progress;
    jpeg_mem_src(&info, job->bytes, static_cast<unsigned long>(job->count));
    jpeg_read_header(&info, TRUE);
    job->width = info.image_width;
    job->height = info.image_height;
    if (TooLarge(job)) {
        job->too_large = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grey and colour pictures; CMYK ones are not read.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        StopOnJpegError(reinterpret_cast<j_common_ptr>(&info));
    // This libjpeg-turbo extension writes four bytes per pixel with alpha 255, so JPEG rows have
    // the same layout as the PNG ones.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || info.output_width != job->width || info.output_height != job->height ||
        !AllocatePixels(job)) {
        StopOnJpegError(reinterpret_cast<j_common_ptr>(&info));
    }
    while (info.output_scanline < info.output_height) {
        // A call may return fewer rows than asked for, so the loop goes on from output_scanline;
        // zero rows would make it spin for ever and is taken as an error.
        if (jpeg_read_scanlines(&info, job->rows + info.output_scanline,
                                info.output_height - info.output_scanline) == 0) {
            StopOnJpegError(reinterpret_cast<j_common_ptr>(&info));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

DecodedPixels RunDecode(const std::uint8_t* bytes, std::size_t count, std::int64_t max_pixels,
                        bool (*run)(DecodeJob*)) {
    DecodeJob job;
    job.bytes = bytes;
    job.count = count;
    job.max_pixels = max_pixels;
    // Null or empty input never reaches a codec and comes out of Finish as Undecodable with size 0
    // x 0.
    const bool ok = bytes && count > 0 && run(&job);
    return Finish(job, ok);
}

}  // namespace

PictureKind PictureKindOf(const std::uint8_t* bytes, std::size_t count) {
    if (bytes && count >= sizeof kPngSignature &&
        std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
        return PictureKind::Png;
    // The start-of-image marker, then the FF that begins the next marker.
    if (bytes && count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureKind::Jpeg;
    return PictureKind::Unknown;
}

DecodedPixels DecodePngPixels(const std::uint8_t* bytes, std::size_t count, std::int64_t max_pixels) {
    return RunDecode(bytes, count, max_pixels, RunPngJob);
}

DecodedPixels DecodeJpegPixels(const std::uint8_t* bytes, std::size_t count, std::int64_t max_pixels) {
    return RunDecode(bytes, count, max_pixels, RunJpegJob);
}

}  // namespace common_ketra
