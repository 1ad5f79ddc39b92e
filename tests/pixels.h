// Reading bitmaps back as exact 8-bit RGBA, and making test pictures.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pixels {

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
    bool operator==(const Rgba &o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    bool near(const Rgba &o, int tolerance) const;
};
std::ostream &operator<<(std::ostream &os, const Rgba &c);

// A copy of a bitmap's pixels, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // R, G, B, A per pixel
    Rgba at(int x, int y) const;
};

Image read(ALLEGRO_BITMAP *bitmap);

// Makes a memory bitmap from a colour function and saves it as PNG.
using ColourAt = Rgba (*)(int x, int y, int width, int height);
void savePicture(const std::string &path, int width, int height, ColourAt colour);

// Root-mean-square difference per channel, 0 to 255.
double rms(const Image &a, const Image &b);
Image load(const std::string &path);
// Decodes an X window dump (xwd) of a TrueColor window; empty on failure.
Image fromXwd(const std::string &dump);
void save(const Image &image, const std::string &path);

}  // namespace pixels
