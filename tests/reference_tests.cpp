// The look of the ripple: drawFrame with the real data files at fixed states,
// compared with reference pictures under tests/reference/ within a
// root-mean-square tolerance. A failing case saves what it got beside the
// reference as NAME.actual.png. scripts/update-references.sh rewrites them.
//
// Also the promises that hold exactly: the plain picture, pixel for pixel,
// while idle and wherever the ring does not reach, and no spike at the centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "demo.h"
#include "inprocess.h"
#include "pixels.h"
#include "scratch.h"

using pixels::Image;

namespace {

constexpr int centreX = 430;
constexpr int centreY = 280;
ALLEGRO_SHADER *rippleShader = nullptr;
ALLEGRO_SHADER *plainShader = nullptr;

class Look : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (rippleShader != nullptr) {
            return;
        }
        ASSERT_EQ(inprocess::startWithData(), "");
        rippleShader = myShader;
        plainShader =
            inprocess::buildShader(harness::readFile(inprocess::dataFile("myShaderVert.glsl")),
                                   harness::readFile(inprocess::fixture("plainFrag.glsl")));
        ASSERT_NE(plainShader, nullptr);
    }
    static Image frame(ALLEGRO_SHADER *shader, bool warp, float radius, int x = centreX,
                       int y = centreY) {
        myShader = shader;
        drawFrame(warp, radius, phaseOf(radius), x, y);
        return pixels::read(windowBuffer);
    }
    // Counts pixels that differ and reports the first few.
    static int differences(const Image &got, const Image &want, bool (*where)(int, int, float),
                           float radius) {
        int count = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                if (where(x, y, radius) && !(got.at(x, y) == want.at(x, y)) && ++count <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got.at(x, y)
                                  << ", the plain picture has " << want.at(x, y);
                }
            }
        }
        return count;
    }
};

// ---------------------------------------------------------------------------
// Reference pictures
// ---------------------------------------------------------------------------
struct State {
    const char *name;
    bool warp;
    float radius;
};
void PrintTo(const State &s, std::ostream *os) {
    *os << s.name;
}

class Reference : public Look, public ::testing::WithParamInterface<State> {};

TEST_P(Reference, FrameMatchesItsReferencePicture) {
    const State &state = GetParam();
    const Image got = frame(rippleShader, state.warp, state.radius);
    const std::string path = std::string(REFERENCE_DIR) + "/" + state.name + ".png";
    if (std::getenv("SHADERDEMO_UPDATE_REFERENCES") != nullptr) {
        pixels::save(got, path);
        GTEST_SKIP() << "wrote " << path;
    }
    const Image want = pixels::load(path);
    ASSERT_EQ(want.width, 800) << "missing reference " << path
                               << " (scripts/update-references.sh makes it)";
    const double rms = pixels::rms(got, want);
    const std::string actual = std::string(REFERENCE_DIR) + "/" + state.name + ".actual.png";
    if (rms > 1.5) {
        pixels::save(got, actual);
    }
    EXPECT_LE(rms, 1.5) << "root-mean-square difference " << rms << "; got " << actual;
}

INSTANTIATE_TEST_SUITE_P(States, Reference,
                         ::testing::Values(State{"idle", false, 0.0f},
                                           State{"small-ring", true, 25.0f},
                                           State{"mid-ring", true, 150.0f},
                                           State{"near-peak", true, 260.0f},
                                           State{"shrinking", true, 80.0f}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// ---------------------------------------------------------------------------
// Exact promises
// ---------------------------------------------------------------------------
bool everywhere(int, int, float) {
    return true;
}

TEST_F(Look, IdleFramesAreThePlainPicturePixelForPixel) {
    const Image plain = frame(plainShader, false, 0.0f);
    EXPECT_EQ(differences(frame(rippleShader, false, 0.0f), plain, everywhere, 0.0f), 0);
    // warp off with stale values, and warp on at radius 0 (the last frame of
    // a ripple): both flat.
    EXPECT_EQ(differences(frame(rippleShader, false, 150.0f), plain, everywhere, 0.0f), 0);
    EXPECT_EQ(differences(frame(rippleShader, true, 0.0f), plain, everywhere, 0.0f), 0);
    EXPECT_EQ(differences(frame(rippleShader, true, 305.0f), plain, everywhere, 0.0f), 0)
        << "faded out before the turn";
}

// Pixels more than the ring's reach away from the front (26 ahead, 130
// behind, plus a pixel of margin).
bool beyondReach(int x, int y, float radius) {
    const double dx = x + 0.5 - (centreX + 0.5);
    const double dy = y + 0.5 - (centreY + 0.5);
    const double s = std::sqrt(dx * dx + dy * dy) - radius;
    return s > 28.0 || s < -132.0;
}

TEST_F(Look, BeyondTheRingsReachThePictureIsUntouched) {
    for (float radius : {25.0f, 150.0f, 200.0f}) {
        const Image plain = frame(plainShader, false, 0.0f);
        const Image ripple = frame(rippleShader, true, radius);
        EXPECT_EQ(differences(ripple, plain, beyondReach, radius), 0) << "radius " << radius;
        // ... and it does change the picture within reach.
        EXPECT_GT(pixels::rms(ripple, plain), 0.5) << "radius " << radius;
    }
}

TEST_F(Look, NoSpikeAtTheCentre) {
    // At small radii the ring covers its own centre, where the direction is
    // undefined: those pixels stay close to the plain picture.
    for (float radius : {5.0f, 25.0f, 60.0f}) {
        const Image plain = frame(plainShader, false, 0.0f);
        const Image ripple = frame(rippleShader, true, radius);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const auto got = ripple.at(centreX + dx, centreY + dy);
                const auto want = plain.at(centreX + dx, centreY + dy);
                EXPECT_TRUE(got.near(want, 40))
                    << "radius " << radius << ", pixel (" << centreX + dx << ", " << centreY + dy
                    << ") is " << got << ", plain " << want;
            }
        }
    }
}

TEST_F(Look, RippleAtTheEdgesStaysInsideThePicture) {
    // Centred on a corner and beyond the window, the lookups are clamped to
    // the picture: the frame's edges never show anything but picture colours.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{799, 599}, std::pair{-50, 300}}) {
        const Image plain = frame(plainShader, false, 0.0f);
        const Image ripple = frame(rippleShader, true, 60.0f, x, y);
        EXPECT_LT(pixels::rms(ripple, plain), 20.0) << "centre (" << x << ", " << y << ")";
        for (int i = 1; i < 799; i += 7) {
            // Row 1 and column 1, inside the border: near the plain edge colours.
            EXPECT_TRUE(ripple.at(i, 1).near(plain.at(i, 1), 90))
                << "pixel (" << i << ", 1) is " << ripple.at(i, 1) << ", plain " << plain.at(i, 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Smoothness: over a flat picture the refraction has nothing to move, so what
// shows is the light alone (caustics, sheen, highlight). It must be a smooth
// field: a seam at the front, at the end of the ring's reach or at the centre
// would show as a step, which the second difference along rows and columns
// picks up, and so would a NaN. The field's own curvature is largest in the
// focused bands of a young ring: 10 levels per pixel squared at radius 60, on
// llvmpipe and softpipe alike, as the profile plotted by
// scripts/plot-wave.py predicts (8, plus rounding).
// ---------------------------------------------------------------------------
class Flat : public Look {
protected:
    static void SetUpTestSuite() {
        Look::SetUpTestSuite();
        const std::string picture = inprocess::workDir() + "/flat.png";
        pixels::savePicture(picture, 800, 600, [](int, int, int, int) {
            return pixels::Rgba{122, 138, 153, 255};
        });
        ASSERT_TRUE(prepareBackground(picture.c_str()));
    }
    static void TearDownTestSuite() {
        prepareBackground(myImageFileName);
    }
    static bool onLine(int x, int y) {
        return x % 32 == 0 || y % 32 == 0 || x >= 799 || y >= 599;
    }
    // The largest second difference of any channel, off the grid and border.
    static int roughness(const Image &image, int *worstX = nullptr, int *worstY = nullptr) {
        int worst = 0;
        auto channel = [&](int x, int y, int c) { return image.bytes[(y * 800 + x) * 4 + c]; };
        for (int y = 1; y < 599; ++y) {
            for (int x = 1; x < 799; ++x) {
                for (int c = 0; c < 3; ++c) {
                    int d = 0;
                    if (!onLine(x - 1, y) && !onLine(x, y) && !onLine(x + 1, y)) {
                        d = std::abs(channel(x - 1, y, c) - 2 * channel(x, y, c) +
                                     channel(x + 1, y, c));
                    }
                    if (!onLine(x, y - 1) && !onLine(x, y) && !onLine(x, y + 1)) {
                        d = std::max(d, std::abs(channel(x, y - 1, c) - 2 * channel(x, y, c) +
                                                 channel(x, y + 1, c)));
                    }
                    if (d > worst) {
                        worst = d;
                        if (worstX != nullptr) {
                            *worstX = x;
                            *worstY = y;
                        }
                    }
                }
            }
        }
        return worst;
    }
};

TEST_F(Flat, TheLightOfTheRingHasNoSeamAnywhere) {
    const Image plain = frame(plainShader, false, 0.0f);
    for (float radius : {10.0f, 25.0f, 60.0f, 150.0f, 260.0f}) {
        for (const auto &[x, y] : {std::pair{centreX, centreY}, std::pair{0, 0}}) {
            const Image ripple = frame(rippleShader, true, radius, x, y);
            EXPECT_GT(pixels::rms(ripple, plain), 0.05) << "the light shows at radius " << radius;
            int wx = 0;
            int wy = 0;
            EXPECT_LE(roughness(ripple, &wx, &wy), 14)
                << "radius " << radius << ", centre (" << x << ", " << y << "): step at (" << wx
                << ", " << wy << ")";
        }
    }
}

TEST_F(Flat, NeitherTheClickNorTheTurnShowsAsAJump) {
    const Image plain = frame(plainShader, false, 0.0f);
    // The first frame after a click, and the frames around the turn at 305.
    for (float radius : {5.0f, 295.0f, 300.0f}) {
        const Image ripple = frame(rippleShader, true, radius);
        int worst = 0;
        for (size_t i = 0; i < plain.bytes.size(); ++i) {
            worst = std::max(worst, std::abs(ripple.bytes[i] - plain.bytes[i]));
        }
        EXPECT_LE(worst, 3) << "radius " << radius;
    }
}

}  // namespace
