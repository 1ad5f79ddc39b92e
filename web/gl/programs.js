// Compiling and linking programs, a user's stages through the device's
// shader cache, and a linked program described (program-info.js) with the
// library's projection set, which never changes.

import { projection } from '../program/program.js';
import { programInfo, setUniforms } from './program-info.js';

const mvp = new Float32Array(projection);

function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    const ok = gl.getShaderParameter(shader, gl.COMPILE_STATUS);
    return { shader, ok, log: gl.getShaderInfoLog(shader) || '' };
}

// The last stage of each kind that compiled, by its source: a knob's turn
// changes one stage, and the other is not compiled again. A failed compile
// is not kept.
function compileStage(gl, objects, type, source) {
    const last = objects.compiled.get(type);
    if (last && last.source === source) {
        return { shader: last.shader, ok: true, log: '' };
    }
    const result = compile(gl, type, source);
    if (!result.ok) {
        gl.deleteShader(result.shader);
        return result;
    }
    if (last) {
        gl.deleteShader(last.shader); // only flagged while a program holds it
    }
    objects.compiled.set(type, { source, shader: result.shader });
    return result;
}

// Compiles and links two stages. Returns { program } or { stage, log }:
// the compiler's or linker's log of the stage that failed ('vertex',
// 'fragment' or 'link'). With objects, the stages come from its shader
// cache.
export function link(gl, vertex, fragment, objects = null) {
    const own = !objects;
    const stage = objects ? (type, source) => compileStage(gl, objects, type, source) : (type, source) => compile(gl, type, source);
    const v = stage(gl.VERTEX_SHADER, vertex);
    if (!v.ok) {
        own && gl.deleteShader(v.shader);
        return { stage: 'vertex', log: v.log };
    }
    const f = stage(gl.FRAGMENT_SHADER, fragment);
    if (!f.ok) {
        own && gl.deleteShader(v.shader);
        own && gl.deleteShader(f.shader);
        return { stage: 'fragment', log: f.log };
    }
    const program = gl.createProgram();
    gl.attachShader(program, v.shader);
    gl.attachShader(program, f.shader);
    gl.linkProgram(program);
    if (own) {
        gl.deleteShader(v.shader);
        gl.deleteShader(f.shader);
    }
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        const log = gl.getProgramInfoLog(program) || 'link failed';
        gl.deleteProgram(program);
        return { stage: 'link', log };
    }
    return { program };
}

// A program in use with the given uniforms (by name; those it lacks are
// not set).
export function use(gl, info, values) {
    gl.useProgram(info.program);
    setUniforms(info, values);
}

// A linked program's interface (program-info.js), given the matrix, which
// never changes.
export function describe(gl, program) {
    const info = programInfo(gl, program);
    use(gl, info, { sd_ModelViewProjectionMatrix: mvp });
    return info;
}
