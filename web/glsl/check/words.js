// The words of the program's GLSL 1.10 and 1.20 and of WebGL 1's GLSL ES
// 1.00 that a rule is about: one row a policy, with its words. What a policy
// does with a word (refuse it, rewrite it, carry it) is its row in
// tokens.js. A word in two rows is asked of both policies in row order, and
// the first that applies decides.

import { carriedRows } from './carried.js';

// The compatibility built-ins that the page carries (carried.js), those
// taken with a constant index apart.
const carriedNames = (indexed) =>
    carriedRows
        .filter((r) => Boolean(r.indexed) === indexed)
        .map((r) => r.name)
        .join(' ');

export const typeWords = `float int bool vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 mat2 mat3 mat4 mat2x2 mat2x3 mat2x4
    mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 sampler2D samplerCube void`;

export const wordRows = [
    // policy       the words
    // Reserved for later versions in the program's GLSL 1.10 and 1.20.
    ['reserved', 'asm class union enum typedef template this packed goto switch default inline noinline volatile public static'],
    ['reserved', 'extern external interface long short double half fixed unsigned input output hvec2 hvec3 hvec4 dvec2 dvec3'],
    ['reserved', 'dvec4 fvec2 fvec3 fvec4 sampler2DRect sampler3DRect sampler2DRectShadow sizeof cast namespace using'],
    ['precision', 'highp mediump lowp precision'],
    // What one stage has and the other lacks.
    ['fragmentOnly', 'gl_FragCoord gl_FragColor gl_FragData gl_FrontFacing gl_PointCoord discard'],
    ['fragmentCall', 'dFdx dFdy fwidth'],
    ['vertexOnly', 'gl_Position gl_PointSize gl_Vertex gl_Normal gl_FogCoord gl_FrontColor gl_FrontSecondaryColor'],
    ['vertexOnly', [0, 1, 2, 3, 4, 5, 6, 7].map((n) => `gl_MultiTexCoord${n}`).join(' ')],
    ['vertexCall', 'ftransform'],
    // Reserved by GLSL ES 1.00 alone: a name in the program's GLSL, renamed.
    ['esReserved', 'flat superp'],
    // GLSL ES 1.00's, and its extensions', that the program's GLSL lacks.
    ['esOnly', 'gl_MaxVertexUniformVectors gl_MaxFragmentUniformVectors gl_MaxVaryingVectors gl_FragDepthEXT'],
    ['esOnly', 'texture2DLodEXT texture2DProjLodEXT textureCubeLodEXT texture2DGradEXT texture2DProjGradEXT textureCubeGradEXT'],
    // What GLSL 1.20 has and GLSL 1.10 lacks (besides implicit conversions
    // and built-in calls in constants, found on the tree).
    ['newIn120', 'invariant gl_PointCoord transpose outerProduct'],
    ['centroid', 'centroid'],
    ['matrix', 'mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4'],
    ['noSampler', 'sampler1D sampler3D sampler1DShadow sampler2DShadow'],
    ['noFunction', 'texture1D texture1DProj texture1DLod texture1DProjLod texture3D texture3DProj texture3DLod texture3DProjLod'],
    ['noFunction', 'shadow1D shadow1DProj shadow1DLod shadow1DProjLod shadow2D shadow2DProj shadow2DLod shadow2DProjLod'],
    ['noFunction', 'noise1 noise2 noise3 noise4 transpose outerProduct'],
    ['vertexLod', 'texture2DLod texture2DProjLod textureCubeLod'],
    ['while', 'while'],
    ['const', 'const'],
    ['uniform', 'uniform'],
    // Built-ins of the compatibility context that WebGL 1 has no way to carry.
    ['compatOnly', 'gl_FragDepth gl_ClipVertex gl_BackColor gl_BackSecondaryColor gl_FogFragCoord gl_ClipPlane gl_Point'],
    ['compatOnly', 'gl_PointParameters gl_LightSource gl_LightModel gl_FrontLightModelProduct gl_BackLightModelProduct'],
    ['compatOnly', 'gl_FrontLightProduct gl_BackLightProduct gl_FrontMaterial gl_BackMaterial gl_Fog gl_TextureEnvColor'],
    ['compatOnly', 'gl_EyePlaneS gl_EyePlaneT gl_EyePlaneR gl_EyePlaneQ gl_ObjectPlaneS gl_ObjectPlaneT gl_ObjectPlaneR'],
    ['compatOnly', 'gl_ObjectPlaneQ gl_MaxLights gl_MaxClipPlanes gl_MaxTextureUnits gl_MaxTextureCoords'],
    ['compatOnly', 'gl_MaxVertexUniformComponents gl_MaxVaryingFloats gl_MaxFragmentUniformComponents'],
    ['texCoord', 'gl_TexCoord'],
    ['textureMatrix', carriedNames(true)],
    ['carried', carriedNames(false)],
];

// word -> [policy, ...] in row order.
export const policiesOf = new Map();
for (const [policy, words] of wordRows) {
    for (const word of words.split(/\s+/)) {
        policiesOf.set(word, [...(policiesOf.get(word) || []), policy]);
    }
}
