// Reading bitmaps back as exact 8-bit RGBA: see pixels.h.
#include "pixels.h"

#include <allegro5/allegro_image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pixels {

// The tolerance is inclusive and applies to each channel on its own, alpha included: with a
// tolerance of 3, a difference of 3 in all four channels passes, while a difference of 4 in just
// one fails. The channels are ints, so the subtractions can go negative before abs.
bool Rgba::near(const Rgba &o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance && std::abs(a - o.a) <= tolerance;
}

std::ostream &operator<<(std::ostream &os, const Rgba &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba Image::at(int x, int y) const {
    // Rows are packed without padding, four bytes to a pixel. In an image 800 wide, pixel (2, 1)
    // starts at byte (1 * 800 + 2) * 4 = 3208. The coordinates are not checked, so the caller
    // keeps them inside the image.
    const std::uint8_t *p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Image read(ALLEGRO_BITMAP *bitmap) {
    Image image;
    image.width = al_get_bitmap_width(bitmap);
    image.height = al_get_bitmap_height(bitmap);
    // Sized before the lock, and resize fills with zeros, so a failed lock returns an image of the
    // right dimensions whose bytes are all 0.
    image.bytes.resize(static_cast<size_t>(image.width) * image.height * 4);
    // Asking for this format makes Allegro present the bytes in memory as R, G, B, A, whatever
    // format the bitmap itself has.
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    if (region == nullptr) {
        return image;
    }
    for (int y = 0; y < image.height; ++y) {
        // The pitch is the distance in bytes between rows; it may be larger than width * 4 or even
        // negative, so the rows are copied one by one into the packed image.
        const auto *row = static_cast<const std::uint8_t *>(region->data) + y * region->pitch;
        std::memcpy(&image.bytes[static_cast<size_t>(y) * image.width * 4], row,
                    static_cast<size_t>(image.width) * 4);
    }
    al_unlock_bitmap(bitmap);
    return image;
}

namespace {

ALLEGRO_BITMAP *memoryBitmap(int width, int height) {
    // The new-bitmap flags are Allegro state that outlives this call, so they are put back once
    // the bitmap is made; otherwise later bitmaps would become memory bitmaps too.
    const int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(width, height);
    al_set_new_bitmap_flags(flags);
    return bitmap;
}

void saveBitmap(ALLEGRO_BITMAP *bitmap, const std::string &path) {
    // PNG keeps straight (not premultiplied) alpha.
    al_save_bitmap(path.c_str(), bitmap);
    // Takes ownership: the bitmap is gone after this call, so callers unlock it first and do not
    // touch it again.
    al_destroy_bitmap(bitmap);
}

}  // namespace

void savePicture(const std::string &path, int width, int height, ColourAt colour) {
    ALLEGRO_BITMAP *bitmap = memoryBitmap(width, height);
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < height; ++y) {
        auto *row = static_cast<std::uint8_t *>(region->data) + y * region->pitch;
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, y, width, height);
            // The cast keeps only the low eight bits, so the colour function has to return
            // channels from 0 to 255; 256 would be stored as 0.
            row[x * 4 + 0] = static_cast<std::uint8_t>(c.r);
            row[x * 4 + 1] = static_cast<std::uint8_t>(c.g);
            row[x * 4 + 2] = static_cast<std::uint8_t>(c.b);
            row[x * 4 + 3] = static_cast<std::uint8_t>(c.a);
        }
    }
    al_unlock_bitmap(bitmap);
    saveBitmap(bitmap, path);
}

double rms(const Image &a, const Image &b) {
    if (a.width != b.width || a.height != b.height) {
        // Images of different size get the largest possible difference, so a comparison against
        // any smaller limit fails and the loop below can index both byte arrays alike.
        return 255.0;
    }
    double sum = 0.0;
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        const double d = static_cast<double>(a.bytes[i]) - static_cast<double>(b.bytes[i]);
        sum += d * d;
    }
    // The mean is over bytes, not pixels, and alpha counts like the colours. For a single pixel
    // with one channel off by 2 the result is sqrt(4 / 4) = 1.
    return std::sqrt(sum / static_cast<double>(a.bytes.size()));
}

Image load(const std::string &path) {
    const int flags = al_get_new_bitmap_flags();
    // Allegro multiplies colours by alpha on loading unless told not to; the flag keeps the values
    // as they stand in the file.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP | ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ALLEGRO_BITMAP *bitmap = al_load_bitmap(path.c_str());
    al_set_new_bitmap_flags(flags);
    if (bitmap == nullptr) {
        // A picture that cannot be loaded comes back with width and height 0, which is how a
        // caller can tell.
        return {};
    }
    Image image = read(bitmap);
    al_destroy_bitmap(bitmap);
    return image;
}

Image fromXwd(const std::string &dump) {
    // The header is 25 big-endian 32-bit fields, followed by the window name
    // (to header_size), then ncolors 12-byte colour entries, then the pixels.
    auto field = [&](size_t i) -> std::uint32_t {
        const auto *p = reinterpret_cast<const unsigned char *>(dump.data()) + i * 4;
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    };
    // 25 fields of 4 bytes make 100, so no field is read from a shorter dump.
    if (dump.size() < 100) {
        return {};
    }
    const std::uint32_t headerSize = field(0);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byteOrder = field(7);  // 0: least significant byte first
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    // With a header of 107 bytes and 256 colour entries the pixels start at 107 + 256 * 12 = 3179.
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    if (bitsPerPixel != 32 || dump.size() < start + static_cast<size_t>(bytesPerLine) * height) {
        return {};
    }
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bytes.resize(static_cast<size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto *p = reinterpret_cast<const unsigned char *>(dump.data()) + start +
                            y * bytesPerLine + x * 4;
            // Puts the four bytes together into the pixel's numeric value in either byte order,
            // because the masks apply to that value and not to the bytes as stored.
            const std::uint32_t v =
                byteOrder == 0 ? (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                                     (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]}
                               : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
            std::uint8_t *out = &image.bytes[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                std::uint32_t m = masks[c];
                int shift = 0;
                // Counts the zero bits below the mask: 0xFF0000 gives a shift of 16, so a pixel
                // 0x123456 yields 0x12. Without the test for zero an empty mask would loop for
                // ever; with it the channel becomes 0.
                while (m != 0 && (m & 1U) == 0) {
                    m >>= 1;
                    ++shift;
                }
                out[c] = static_cast<std::uint8_t>((v & masks[c]) >> shift);
            }
            // Only three colour masks are read from the header, so the picture is made fully
            // opaque.
            out[3] = 255;
        }
    }
    return image;
}

void save(const Image &image, const std::string &path) {
    ALLEGRO_BITMAP *bitmap = memoryBitmap(image.width, image.height);
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < image.height; ++y) {
        // The reverse of the copy in read: packed rows go out one at a time to wherever the locked
        // region's pitch puts them.
        std::memcpy(static_cast<std::uint8_t *>(region->data) + y * region->pitch,
                    &image.bytes[static_cast<size_t>(y) * image.width * 4],
                    static_cast<size_t>(image.width) * 4);
    }
    al_unlock_bitmap(bitmap);
    saveBitmap(bitmap, path);
}

}  // namespace pixels
