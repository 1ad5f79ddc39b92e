// Reading bitmaps back as exact 8-bit RGBA: see pixels.h.
#include "pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <allegro5/allegro_image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xconnection.h"

namespace pixels {

// Moves pixels between Allegro bitmaps, X windows, picture files and Image, a packed array of R,
// G, B, A bytes, so that pictures from different sources can be compared. read(), fill() and
// save() lock the bitmap as ABGR_8888_LE, which lies in memory in just that byte order. load() and
// fromWindow() produce the same layout, and near(), rms() and probeValue() work on the result.
// Allegro and its image add-on must be initialised before files are loaded or saved.
bool Rgba::near(const Rgba &o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance && std::abs(a - o.a) <= tolerance;
}

std::ostream &operator<<(std::ostream &os, const Rgba &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba Image::at(int x, int y) const {
    // Rows follow each other without padding: at width 800, pixel (3, 2) starts at byte (2 * 800 +
    // 3) * 4 = 6412. x and y must lie inside the image.
    const std::uint8_t *p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Image read(ALLEGRO_BITMAP *bitmap) {
    Image image;
    image.width = al_get_bitmap_width(bitmap);
    image.height = al_get_bitmap_height(bitmap);
    // resize() fills with zeros, so if the lock fails the caller gets an image of the right size,
    // all transparent black.
    image.bytes.resize(static_cast<size_t>(image.width) * image.height * 4);
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    if (region == nullptr) {
        return image;
    }
    for (int y = 0; y < image.height; ++y) {
        // pitch is the distance in bytes from one row to the next. It can exceed width * 4, and it
        // can be negative when the bitmap is stored bottom up, so the rows are copied one by one.
        const auto *row = static_cast<const std::uint8_t *>(region->data) + y * region->pitch;
        std::memcpy(&image.bytes[static_cast<size_t>(y) * image.width * 4], row,
                    static_cast<size_t>(image.width) * 4);
    }
    al_unlock_bitmap(bitmap);
    return image;
}

int probeValue(const Image &image, int cell, bool *warp) {
    // Samples the middle of the cell, away from its edges: cell 2 is read at x = 250.
    const Rgba c = image.at(cell * 100 + 50, 450);
    if (warp != nullptr) {
        *warp = c.b == 255;
    }
    // Red 17 and green 44 give 17 * 256 + 44 - 4096 = 300. The offset leaves room for negative
    // values: red 15 and green 246 give -10.
    return c.r * 256 + c.g - 4096;
}

namespace {

ALLEGRO_BITMAP *memoryBitmap(int width, int height) {
    // The flags apply to every bitmap the thread creates from now on, so the old ones are put back
    // right after use.
    const int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(width, height);
    al_set_new_bitmap_flags(flags);
    return bitmap;
}

// Takes over the bitmap and destroys it after saving, so callers must not use it again.
void saveBitmap(ALLEGRO_BITMAP *bitmap, const std::string &path) {
    // PNG keeps straight (not premultiplied) alpha.
    al_save_bitmap(path.c_str(), bitmap);
    al_destroy_bitmap(bitmap);
}

}  // namespace

void fill(ALLEGRO_BITMAP *bitmap, ColourAt colour) {
    const int width = al_get_bitmap_width(bitmap);
    const int height = al_get_bitmap_height(bitmap);
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < height; ++y) {
        auto *row = static_cast<std::uint8_t *>(region->data) + y * region->pitch;
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, y, width, height);
            // Channels must be 0 to 255, as the cast keeps only the low 8 bits: 256 would be
            // stored as 0.
            row[x * 4 + 0] = static_cast<std::uint8_t>(c.r);
            row[x * 4 + 1] = static_cast<std::uint8_t>(c.g);
            row[x * 4 + 2] = static_cast<std::uint8_t>(c.b);
            row[x * 4 + 3] = static_cast<std::uint8_t>(c.a);
        }
    }
    al_unlock_bitmap(bitmap);
}

void savePicture(const std::string &path, int width, int height, ColourAt colour) {
    ALLEGRO_BITMAP *bitmap = memoryBitmap(width, height);
    fill(bitmap, colour);
    saveBitmap(bitmap, path);
}

double rms(const Image &a, const Image &b) {
    // Pictures of different sizes cannot be compared byte by byte and count as the largest
    // possible difference.
    if (a.width != b.width || a.height != b.height) {
        return 255.0;
    }
    double sum = 0.0;
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        const double d = static_cast<double>(a.bytes[i]) - static_cast<double>(b.bytes[i]);
        sum += d * d;
    }
    // The mean runs over every channel, alpha included. For a single pixel with one channel off by
    // 10 the result is sqrt(100 / 4) = 5.
    return std::sqrt(sum / static_cast<double>(a.bytes.size()));
}

Image load(const std::string &path) {
    const int flags = al_get_new_bitmap_flags();
    // By default Allegro multiplies the colours by alpha while loading, which would change the
    // stored values of translucent pixels.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP | ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ALLEGRO_BITMAP *bitmap = al_load_bitmap(path.c_str());
    al_set_new_bitmap_flags(flags);
    if (bitmap == nullptr) {
        return {};
    }
    Image image = read(bitmap);
    al_destroy_bitmap(bitmap);
    return image;
}

Image fromWindow(unsigned long window) {
    // Xlib reads the window straight from the server: XGetImage in ZPixmap
    // form and XGetPixel for each pixel, whatever the server's byte order
    // and masks, on the kit's one connection (tests poll the window).
    Display *display = harness::connection();
    if (display == nullptr) {
        return {};
    }
    const Window id = window;
    XWindowAttributes attributes;
    Image image;
    if (XGetWindowAttributes(display, id, &attributes) != 0) {
        // For a window that is unmapped or partly off the screen the server refuses this call and
        // the result is null, so image stays empty.
        XImage *x = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (x != nullptr) {
            image.width = attributes.width;
            image.height = attributes.height;
            image.bytes.resize(static_cast<size_t>(image.width) * image.height * 4);
            const unsigned long masks[3] = {x->red_mask, x->green_mask, x->blue_mask};
            for (int y = 0; y < image.height; ++y) {
                for (int i = 0; i < image.width; ++i) {
                    const unsigned long v = XGetPixel(x, i, y);
                    std::uint8_t *out =
                        &image.bytes[(static_cast<size_t>(y) * image.width + i) * 4];
                    for (int c = 0; c < 3; ++c) {
                        const unsigned long m = masks[c];
                        // m & ~(m << 1) is the lowest bit of the mask, and dividing by it moves
                        // the channel down to bit 0. For mask 0xFF00 that bit is 0x100, so v =
                        // 0x123456 gives 0x3400 / 0x100 = 0x34.
                        out[c] = m == 0 ? 0 : static_cast<std::uint8_t>((v & m) / (m & ~(m << 1U)));
                    }
                    // The masks cover no alpha, so each pixel is given as opaque.
                    out[3] = 255;
                }
            }
            XDestroyImage(x);
        }
    }
    harness::takeXError();  // a window that is gone reads as empty
    return image;
}

void save(const Image &image, const std::string &path) {
    ALLEGRO_BITMAP *bitmap = memoryBitmap(image.width, image.height);
    ALLEGRO_LOCKED_REGION *region =
        al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < image.height; ++y) {
        // The image is packed but the locked region need not be, so each row goes to its own pitch
        // offset.
        std::memcpy(static_cast<std::uint8_t *>(region->data) + y * region->pitch,
                    &image.bytes[static_cast<size_t>(y) * image.width * 4],
                    static_cast<size_t>(image.width) * 4);
    }
    al_unlock_bitmap(bitmap);
    saveBitmap(bitmap, path);
}

}  // namespace pixels
