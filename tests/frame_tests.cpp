// The composed frame, read back pixel by pixel: what the shader pair receives,
// how the grid and border blend over it, and how the picture is prepared.
// Runs the program's own init() on a private Xvfb with the probe shader pair
// from fixtures/, which writes the values it receives as exact colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <allegro5/allegro_opengl.h>

#include "demo.h"
#include "inprocess.h"
#include "pixels.h"
#include "scratch.h"

using pixels::Image;
using pixels::Rgba;

namespace {

constexpr double pi = 3.141592653589793;
const Rgba border{250, 120, 180, 255};
const Rgba blue{0, 0, 255, 255};

// The probe picture: every pixel tells where it came from.
Rgba probePicture(int x, int y, int /*w*/, int /*h*/) {
    return {x & 255, y & 255, 64 * (x >> 8) + 16 * (y >> 8) + 7, 255};
}

// One hairline of the grid over a pixel: (0, 45, 80, 50)/255 + below * 205/255.
Rgba gridOver(const Rgba &below) {
    auto f = [](int line, int under) {
        return std::min(255, static_cast<int>(std::lround(line + under * 205.0 / 255.0)));
    };
    return {f(0, below.r), f(45, below.g), f(80, below.b), f(50, below.a)};
}

ALLEGRO_SHADER *probeShader = nullptr;

std::string probeWith(const std::string &define) {
    std::string text = harness::readFile(inprocess::fixture("probeFrag.glsl"));
    const size_t eol = text.find('\n') + 1;
    return text.insert(eol, "#define " + define + "\n");
}

class Frame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (myShader == nullptr) {
            ASSERT_EQ(inprocess::start(inprocess::fixture("probeVert.glsl"),
                                       inprocess::fixture("probeFrag.glsl")),
                      "");
            probeShader = myShader;
            pixels::savePicture(probePath(), 800, 600, probePicture);
        }
    }
    // Every test starts from the probe pair over the probe picture, whatever
    // the test before it left in myShader and myImage.
    void SetUp() override {
        myShader = probeShader;
        ASSERT_TRUE(prepareBackground(probePath().c_str()));
    }
    static std::string probePath() {
        return inprocess::workDir() + "/probe.png";
    }
    static Image frame(bool warp, float radius, float dt, int mouseX, int mouseY) {
        drawFrame(warp, radius, dt, mouseX, mouseY);
        return pixels::read(windowBuffer);
    }
    static int decode(const Image &image, int cell, bool *warp = nullptr) {
        return pixels::probeValue(image, cell, warp);
    }
};

// ---------------------------------------------------------------------------
// The sampler and the five uniforms
// ---------------------------------------------------------------------------
struct UniformCase {
    const char *name;
    bool warp;
    float radius;
    float dt;
    int mouseX, mouseY;
    int expectMouseX, expectMouseY;
};
void PrintTo(const UniformCase &c, std::ostream *os) {
    *os << c.name;
}

class Uniforms : public Frame, public ::testing::WithParamInterface<UniformCase> {};

TEST_P(Uniforms, ArriveWithTheContractsValuesAndConventions) {
    const UniformCase &c = GetParam();
    const Image image = frame(c.warp, c.radius, c.dt, c.mouseX, c.mouseY);
    bool warp = false;
    EXPECT_EQ(decode(image, 0, &warp), c.expectMouseX) << "mouse.x";
    EXPECT_EQ(warp, c.warp) << "warp";
    EXPECT_EQ(decode(image, 1), c.expectMouseY) << "mouse.y: origin bottom-left";
    EXPECT_EQ(decode(image, 2), 800) << "dim.x";
    EXPECT_EQ(decode(image, 3), 600) << "dim.y";
    EXPECT_EQ(decode(image, 4), static_cast<int>(std::lround(c.radius * 4.0f))) << "radius";
    EXPECT_EQ(decode(image, 5), static_cast<int>(std::lround(c.dt * 1000.0f))) << "dt";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Uniforms,
    ::testing::Values(
        // Before any motion the pointer is (0, 0), the top-left pixel's own position.
        UniformCase{"BeforeAnyMotionAndOnTheTopLeftPixel", false, 0.0f, 0.0f, 0, 0, 0, 600},
        UniformCase{"BottomRightPixel", false, 0.0f, 0.0f, 799, 599, 799, 1},
        UniformCase{"NegativeWhileDragging", true, 5.0f, static_cast<float>(pi / 30), -40, -3, -40,
                    603},
        UniformCase{"BeyondTheWindow", true, 150.0f, static_cast<float>(pi), 1200, 900, 1200, -300},
        UniformCase{"Peak", true, 305.0f, static_cast<float>(61 * pi / 30), 400, 300, 400, 300},
        UniformCase{"ShrinkingToZero", true, 0.0f, 0.0f, 13, 17, 13, 583}),
    ::testing::PrintToStringParamName());

TEST_F(Frame, PictureIsSampledOneToOneAtItsOwnTextureCoordinates) {
    const Image image = frame(false, 0.0f, 0.0f, 0, 0);
    int mismatches = 0;
    for (int y = 1; y < 300 && mismatches < 5; ++y) {
        for (int x = 1; x < 799 && mismatches < 5; ++x) {
            if (x % 32 == 0 || y % 32 == 0) {
                continue;  // under the grid
            }
            const Rgba want = probePicture(x, y, 800, 600);
            if (!(image.at(x, y) == want)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << image.at(x, y)
                              << ", want " << want;
                ++mismatches;
            }
        }
    }
}

TEST_F(Frame, AlphaBelowOneLetsTheBlueClearShowThrough) {
    const Image image = frame(false, 0.0f, 0.0f, 0, 0);
    // (0.2, 0.4, 0, 0.5) + blue * (1 - 0.5)
    EXPECT_TRUE(image.at(650, 450).near({51, 102, 128, 255}, 1)) << image.at(650, 450);
    EXPECT_EQ(image.at(750, 450), blue);
}

TEST_F(Frame, RunsOnTheRasterizerThatWasAskedFor) {
    // The same suites run on more than one of Mesa's rasterizers, chosen with
    // GALLIUM_DRIVER; make sure the choice took, or a second run proves nothing.
    using GetString = const unsigned char *(*)(unsigned int);
    auto *getString = reinterpret_cast<GetString>(al_get_opengl_proc_address("glGetString"));
    ASSERT_NE(getString, nullptr);
    const char *renderer = reinterpret_cast<const char *>(getString(0x1F01));  // GL_RENDERER
    ASSERT_NE(renderer, nullptr);
    RecordProperty("renderer", renderer);
    // Xvfb's Mesa draws with llvmpipe unless GALLIUM_DRIVER names another.
    const char *asked = std::getenv("GALLIUM_DRIVER");
    const std::string wanted = asked != nullptr ? asked : "llvmpipe";
    EXPECT_NE(std::string(renderer).find(wanted), std::string::npos) << renderer;
}

TEST_F(Frame, TargetIsTheBackBufferAfterAFrame) {
    frame(true, 100.0f, 2.0f, 400, 300);
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(d));
}

// ---------------------------------------------------------------------------
// Grid and border over the picture, on every pixel of the picture area
// ---------------------------------------------------------------------------
TEST_F(Frame, GridLinesAndBorderLieExactlyWhereTheyShould) {
    const Image image = frame(false, 0.0f, 0.0f, 0, 0);
    int mismatches = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 800; ++x) {
            const bool column = x % 32 == 0 && x <= 768;
            const bool row = y % 32 == 0 && y <= 576;
            Rgba want = probePicture(x, y, 800, 600);
            if (column) {
                want = gridOver(want);
            }
            if (row) {
                want = gridOver(want);  // a crossing is covered twice
            }
            const Rgba got = image.at(x, y);
            if ((x == 0 || x == 799) && y == 0) {
                // Which corners of a hairline loop are lit is the rasterizer's
                // choice (llvmpipe leaves the top-right one to neither side,
                // softpipe lights it): pink, or whatever lies below. Below,
                // the grid lines' own first pixels are just as open.
                const Rgba picture = probePicture(x, y, 800, 600);
                const bool allowed = got.near(border, 1) || got.near(picture, 1) ||
                                     got.near(gridOver(picture), 1) ||
                                     got.near(gridOver(gridOver(picture)), 1);
                if (!allowed && ++mismatches <= 30) {
                    ADD_FAILURE() << "corner (" << x << ", " << y << ") is " << got;
                }
                continue;
            }
            if (x == 0 || x == 799 || y == 0) {
                want = border;
            }
            if (!got.near(want, 1) && ++mismatches <= 30) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got << ", want " << want
                              << (column || row ? " (grid)" : "");
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Frame, GridRowsReachTheBottomAndBorderClosesIt) {
    const Image image = frame(false, 0.0f, 0.0f, 0, 0);
    // Over the fully clear probe cell the frame is the blue clear.
    const Rgba overBlue = gridOver(blue);
    for (int y = 300; y < 600; ++y) {
        const Rgba want = y == 599 ? border : (y % 32 == 0 ? overBlue : blue);
        EXPECT_TRUE(image.at(750, y).near(want, 1))
            << "pixel (750, " << y << ") is " << image.at(750, y) << ", want " << want;
    }
    EXPECT_TRUE(image.at(768, 580).near(overBlue, 1)) << "last column line";
    EXPECT_EQ(image.at(799, 580), border);
    EXPECT_TRUE(image.at(798, 580) == blue) << "no column line at 800: " << image.at(798, 580);
}

// ---------------------------------------------------------------------------
// Shader pairs that lack a uniform or the sampler
// ---------------------------------------------------------------------------
TEST_F(Frame, PairWithoutMouseStillComposesCompleteFrames) {
    const std::string vertex = harness::readFile(inprocess::fixture("probeVert.glsl"));
    myShader = inprocess::buildShader(vertex, probeWith("NO_MOUSE"));
    ASSERT_NE(myShader, nullptr);
    const Image image = frame(true, 10.0f, 1.0f, 100, 100);
    EXPECT_EQ(decode(image, 0), -4096) << "the missing value is simply absent";
    EXPECT_EQ(decode(image, 2), 800) << "the others still arrive";
    EXPECT_EQ(decode(image, 4), 40);
    EXPECT_EQ(image.at(0, 300), border);
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(d));
}

TEST_F(Frame, PairWithoutSamplerStillComposesCompleteFrames) {
    const std::string vertex = harness::readFile(inprocess::fixture("probeVert.glsl"));
    myShader = inprocess::buildShader(vertex, probeWith("NO_TEX"));
    ASSERT_NE(myShader, nullptr);
    const Image image = frame(true, 10.0f, 1.0f, 100, 100);
    EXPECT_EQ(image.at(10, 10), (Rgba{64, 128, 191, 255}));
    EXPECT_EQ(decode(image, 3), 600);
    EXPECT_TRUE(image.at(32, 10).near(gridOver({64, 128, 191, 255}), 1));
    EXPECT_EQ(image.at(799, 10), border);
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(d));
}

// ---------------------------------------------------------------------------
// drawGrid on its own
// ---------------------------------------------------------------------------
class Grid : public Frame {
protected:
    // Draws a white grid on a black target of the given size and reads it.
    static Image grid(int targetW, int targetH, int width, int height) {
        ALLEGRO_BITMAP *target = al_create_bitmap(targetW, targetH);
        al_set_target_bitmap(target);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        drawGrid(width, height, 32, 32, al_map_rgb(255, 255, 255));
        Image image = pixels::read(target);
        al_set_target_backbuffer(d);
        al_destroy_bitmap(target);
        return image;
    }
    static std::vector<int> litColumns(const Image &image, int y) {
        std::vector<int> lit;
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y).r > 0) {
                lit.push_back(x);
            }
        }
        return lit;
    }
};

TEST_F(Grid, NarrowerThanOneStepHasNoVerticalLines) {
    const Image image = grid(64, 64, 20, 50);
    EXPECT_TRUE(litColumns(image, 16).empty()) << "row 16 crosses no vertical line";
    EXPECT_EQ(litColumns(image, 0).size(), 20U) << "row 0 is a horizontal line";
    EXPECT_EQ(litColumns(image, 32).size(), 20U) << "50 / 32 = 1, so rows 0 and 32";
}

TEST_F(Grid, LowerThanOneStepStillHasTheLineAtRowZero) {
    const Image image = grid(64, 64, 50, 10);
    EXPECT_EQ(litColumns(image, 0).size(), 50U);
    for (int y = 1; y < 64; ++y) {
        // 50 / 32 = 1: one column line, at x = 0, over rows 0 to 9.
        EXPECT_EQ(litColumns(image, y), (y < 10 ? std::vector<int>{0} : std::vector<int>{}))
            << "row " << y;
    }
}

TEST_F(Grid, FullSizeGridHas25ColumnsAnd19Rows) {
    const Image image = grid(900, 700, 800, 600);
    std::vector<int> columns;
    for (int x = 0; x < 900; x += 1) {
        if (image.at(x, 5).r > 0) {
            columns.push_back(x);
        }
    }
    ASSERT_EQ(columns.size(), 25U);
    EXPECT_EQ(columns.front(), 0);
    EXPECT_EQ(columns.back(), 768);
    std::vector<int> rows;
    for (int y = 0; y < 700; ++y) {
        if (image.at(5, y).r > 0) {
            rows.push_back(y);
        }
    }
    ASSERT_EQ(rows.size(), 19U);
    EXPECT_EQ(rows.back(), 576);
    EXPECT_EQ(image.at(5, 608).r, 0) << "no row at 608";
    EXPECT_EQ(image.at(800, 5).r, 0) << "no column at 800";
}

// ---------------------------------------------------------------------------
// Background preparation
// ---------------------------------------------------------------------------
// A 10x10 board of flat blocks, each its own colour, at any picture size.
Rgba board(int x, int y, int w, int h) {
    const int i = x * 10 / w;
    const int j = y * 10 / h;
    return {20 + 23 * i, 20 + 23 * j, (i + j) % 2 == 0 ? 40 : 220, 255};
}

struct SizeCase {
    int width, height;
};
void PrintTo(const SizeCase &c, std::ostream *os) {
    *os << c.width << "x" << c.height;
}

class Background : public Frame, public ::testing::WithParamInterface<SizeCase> {};

// 17000 x 100 is wider than any texture: it loads as a memory bitmap.
TEST_P(Background, PictureCoversMyImageExactly) {
    const auto [w, h] = GetParam();
    const std::string path = inprocess::workDir() + "/board.png";
    pixels::savePicture(path, w, h, board);
    ASSERT_TRUE(prepareBackground(path.c_str()));
    const Image image = pixels::read(myImage);
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 600);
    // Corners, block interiors and the pixels just inside each block's edges.
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            const Rgba want = board(i * w / 10, j * h / 10, w, h);
            for (const auto &[x, y] :
                 {std::pair{80 * i + 40, 60 * j + 30}, std::pair{80 * i + 1, 60 * j + 1},
                  std::pair{80 * i + 78, 60 * j + 58}}) {
                EXPECT_EQ(image.at(x, y), want) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(image.at(0, 0), board(0, 0, w, h));
    EXPECT_EQ(image.at(799, 0), board(w - 1, 0, w, h));
    EXPECT_EQ(image.at(0, 599), board(0, h - 1, w, h));
    EXPECT_EQ(image.at(799, 599), board(w - 1, h - 1, w, h));
    EXPECT_EQ(al_get_target_bitmap(), myImage) << "the preparation leaves myImage as target";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Background,
                         ::testing::Values(SizeCase{800, 600}, SizeCase{400, 300},
                                           SizeCase{1600, 1200}, SizeCase{1000, 600},
                                           SizeCase{17000, 100}),
                         ::testing::PrintToStringParamName());

TEST_F(Frame, HalfTransparentPictureKeepsItsAlphaInMyImage) {
    // Start from opaque white, so any blending would show.
    al_set_target_bitmap(myImage);
    al_clear_to_color(al_map_rgb(255, 255, 255));
    const std::string path = inprocess::workDir() + "/half.png";
    pixels::savePicture(path, 200, 150, [](int, int, int, int) { return Rgba{200, 100, 50, 128}; });
    ASSERT_TRUE(prepareBackground(path.c_str()));
    const Image image = pixels::read(myImage);
    // Loaded premultiplied: (200, 100, 50) * 128 / 255, alpha 128.
    const Rgba want{100, 50, 25, 128};
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{400, 300}, std::pair{799, 599}}) {
        EXPECT_TRUE(image.at(x, y).near(want, 1))
            << "pixel (" << x << ", " << y << ") is " << image.at(x, y) << ", want " << want;
    }
}

}  // namespace
