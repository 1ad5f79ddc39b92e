// Shader demo: entry point.
//
// Needs:    Allegro 5.2 with its image and primitives addons, an OpenGL
//           driver with GLSL, and bg0.png, myShaderVert.glsl and
//           myShaderFrag2.glsl in the working directory.
// Controls: mouse button 1, 3 or 5 starts a ripple at the pointer;
//           Escape or closing the window quits.
// Output:   one line per stage on stdout; exit status 0 after a normal run,
//           1 when start-up fails.
#include <iostream>

#include "demo.h"

int main() {
    if (init() != 0) {
        // No done(): the library's own exit handler releases whatever start-up made.
        std::cout << "Error in init() \n";
        return 1;
    }
    if (run() != 0) {
        std::cout << "Error in run() \n";
        return 1;
    }
    done();
    std::cout << "--- Terminated normally ! \n";
    return 0;
}
