// Test doubles for Allegro, put in front of the library with LD_PRELOAD.
//
// SHADERDEMO_TEST_FAIL names one call to make fail, optionally with the
// ordinal of the failing call: "al_create_timer" fails the first call,
// "al_create_bitmap#2" the second. Every other call, and every call when the
// variable is unset, goes to the real function. Only the tests set it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

namespace {

// True when this call of `name` is the one chosen to fail.
bool failThisCall(const char *name, int &calls) {
    ++calls;
    const char *wanted = std::getenv("SHADERDEMO_TEST_FAIL");
    if (wanted == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    if (std::strncmp(wanted, name, length) != 0) {
        return false;
    }
    if (wanted[length] == '\0') {
        return calls == 1;
    }
    return wanted[length] == '#' && std::atoi(wanted + length + 1) == calls;
}

template <typename Function>
Function real(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// With SHADERDEMO_TEST_TRACE set, each call also writes its name and outcome
// to standard error, so a test can see the order of the steps and, for calls
// that set a rate or a period, the exact value asked for.
void trace(const char *name, bool ok) {
    if (std::getenv("SHADERDEMO_TEST_TRACE") != nullptr) {
        std::fprintf(stderr, "%s %s\n", name, ok ? "ok" : "failed");
    }
}

// Hexadecimal floating point: the value as the program passed it, bit for bit.
void trace(const char *name, double value, bool ok) {
    if (std::getenv("SHADERDEMO_TEST_TRACE") != nullptr) {
        std::fprintf(stderr, "%s %a %s\n", name, value, ok ? "ok" : "failed");
    }
}

}  // namespace

// Each double: fail when chosen, else forward to the library.
#define FORWARD(ret, name, params, args, failValue)       \
    extern "C" ret name params {                          \
        static int calls = 0;                             \
        if (failThisCall(#name, calls)) {                 \
            trace(#name, false);                          \
            return failValue;                             \
        }                                                 \
        static auto *target = real<ret(*) params>(#name); \
        ret result = target args;                         \
        trace(#name, static_cast<bool>(result));          \
        return result;                                    \
    }

FORWARD(bool, al_install_system, (int version, int (*atexitFunction)(void (*)(void))),
        (version, atexitFunction), false)
FORWARD(bool, al_install_keyboard, (void), (), false)
FORWARD(bool, al_install_mouse, (void), (), false)
FORWARD(bool, al_init_image_addon, (void), (), false)
FORWARD(bool, al_init_primitives_addon, (void), (), false)
FORWARD(ALLEGRO_DISPLAY *, al_create_display, (int w, int h), (w, h), nullptr)
FORWARD(ALLEGRO_BITMAP *, al_create_bitmap, (int w, int h), (w, h), nullptr)
FORWARD(ALLEGRO_EVENT_QUEUE *, al_create_event_queue, (void), (), nullptr)
FORWARD(ALLEGRO_SHADER *, al_create_shader, (ALLEGRO_SHADER_PLATFORM platform), (platform), nullptr)

// The timer's period is traced with its value, and its start, so that a test
// reads the rate that the program asks for rather than timing it.
extern "C" ALLEGRO_TIMER *al_create_timer(double seconds) {
    static int calls = 0;
    if (failThisCall("al_create_timer", calls)) {
        trace("al_create_timer", seconds, false);
        return nullptr;
    }
    static auto *target = real<ALLEGRO_TIMER *(*)(double)>("al_create_timer");
    ALLEGRO_TIMER *result = target(seconds);
    trace("al_create_timer", seconds, result != nullptr);
    return result;
}

extern "C" void al_start_timer(ALLEGRO_TIMER *timer) {
    static auto *target = real<void (*)(ALLEGRO_TIMER *)>("al_start_timer");
    target(timer);
    trace("al_start_timer", timer != nullptr);
}
