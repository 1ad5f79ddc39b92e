// Shader demo: the event loop and the ripple animation.
//
// Every timer tick advances the ripple by one step and makes exactly one
// frame due; input only changes the state, and the next tick shows it. Ticks
// that pile up while a frame is drawn are worked off one by one, so the
// animation falls behind rather than skipping steps.
#include <iostream>

#include "demo.h"

float phaseOf(float radius) {
    return static_cast<float>(static_cast<double>(radius) / static_cast<double>(turnRadius) *
                              twoPi);
}

void rippleStep(float &radius, float &speed, float &dt, bool &warp) {
    radius = radius + speed;
    // 300 itself is not past the turn: the ring peaks at 305.
    if (radius > turnRadius) {
        speed = -speed;
    }
    if (radius < 0.0f) {
        radius = 0.0f;
        speed = 0.0f;
        dt = 0.0f;
        warp = false;
    } else {
        dt = phaseOf(radius);
    }
}

void handleEvent(const ALLEGRO_EVENT &event, float &radius, float &speed, float &dt, bool &warp,
                 int &mouseX, int &mouseY, bool &redraw, bool &quit) {
    switch (event.type) {
    case ALLEGRO_EVENT_KEY_DOWN:
        if (event.keyboard.keycode == ALLEGRO_KEY_ESCAPE) {
            quit = true;
        }
        break;
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
        quit = true;
        break;
    case ALLEGRO_EVENT_MOUSE_AXES:
        // Wheel turns arrive here too, carrying the pointer's current position.
        mouseX = event.mouse.x;
        mouseY = event.mouse.y;
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        // Odd buttons (1 left, 3 middle, 5) start a ripple; the phase keeps
        // its old value until the next tick recomputes it.
        if ((event.mouse.button & 1U) != 0U) {
            speed = clickSpeed;
            radius = 0.0f;
            warp = true;
        }
        break;
    case ALLEGRO_EVENT_TIMER:
        rippleStep(radius, speed, dt, warp);
        redraw = true;
        break;
    default:
        break;
    }
}

void eventLoop(ALLEGRO_EVENT_QUEUE *queue, FrameFunction frame) {
    float radius = 0.0f;
    float speed = 0.0f;
    float dt = 0.0f;
    bool warp = false;
    int mouseX = 0;
    int mouseY = 0;
    bool redraw = true;  // the first event of any kind shows a frame at once
    bool quit = false;
    ALLEGRO_EVENT event;
    do {
        al_wait_for_event(queue, &event);
        handleEvent(event, radius, speed, dt, warp, mouseX, mouseY, redraw, quit);
        if (redraw) {
            frame(warp, radius, dt, mouseX, mouseY);
            redraw = false;
        }
    } while (!quit);
}

int run() {
    al_start_timer(t);
    eventLoop(q, drawFrame);
    std::cout << "--- run OK !\n";
    return 0;
}
