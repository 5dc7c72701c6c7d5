/*
 * Holds a picture whose pixels may be made on first use, and stores such pictures on a RAM disk.
 * Pixels runs the maker and checks the size of what it returns, and Encode copies those pixels
 * into a bitmap and encodes it in the held format. SaveHeldPicture puts the object itself on the
 * disk without encoding it, and FindHeldPicture gets it back.
 */
#include "host/held_picture.h"

#include <new>

#include "host/url.h"

namespace cinema {

HeldPicture::HeldPicture(Int32 format, Maker maker) : format_(format), maker_(std::move(maker)) {}

// With ready pixels there is no maker, so the once-block in Pixels returns at once and leaves them
// as they are.
HeldPicture::HeldPicture(Int32 format, std::shared_ptr<const PicturePixels> pixels)
    : format_(format), made_flag_(true), pixels_(std::move(pixels)) {}

std::shared_ptr<const PicturePixels> HeldPicture::Pixels() const {
    // Threads that ask at the same time wait here until the first has finished, then share its
    // result.
    std::call_once(made_, [this] {
        if (!maker_) return;
        // Moving the maker to a local frees whatever it captured as soon as the block ends.
        Maker maker = std::move(maker_);
        maker_ = nullptr;
        try {
            pixels_ = maker();
        } catch (const std::bad_alloc&) {
            pixels_.reset();
        }
        const PicturePixels* p = pixels_.get();
        // Three bytes per pixel are required, so 4 by 2 needs exactly 24. The casts come before
        // the multiplication so that it is not done in Int32.
        if (p &&
            (p->width < 1 || p->height < 1 ||
             p->rgb.size() != 3 * static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height)))
            pixels_.reset();
        made_flag_.store(true);
    });
    return pixels_;
}

maxon::Result<std::vector<std::uint8_t>> HeldPicture::Encode() const {
    const std::shared_ptr<const PicturePixels> pixels = Pixels();
    if (!pixels) return maxon::Error("the picture could not be made");
    BaseBitmap bitmap;
    if (bitmap.Init(pixels->width, pixels->height, 24) != ImageResult::Ok)
        return maxon::Error("no room for the picture");
    const std::size_t stride = 3 * static_cast<std::size_t>(pixels->width);
    for (Int32 y = 0; y < pixels->height; ++y)
        bitmap.SetPixelRow(0, y, pixels->width, pixels->rgb.data() + stride * static_cast<std::size_t>(y));
    return bitmap.Encode(format_);
}

ImageResult SaveHeldPicture(const Filename& name, std::shared_ptr<const HeldPicture> picture) {
    if (!picture || (picture->GetFormat() != kImageFormatPng && picture->GetFormat() != kImageFormatTiff))
        return ImageResult::WrongType;
    const maxon::Url url = maxon::Url::FromFilename(name);
    const maxon::RamDiskRef disk =
        url.GetScheme() == maxon::kRamDiskScheme ? maxon::FindRamDisk(url.GetAuthority()) : nullptr;
    if (!disk || !disk->WriteContent(url.GetPath(), std::move(picture))) return ImageResult::FileError;
    return ImageResult::Ok;
}

std::shared_ptr<const HeldPicture> FindHeldPicture(const Filename& name) {
    const maxon::Url url = maxon::Url::FromFilename(name);
    if (url.GetScheme() != maxon::kRamDiskScheme) return nullptr;
    const maxon::RamDiskRef disk = maxon::FindRamDisk(url.GetAuthority());
    // The cast gives null when the path holds content of another kind.
    return disk ? std::dynamic_pointer_cast<const HeldPicture>(disk->ReadContent(url.GetPath())) : nullptr;
}

}  // namespace cinema
