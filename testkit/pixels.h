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

// What the probe pair (tests/fixtures/probe*.glsl) writes: in cells 100
// pixels wide at window row 450, value + 4096 as red * 256 + green, and
// blue 255 while warp is on. Cells: 0 mouse.x, 1 mouse.y, 2 dim.x, 3 dim.y,
// 4 radius * 4, 5 dt * 1000.
int probeValue(const Image &image, int cell, bool *warp = nullptr);

// Sets every pixel of a bitmap from a colour function, as stored (straight,
// not premultiplied); and makes a memory bitmap so and saves it as PNG.
using ColourAt = Rgba (*)(int x, int y, int width, int height);
void fill(ALLEGRO_BITMAP *bitmap, ColourAt colour);
void savePicture(const std::string &path, int width, int height, ColourAt colour);

// Root-mean-square difference per channel, 0 to 255.
double rms(const Image &a, const Image &b);
Image load(const std::string &path);
// The pixels of an X window on the kit's private display (display.h); empty
// on failure.
Image fromWindow(unsigned long window);
void save(const Image &image, const std::string &path);

}  // namespace pixels
