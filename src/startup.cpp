// Shader demo: start-up and shutdown, and the shader loader.
//
// init() brings the library up step by step and stops at the first step that
// fails, after writing its line. Nothing it made is destroyed here: the exit
// handler that al_install_system registers with atexit uninstalls the library
// at process exit, and that releases every object still alive.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

#include "demo.h"

ALLEGRO_DISPLAY *d = nullptr;
ALLEGRO_EVENT_QUEUE *q = nullptr;
ALLEGRO_TIMER *t = nullptr;
ALLEGRO_BITMAP *windowBuffer = nullptr;
ALLEGRO_BITMAP *myImage = nullptr;
ALLEGRO_SHADER *myShader = nullptr;

namespace {

// Writes the line of a failed start-up step and gives init()'s failure status.
int fail(const char *step) {
    std::cout << "Unable to " << step << " ! \n";
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------
int init() {
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
        return fail("Init ALLEGRO_5");
    }
    if (!al_install_keyboard()) {
        return fail("Install Keyboard");
    }
    if (!al_install_mouse()) {
        // The mouse has never had a message of its own; users grep for this one.
        return fail("Install Keyboard");
    }
    if (!al_init_image_addon()) {
        return fail("Init Image addon");
    }
    if (!al_init_primitives_addon()) {
        return fail("Init Primitives addon");
    }

    // A compatibility context: no programmable-pipeline or GL 3.0 flag, so the
    // shader pair reads the fixed-function built-ins (gl_Vertex and friends).
    al_set_new_display_flags(ALLEGRO_WINDOWED | ALLEGRO_OPENGL);
    d = al_create_display(screenW, screenH);
    if (d == nullptr) {
        return fail("Create display");
    }

    windowBuffer = al_create_bitmap(screenW, screenH);
    myImage = al_create_bitmap(screenW, screenH);
    if (windowBuffer == nullptr || myImage == nullptr) {
        return fail("Create Buffer");
    }

    q = al_create_event_queue();
    t = al_create_timer(1.0 / 60);
    if (q == nullptr) {
        return fail("Create Event queue");
    }
    if (t == nullptr) {
        return fail("Create Timer");
    }
    al_register_event_source(q, al_get_display_event_source(d));
    al_register_event_source(q, al_get_mouse_event_source());
    al_register_event_source(q, al_get_timer_event_source(t));
    al_register_event_source(q, al_get_keyboard_event_source());

    al_show_mouse_cursor(d);

    if (!prepareBackground(myImageFileName)) {
        std::cout << "Unable to Load " << myImageFileName << " ! \n";
        return 1;
    }

    myShader = create_shader(myShaderVertFileName, myShaderFragFileName);
    if (myShader == nullptr) {
        std::cout << " Error in create myShader !\n";
        return 1;
    }

    std::cout << "--- init OK !\n";
    return 0;
}

bool prepareBackground(const char *fileName) {
    ALLEGRO_BITMAP *picture = al_load_bitmap(fileName);
    if (picture == nullptr) {
        return false;
    }
    al_set_target_bitmap(myImage);
    // Replace rather than blend, so the picture's own alpha lands in myImage.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_draw_scaled_bitmap(picture, 0.0f, 0.0f, static_cast<float>(al_get_bitmap_width(picture)),
                          static_cast<float>(al_get_bitmap_height(picture)), 0.0f, 0.0f,
                          static_cast<float>(screenW), static_cast<float>(screenH), 0);
    // Back to the library's default, premultiplied "over"; every frame relies on it.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    al_destroy_bitmap(picture);
    return true;
}

// Attaching a source compiles it in the current display's context, so this
// runs after the display exists and on the thread that made it.
ALLEGRO_SHADER *create_shader(const char *vertexFile, const char *fragmentFile) {
    ALLEGRO_SHADER *shader = al_create_shader(ALLEGRO_SHADER_GLSL);
    if (shader == nullptr) {
        return nullptr;
    }
    // Short-circuit: a source that fails stops the build, so with both files
    // missing only the vertex file is named in the log.
    if (!al_attach_shader_source_file(shader, ALLEGRO_VERTEX_SHADER, vertexFile) ||
        !al_attach_shader_source_file(shader, ALLEGRO_PIXEL_SHADER, fragmentFile) ||
        !al_build_shader(shader)) {
        // The failed shader stays with the library, which frees it at uninstall.
        std::printf("%s\n", al_get_shader_log(shader));
        return nullptr;
    }
    std::cout << " >>> " << al_get_shader_log(shader) << " \n";
    return shader;
}

// ---------------------------------------------------------------------------
// Shutdown
// ---------------------------------------------------------------------------
int done() {
    al_uninstall_system();
    std::cout << "--- done OK !\n";
    return 0;
}
