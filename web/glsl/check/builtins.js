// The types of the built-ins, as the type checker (types.js) needs them:
// each variable's type, and what each function returns; a 'gen' function
// returns its widest float argument's type. Their float parameters take
// GLSL 1.20's converted ints.

import { carriedRows } from './carried.js';
import { typeWords } from './words.js';

const carriedOf = (call) => carriedRows.filter((r) => Boolean(r.call) === call).map((r) => [r.name, r.type]);

export const variableTypes = {
    gl_FragCoord: 'vec4',
    gl_FragColor: 'vec4',
    gl_FragData: 'vec4[]',
    gl_Position: 'vec4',
    gl_PointSize: 'float',
    gl_PointCoord: 'vec2',
    gl_FrontFacing: 'bool',
    gl_TexCoord: 'vec4[]',
    ...Object.fromEntries(carriedOf(false)),
};

const generic = `radians degrees sin cos tan asin acos atan pow exp log exp2 log2 sqrt inversesqrt abs sign floor ceil fract
    mod min max clamp mix step smoothstep normalize faceforward reflect refract dFdx dFdy fwidth`;

export const functionTypes = {
    ...Object.fromEntries(generic.split(/\s+/).map((name) => [name, 'gen'])),
    length: 'float',
    distance: 'float',
    dot: 'float',
    cross: 'vec3',
    texture2D: 'vec4',
    texture2DProj: 'vec4',
    texture2DLod: 'vec4',
    texture2DProjLod: 'vec4',
    textureCube: 'vec4',
    textureCubeLod: 'vec4',
    ...Object.fromEntries(carriedOf(true)),
};

// The type names, whose calls are constructors.
export const types = new Set(typeWords.split(/\s+/));
