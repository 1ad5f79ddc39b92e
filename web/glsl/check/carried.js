// The compatibility built-ins the page carries into WebGL 1, one row each:
// its type (for the type checker), and per stage the name it takes in the
// adapted text and the header line that declares that name. words.js gives
// the rows' names their policy, builtins.js their types, adapt.js renames
// and declares them from here.
//
// A stage's part is { as, declare }: `declare` absent where the stage's
// fixed header (adapt.js) declares the name already; no part where that
// stage does not carry the built-in (its compiler then says it is unknown).
// An indexed row's `as` and `declare` take the constant index (0 to 7),
// and ftransform's `as` stands for the whole call.

import { projection } from '../../program/program.js';

// --- What the library feeds a bitmap draw ----------------------------------
//
// Its vertices are window pixels (z 0, w 1), its texture coordinates (s, t,
// 0, 1) and its tint white; the projection maps window pixels to clip space,
// and every other matrix (model-view, texture, normal) is the identity. The
// arrays it does not feed keep OpenGL's current values: the normal (0, 0, 1),
// the secondary colour (0, 0, 0, 1), the other texture coordinates (0, 0, 0,
// 1) and the fog coordinate 0.

// Column-major, as GLSL's mat4 constructor takes them.
const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
const transposed = (m) => [0, 1, 2, 3].flatMap((c) => [0, 1, 2, 3].map((r) => m[r * 4 + c]));
// The projection is a scale and a shift on each axis, so its inverse is too.
const inverted = (m) => {
    const [sx, sy, sz] = [m[0], m[5], m[10]];
    return [1 / sx, 0, 0, 0, 0, 1 / sy, 0, 0, 0, 0, 1 / sz, 0, -m[12] / sx, -m[13] / sy, -m[14] / sz, 1];
};
const variants = (m) => ({ '': m, Inverse: inverted(m), Transpose: transposed(m), InverseTranspose: transposed(inverted(m)) });

const glslFloat = (v) => {
    const f = Math.fround(v);
    return Number.isInteger(f) ? f.toFixed(1) : String(f);
};
const matrixConstant = (name, m) => `const mat4 ${name} = mat4(${m.map(glslFloat).join(', ')});`;

const row = (name, type, vertex, fragment = vertex) => ({ name, type, vertex, fragment });
const constant = (name, type, value) => ({ as: `sd_${name.slice(3)}`, declare: `const ${type} sd_${name.slice(3)} = ${value};` });
const vertexConstant = (name, type, value) => row(name, type, constant(name, type, value), null);

const matrixRows = [
    ['ModelViewMatrix', identity],
    ['ProjectionMatrix', projection],
    ['ModelViewProjectionMatrix', projection],
].flatMap(([base, m]) =>
    Object.entries(variants(m)).map(([variant, value]) => {
        const name = `gl_${base}${variant}`;
        const as = `sd_${base}${variant}`;
        if (name !== 'gl_ModelViewProjectionMatrix') {
            return row(name, 'mat4', { as, declare: matrixConstant(as, value) });
        }
        // The one matrix that is a uniform: the vertex header declares it.
        return row(name, 'mat4', { as }, { as, declare: `uniform mat4 ${as};` });
    }),
);
const textureMatrixRows = Object.entries(variants(identity)).map(([variant, value]) => {
    const as = (n) => `sd_TextureMatrix${variant}${n}`;
    return { ...row(`gl_TextureMatrix${variant}`, 'mat4[]', { as, declare: (n) => matrixConstant(as(n), value) }), indexed: true };
});

export const carriedRows = [
    row('gl_Vertex', 'vec4', { as: 'sd_Vertex' }, null),
    row('gl_MultiTexCoord0', 'vec4', { as: 'sd_MultiTexCoord0' }, null),
    ...[1, 2, 3, 4, 5, 6, 7].map((n) => vertexConstant(`gl_MultiTexCoord${n}`, 'vec4', 'vec4(0.0, 0.0, 0.0, 1.0)')),
    // The fragment stage's gl_Color is the vertex stage's gl_FrontColor.
    row('gl_Color', 'vec4', { as: 'sd_Color' }, { as: 'sd_FrontColor' }),
    row('gl_FrontColor', 'vec4', { as: 'sd_FrontColor' }, null),
    // Their varying, sd_FrontSecondaryColor, is declared by adapt.js in
    // both stages when either uses it.
    row('gl_SecondaryColor', 'vec4', constant('gl_SecondaryColor', 'vec4', 'vec4(0.0, 0.0, 0.0, 1.0)'), { as: 'sd_FrontSecondaryColor' }),
    row('gl_FrontSecondaryColor', 'vec4', { as: 'sd_FrontSecondaryColor' }),
    vertexConstant('gl_Normal', 'vec3', 'vec3(0.0, 0.0, 1.0)'),
    vertexConstant('gl_FogCoord', 'float', '0.0'),
    row('gl_NormalMatrix', 'mat3', constant('gl_NormalMatrix', 'mat3', 'mat3(1.0)')),
    ...matrixRows,
    ...textureMatrixRows,
    // A function: its `as` replaces "ftransform()".
    { ...row('ftransform', 'vec4', { as: '(sd_ModelViewProjectionMatrix * sd_Vertex)' }), call: true },
];

export const carried = new Map(carriedRows.map((r) => [r.name, r]));
