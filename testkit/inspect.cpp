// The program's own values at a pixel: its start-up (init(), in the folder it
// is started in, so the pair, the picture and the lines it writes are the
// program's), then the inspector's rewrite of the fragment source (made by
// the page's glsl/inspect.js, scripts/inspect.mjs) built beside the vertex
// source, and drawn for one pixel into a float bitmap once a value slot,
// with the frame's own uniforms (setFrameUniforms) at a tick of a ripple
// played by the program's own event handling.
//
//   shaderdemo_inspect INSPECTED_FRAGMENT_FILE
//
// After start-up it writes "ready RENDERER" (the driver's GL_RENDERER) and answers one request a
// line on standard input, "X Y TICK POINTER_X POINTER_Y SLOTS" (TICK -1: before any click), with
// one line of JSON: {"state": the frame state, "rgba": the program's frame's pixel as bytes,
// "slots": [[r, g, b, a], ...]} (floats as %.9g, which reads back as the same float32; NaN and the
// infinities as strings), or {"error": why}. It ends at the end of its input. A failed start-up
// writes the program's lines and exits with 1; an inspector that does not build, with 3.
#include <allegro5/allegro.h>
#include <allegro5/allegro_opengl.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "demo.h"

namespace {

constexpr int lastTick = 123;  // the ripple is idle again by then
constexpr int maxSlots = 4096;

struct Request {
    int x = 0;
    int y = 0;
    int tick = -1;
    int pointerX = 0;
    int pointerY = 0;
    int slots = 0;
};

// A float as JSON that reads back as the same float32.
std::string number(float v) {
    if (std::isnan(v)) {
        return "\"NaN\"";
    }
    if (std::isinf(v)) {
        return v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// The frame state of the program's loop at a tick of a ripple clicked at the
// pointer, played through its own event handling (tick -1: no click yet).
struct FrameState {
    float radius = 0.0f;
    float speed = 0.0f;
    float dt = 0.0f;
    bool warp = false;
    int mouseX = 0;
    int mouseY = 0;
};

FrameState frameStateAt(const Request &r) {
    FrameState s;  // eventLoop's own start
    bool redraw = false;
    bool quit = false;
    ALLEGRO_EVENT event{};
    event.type = ALLEGRO_EVENT_MOUSE_AXES;
    event.mouse.x = r.pointerX;
    event.mouse.y = r.pointerY;
    handleEvent(event, s.radius, s.speed, s.dt, s.warp, s.mouseX, s.mouseY, redraw, quit);
    if (r.tick >= 0) {
        event.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        event.mouse.button = 1;
        handleEvent(event, s.radius, s.speed, s.dt, s.warp, s.mouseX, s.mouseY, redraw, quit);
        event.type = ALLEGRO_EVENT_TIMER;
        for (int i = 0; i < r.tick; ++i) {
            handleEvent(event, s.radius, s.speed, s.dt, s.warp, s.mouseX, s.mouseY, redraw, quit);
        }
    }
    return s;
}

// What is wrong with a request, or "".
std::string problemOf(const Request &r) {
    if (r.x < 0 || r.x >= screenW || r.y < 0 || r.y >= screenH) {
        return "the pixel is outside the 800x600 frame";
    }
    if (r.tick < -1 || r.tick > lastTick) {
        return "the tick is outside 0 to 123";
    }
    if (r.pointerX < 0 || r.pointerX >= screenW || r.pointerY < 0 || r.pointerY >= screenH) {
        return "the pointer is outside the 800x600 frame";
    }
    if (r.slots < 0 || r.slots > maxSlots) {
        return "the number of values is out of range";
    }
    return "";
}

// One slot's four floats at the pixel: the inspector drawn into the float
// target for that pixel alone, unblended.
void readSlot(ALLEGRO_SHADER *inspector, ALLEGRO_BITMAP *target, const Request &r,
              const FrameState &s, int slot, float out[4]) {
    al_set_target_bitmap(target);
    al_set_clipping_rectangle(r.x, r.y, 1, 1);
    al_clear_to_color(al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_use_shader(inspector);
    setFrameUniforms(s.warp, s.radius, s.dt, s.mouseX, s.mouseY);
    al_set_shader_int("sd_which", slot);
    al_set_shader_bool("sd_bytes", false);
    al_draw_bitmap(myImage, 0.0f, 0.0f, 0);
    al_use_shader(nullptr);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    al_reset_clipping_rectangle();
    ALLEGRO_LOCKED_REGION *locked = al_lock_bitmap_region(
        target, r.x, r.y, 1, 1, ALLEGRO_PIXEL_FORMAT_ABGR_F32, ALLEGRO_LOCK_READONLY);
    const auto *floats = static_cast<const float *>(locked->data);
    for (int c = 0; c < 4; ++c) {
        out[c] = floats[c];
    }
    al_unlock_bitmap(target);
}

// The program's own frame at the pixel, as bytes.
std::string framePixel(const Request &r, const FrameState &s) {
    drawFrame(s.warp, s.radius, s.dt, s.mouseX, s.mouseY);
    unsigned char rgba[4];
    al_unmap_rgba(al_get_pixel(windowBuffer, r.x, r.y), &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    std::ostringstream out;
    out << '[' << int{rgba[0]} << ',' << int{rgba[1]} << ',' << int{rgba[2]} << ',' << int{rgba[3]}
        << ']';
    return out.str();
}

std::string answer(ALLEGRO_SHADER *inspector, ALLEGRO_BITMAP *target, const std::string &line) {
    Request r;
    std::istringstream in(line);
    if (!(in >> r.x >> r.y >> r.tick >> r.pointerX >> r.pointerY >> r.slots) ||
        !(in >> std::ws).eof()) {
        return R"({"error":"a request is six integers: X Y TICK POINTER_X POINTER_Y SLOTS"})";
    }
    const std::string problem = problemOf(r);
    if (!problem.empty()) {
        return R"({"error":")" + problem + "\"}";
    }
    const FrameState s = frameStateAt(r);
    std::string out = R"({"state":{"warp":)" + std::string(s.warp ? "true" : "false") +
                      R"(,"radius":)" + number(s.radius) + R"(,"dt":)" + number(s.dt) +
                      R"(},"rgba":)" + framePixel(r, s) + R"(,"slots":[)";
    for (int slot = 0; slot < r.slots; ++slot) {
        float v[4];
        readSlot(inspector, target, r, s, slot, v);
        out += (slot ? ",[" : "[") + number(v[0]) + ',' + number(v[1]) + ',' + number(v[2]) + ',' +
               number(v[3]) + ']';
    }
    return out + "]}";
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: shaderdemo_inspect INSPECTED_FRAGMENT_FILE (in the pair's folder)\n";
        return 2;
    }
    if (init() != 0) {
        return 1;
    }
    ALLEGRO_SHADER *inspector = create_shader(myShaderVertFileName, argv[1]);
    if (inspector == nullptr) {
        std::cout << "the inspector's rewrite of " << myShaderFragFileName << " did not build\n";
        return 3;
    }
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_F32);
    ALLEGRO_BITMAP *target = al_create_bitmap(screenW, screenH);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ANY);
    if (target == nullptr || al_get_bitmap_format(target) != ALLEGRO_PIXEL_FORMAT_ABGR_F32) {
        std::cout << "this driver gives no float target\n";
        return 3;
    }
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    std::cout << "ready " << (renderer ? renderer : "(unknown)") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << answer(inspector, target, line) << std::endl;
    }
    return done();
}
