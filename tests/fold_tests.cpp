// The refraction bends the picture but never folds it over itself: along
// every radius of the ring, the point that each pixel looks up keeps moving
// outwards as the pixel does, with a margin.
//
// Read off frames that the real pair draws. The picture is replaced by one
// whose alpha is a sawtooth of the distance from the ripple's centre, one
// tooth every 32 px, and the pair draws it without blending, so the alpha
// that comes out is the alpha that was looked up: it tells how far from the
// centre each pixel's lookup went, to an eighth of a pixel. The shader's
// lookups are filtered linearly, which keeps a sawtooth's value between its
// texels exact (a curved tooth's error is below a hundredth of a pixel
// beyond 20 px from the centre). Two pictures half a tooth apart: each pixel
// is read from the one whose own value lies in the middle of its tooth, so
// a lookup up to 7 px away never straddles a jump.
//
// The slope of the map r -> r' (the lookup's distance against the pixel's)
// is measured over 4 px along 72 radii, at radii across the ripple's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "demo.h"
#include "inprocess.h"
#include "pixels.h"
#include "scratch.h"

namespace {

// The promise: the map's slope stays above this everywhere.
constexpr double margin = 0.25;

constexpr int period = 32;
constexpr int centreX = 400;  // the pointer, window pixels from the top left
constexpr int centreY = 300;
constexpr double pi = 3.141592653589793;

double radialDistance(int x, int y) {
    return std::hypot(x + 0.5 - (centreX + 0.5), y + 0.5 - (centreY + 0.5));
}

int sawtoothLevel(int x, int y, double phase) {
    const double t = radialDistance(x, y) / period + phase;
    return static_cast<int>(std::lround((t - std::floor(t)) * 255.0)) % 255;
}

// Grey, with the sawtooth in alpha; two pictures half a tooth apart.
template <int halves>
pixels::Rgba sawtoothAt(int x, int y, int /*w*/, int /*h*/) {
    return {128, 128, 128, sawtoothLevel(x, y, halves * 0.5)};
}

ALLEGRO_BITMAP *sawtooth(pixels::ColourAt colour) {
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(screenW, screenH);
    pixels::fill(bitmap, colour);
    return bitmap;
}

// The pair draws `picture` into windowBuffer with the ripple at `radius`,
// replacing the pixels (no blending); returns what it wrote.
pixels::Image drawUnblended(ALLEGRO_SHADER *shader, ALLEGRO_BITMAP *picture, float radius) {
    al_set_target_bitmap(windowBuffer);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_use_shader(shader);
    al_set_shader_sampler("tex", picture, 0);
    al_set_shader_bool("warp", true);
    al_set_shader_float("radius", radius);
    al_set_shader_float("dt", phaseOf(radius));
    const float mouse[2] = {static_cast<float>(centreX), static_cast<float>(screenH - centreY)};
    const float dim[2] = {static_cast<float>(screenW), static_cast<float>(screenH)};
    al_set_shader_float_vector("mouse", 2, mouse, 1);
    al_set_shader_float_vector("dim", 2, dim, 1);
    al_draw_bitmap(picture, 0, 0, 0);
    al_use_shader(nullptr);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    return pixels::read(windowBuffer);
}

struct Slope {
    double least = 1e9;
    double radius = 0;  // where it was found: ring radius, pixel's distance, angle
    double at = 0;
    double angle = 0;
};

// The least slope of r -> r' over the ring at `radius`, along 72 radii.
Slope leastSlope(ALLEGRO_SHADER *shader, ALLEGRO_BITMAP *saw[2], float radius) {
    const pixels::Image out[2] = {drawUnblended(shader, saw[0], radius),
                                  drawUnblended(shader, saw[1], radius)};
    // Distance of the lookup from the centre, for the pixel (x, y).
    auto lookup = [&](int x, int y) {
        const int own0 = sawtoothLevel(x, y, 0.0);
        const int n = std::abs(own0 - 127) <= 64 ? 0 : 1;
        const int own = n == 0 ? own0 : sawtoothLevel(x, y, 0.5);
        const int got = out[n].bytes[(static_cast<size_t>(y) * screenW + x) * 4 + 3];
        double levels = std::fmod(got - own + 127.5 + 255.0, 255.0) - 127.5;
        return radialDistance(x, y) + levels * period / 255.0;
    };
    Slope slope;
    for (int k = 0; k < 72; ++k) {
        const double angle = k * 5.0 * pi / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (double d = std::max(20.0, radius - 140.0); d <= radius + 30.0; d += 1.0) {
            const int x0 = static_cast<int>(std::floor(centreX + 0.5 + d * c));
            const int y0 = static_cast<int>(std::floor(centreY + 0.5 + d * s));
            const int x1 = static_cast<int>(std::floor(centreX + 0.5 + (d + 4.0) * c));
            const int y1 = static_cast<int>(std::floor(centreY + 0.5 + (d + 4.0) * s));
            // Clear of the picture's edges, where lookups are clamped.
            if (std::min({x0, y0, x1, y1}) < 10 || std::max(x0, x1) >= screenW - 10 ||
                std::max(y0, y1) >= screenH - 10) {
                break;
            }
            const double dr = radialDistance(x1, y1) - radialDistance(x0, y0);
            const double value = (lookup(x1, y1) - lookup(x0, y0)) / dr;
            if (value < slope.least) {
                slope = {value, radius, d, k * 5.0};
            }
        }
    }
    return slope;
}

class Refraction : public ::testing::Test {
protected:
    static inline ALLEGRO_BITMAP *saw[2] = {nullptr, nullptr};
    static inline ALLEGRO_SHADER *ripple = nullptr;
    static void SetUpTestSuite() {
        if (ripple != nullptr) {
            return;
        }
        ASSERT_EQ(inprocess::startWithData(), "");
        ripple = myShader;
        saw[0] = sawtooth(sawtoothAt<0>);
        saw[1] = sawtooth(sawtoothAt<1>);
    }
};

constexpr float radii[] = {10.0f, 25.0f, 45.0f, 60.0f, 100.0f, 150.0f, 200.0f, 250.0f, 290.0f};

TEST_F(Refraction, NeverFoldsAlongAnyRadius) {
    Slope worst;
    for (float radius : radii) {
        const Slope slope = leastSlope(ripple, saw, radius);
        EXPECT_GT(slope.least, margin) << "at radius " << radius << ", " << slope.at
                                       << " px from the centre, angle " << slope.angle;
        if (slope.least < worst.least) {
            worst = slope;
        }
    }
    std::cout << "least slope " << worst.least << " at radius " << worst.radius << ", " << worst.at
              << " px from the centre\n";
}

// The check reads the frames, not the constants: a formula that folds the
// picture while every constant stays as it is fails it.
TEST_F(Refraction, ThePairWhosePushIsSixTimesLargerFolds) {
    std::string fragment = harness::readFile(inprocess::dataFile("myShaderFrag2.glsl"));
    const std::string line = "float push = maxShift * slope * calm;";
    const size_t at = fragment.find(line);
    ASSERT_NE(at, std::string::npos) << "the fragment stage no longer has: " << line;
    fragment.replace(at, line.size(), "float push = 6.0 * maxShift * slope * calm;");
    ALLEGRO_SHADER *folding = inprocess::buildShader(
        harness::readFile(inprocess::dataFile("myShaderVert.glsl")), fragment);
    ASSERT_NE(folding, nullptr);
    double least = 1e9;
    for (float radius : radii) {
        least = std::min(least, leastSlope(folding, saw, radius).least);
    }
    std::cout << "least slope with push six times larger: " << least << "\n";
    EXPECT_LT(least, 0.0) << "the lookup moves back inwards somewhere";
}

}  // namespace
