#version 120
// Pass-through vertex stage for the compatibility context: the library feeds
// bitmap quads through the fixed-function arrays and matrix stacks.

void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
