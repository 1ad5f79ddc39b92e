// Shader demo: composing and presenting one frame.
//
// The frame is built offscreen in windowBuffer (picture through the shader,
// then grid and border with plain drawing) and copied to the back buffer in
// one draw. All draws use the default premultiplied blender that start-up
// leaves in force: result = source + destination * (1 - source alpha).
#include <allegro5/allegro_primitives.h>

#include "demo.h"

void drawFrame(bool warp, float radius, float dt, int mouseX, int mouseY) {
    al_set_target_bitmap(windowBuffer);
    // Blue shows through wherever the shader writes alpha below 1.
    al_clear_to_color(al_map_rgb(0, 0, 255));

    al_use_shader(myShader);
    setFrameUniforms(warp, radius, dt, mouseX, mouseY);
    al_draw_bitmap(myImage, 0.0f, 0.0f, 0);
    al_use_shader(nullptr);

    drawGrid(screenW, screenH, 32, 32, al_map_rgba(0, 45, 80, 50));
    // Hairline through the centres of the outermost pixel rows and columns.
    al_draw_rectangle(0.5f, 0.5f, static_cast<float>(screenW) - 0.5f,
                      static_cast<float>(screenH) - 0.5f, al_map_rgb(250, 120, 180), 0.0f);

    al_set_target_backbuffer(d);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_bitmap(windowBuffer, 0.0f, 0.0f, 0);
    al_flip_display();
}

// The sampler and all five uniforms are set in every frame, idle or not; a
// name the shader lacks is simply not set.
void setFrameUniforms(bool warp, float radius, float dt, int mouseX, int mouseY) {
    al_set_shader_sampler("tex", myImage, 0);
    // The shader works in GL window coordinates: origin bottom-left, y up.
    const float dim[2] = {static_cast<float>(al_get_bitmap_width(myImage)),
                          static_cast<float>(al_get_bitmap_height(myImage))};
    const float mouse[2] = {static_cast<float>(mouseX), static_cast<float>(screenH - mouseY)};
    al_set_shader_bool("warp", warp);
    al_set_shader_float("radius", radius);
    al_set_shader_float("dt", dt);
    al_set_shader_float_vector("mouse", 2, mouse, 1);
    al_set_shader_float_vector("dim", 2, dim, 1);
}

// Hairlines on pixel centres (multiples of the step plus 0.5). Vertical lines
// stop short of the right edge; horizontal ones include the row at the last
// whole multiple of the step.
void drawGrid(int width, int height, int xStep, int yStep, ALLEGRO_COLOR color) {
    const int n = width / xStep;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i * xStep) + 0.5f;
        al_draw_line(x, 0.5f, x, static_cast<float>(height) + 0.5f, color, 0.0f);
    }
    const int m = height / yStep;
    for (int j = 0; j <= m; ++j) {
        const float y = static_cast<float>(j * yStep) + 0.5f;
        al_draw_line(0.5f, y, static_cast<float>(width) + 0.5f, y, color, 0.0f);
    }
}
