// Shader demo: the program-wide configuration, handles and stage functions.
//
// The program opens an 800x600 OpenGL window, draws "bg0.png" through the
// GLSL pair "myShaderVert.glsl" / "myShaderFrag2.glsl", lays a faint grid and
// a border over it and plays a ripple from the pointer on a click.
//
// main() lives in main.cpp on its own, so that tests and benchmarks can link
// everything declared here.
#pragma once

#include <allegro5/allegro.h>

// ---------------------------------------------------------------------------
// Configuration: fixed for the life of the program, read from nowhere.
// ---------------------------------------------------------------------------
inline constexpr int screenW = 800;
inline constexpr int screenH = 600;
inline constexpr const char *myImageFileName = "bg0.png";
inline constexpr const char *myShaderVertFileName = "myShaderVert.glsl";
inline constexpr const char *myShaderFragFileName = "myShaderFrag2.glsl";

// ---------------------------------------------------------------------------
// Program-wide handles: null until init() makes them, then held until the
// library is uninstalled, which releases them all.
// ---------------------------------------------------------------------------
extern ALLEGRO_DISPLAY *d;
extern ALLEGRO_EVENT_QUEUE *q;
extern ALLEGRO_TIMER *t;
extern ALLEGRO_BITMAP *windowBuffer;
extern ALLEGRO_BITMAP *myImage;
extern ALLEGRO_SHADER *myShader;

// ---------------------------------------------------------------------------
// Stages. Each returns 0 on success and 1 on failure.
// ---------------------------------------------------------------------------
int init();
int run();
int done();

// Builds a GLSL program from two source files; null (after writing the build
// log) when a source can't be opened, compiled or linked.
ALLEGRO_SHADER *create_shader(const char *vertexFile, const char *fragmentFile);

// Scales the picture file over the whole of myImage, replacing its pixels
// (alpha included). False when the file is missing or can't be decoded.
bool prepareBackground(const char *fileName);

// ---------------------------------------------------------------------------
// Event loop and ripple.
// ---------------------------------------------------------------------------
inline constexpr float clickSpeed = 5.0f;
inline constexpr float turnRadius = 300.0f;
inline constexpr double twoPi = 6.283185307179586;

// The ripple's phase angle for a radius: radius / 300 * 2 pi, divided first,
// in double, and rounded to float once.
float phaseOf(float radius);

// One timer tick of the ripple: grow or shrink by speed, turn past the turning
// radius, fall back to idle below zero.
void rippleStep(float &radius, float &speed, float &dt, bool &warp);

// Applies one event to the loop state.
void handleEvent(const ALLEGRO_EVENT &event, float &radius, float &speed, float &dt, bool &warp,
                 int &mouseX, int &mouseY, bool &redraw, bool &quit);

// The loop itself: waits on queue until a quit request and calls frame
// whenever a frame is due. run() drives it with q and drawFrame.
using FrameFunction = void (*)(bool warp, float radius, float dt, int mouseX, int mouseY);
void eventLoop(ALLEGRO_EVENT_QUEUE *queue, FrameFunction frame);

// ---------------------------------------------------------------------------
// Drawing.
// ---------------------------------------------------------------------------
void drawFrame(bool warp, float radius, float dt, int mouseX, int mouseY);
// The frame's sampler ("tex", myImage) and its five uniforms, on the shader in use.
void setFrameUniforms(bool warp, float radius, float dt, int mouseX, int mouseY);
void drawGrid(int width, int height, int xStep, int yStep, ALLEGRO_COLOR color);
