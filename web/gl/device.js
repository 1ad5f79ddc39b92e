// The GL device: the canvas's WebGL 1 context and what the page keeps on it
// besides a user's pair, grouped as a context's objects: what the context
// can do (caps), the shared vertex buffer's ranges (geometry), the offscreen
// targets (windowBuffer, myImage, the cost target, the comparison's two
// frames, a sweep sheet's frame), the page's own three programs (plain
// copy, lines, combine), the shader cache, and textures made for
// measurements. Programs are described by program-info.js: their
// attributes and a setter for each active uniform.
//
// A lost context takes all of these with it. The device asks for the
// context back, and once it is restored makes its own objects again and
// tells its one listener (the page's state), which then puts the picture
// back and rebuilds the pair: loss and restore have this one path. The
// device object itself stays the same throughout.
//
// Coordinates follow the program's compatibility context: vertices in window
// pixels from the top left, turned into clip space by
// sd_ModelViewProjectionMatrix; offscreen targets are stored bottom row
// first, so gl_FragCoord and texture coordinates grow upwards and the top
// row of the picture has t = 1.

import { screenH, screenW } from '../program/program.js';
import { sharedGeometry } from './geometry.js';
import { attributeOf } from './program-info.js';
import { combineFragment, lineFragment, lineVertex, plainFragment, plainVertex } from './own-sources.js';
import { describe, link, use } from './programs.js';
import { floatTarget, nearestClamped, target, texture } from './textures.js';

// Vertex arrays for a draw from the shared buffer with the given stride.
function bindVertices(gl, caps, info, stride) {
    for (let i = 0; i < caps.attributeSlots; ++i) {
        gl.disableVertexAttribArray(i);
    }
    const position = attributeOf(info, 'sd_Vertex');
    const texCoord = attributeOf(info, 'sd_MultiTexCoord0');
    const colour = attributeOf(info, 'sd_Color');
    if (position >= 0) {
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, stride, 0);
    }
    if (texCoord >= 0) {
        gl.enableVertexAttribArray(texCoord);
        gl.vertexAttribPointer(texCoord, 2, gl.FLOAT, false, stride, 8);
    }
    if (colour >= 0) {
        gl.vertexAttrib4f(colour, 1, 1, 1, 1); // al_draw_bitmap's white tint
    }
}

// The screen quad through a program in use, sampling t on unit 0.
function drawQuad(gl, caps, info, t) {
    bindVertices(gl, caps, info, 16);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
}

// The program's background preparation: the picture stretched over all of
// myImage, each axis by its own factor, replacing its pixels. Throws, and
// leaves myImage as it was, when the picture cannot be made a texture.
function setPicture(gl, objects, image) {
    const { caps, programs, targets } = objects;
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    // The program loads pictures premultiplied, as Allegro does by default.
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    // Bottom row first, like every texture here (see the top of this file).
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    while (gl.getError() !== gl.NO_ERROR) {
        // errors of earlier calls, not this one's
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
    if (gl.getError() !== gl.NO_ERROR) {
        gl.deleteTexture(t); // myImage keeps the picture it had
        throw new Error('the browser could not make a texture of it');
    }
    nearestClamped(gl);
    gl.bindFramebuffer(gl.FRAMEBUFFER, targets.myImage.framebuffer);
    gl.viewport(0, 0, screenW, screenH);
    gl.disable(gl.BLEND);
    use(gl, programs.plain, { tex: 0 });
    drawQuad(gl, caps, programs.plain, t);
    gl.deleteTexture(t);
    ++objects.pictures;
}

// Everything the page keeps on a context.
function makeObjects(gl) {
    const geometry = sharedGeometry();
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, geometry.floats, gl.STATIC_DRAW);
    const combine = describe(gl, link(gl, lineVertex, combineFragment).program);
    use(gl, combine, { reference: 0, edited: 1, dim: [screenW, screenH] });
    return {
        caps: {
            derivatives: Boolean(gl.getExtension('OES_standard_derivatives')),
            textureLod: Boolean(gl.getExtension('EXT_shader_texture_lod')),
            maxTextureSize: gl.getParameter(gl.MAX_TEXTURE_SIZE),
            attributeSlots: gl.getParameter(gl.MAX_VERTEX_ATTRIBS),
        },
        geometry: { grid: geometry.grid, border: geometry.border },
        targets: {
            windowBuffer: target(gl, screenW, screenH),
            myImage: target(gl, screenW, screenH),
            // A pair's cost is measured in a target of the canvas's own
            // format (RGB, as the canvas has no alpha): SwiftShader compiles
            // a program anew for each kind of target it draws into, and so
            // the compile that the measurement pays for is the one the
            // frames use. The comparison's two frames, the repository
            // pair's and the edited one's, are in that format too.
            cost: target(gl, screenW, screenH, gl.RGB),
            reference: target(gl, screenW, screenH, gl.RGB),
            edited: target(gl, screenW, screenH, gl.RGB),
            // A sweep sheet's frames, one at a time, in the canvas's format too.
            sweep: target(gl, screenW, screenH, gl.RGB),
            // The inspector's values, drawn as they are (null without one).
            float: floatTarget(gl, screenW, screenH),
        },
        programs: {
            plain: describe(gl, link(gl, plainVertex, plainFragment).program),
            lines: describe(gl, link(gl, lineVertex, lineFragment).program),
            combine,
        },
        pictures: 0, // pictures put in myImage so far
        compiled: new Map(), // the shader cache
        cache: new Map(), // what cached() made
    };
}

export function createDevice(canvas) {
    const gl = canvas.getContext('webgl', {
        alpha: false,
        antialias: false,
        depth: false,
        premultipliedAlpha: true,
        preserveDrawingBuffer: true,
    });
    if (!gl) {
        throw new Error('WebGL is not available in this browser');
    }
    let objects = makeObjects(gl); // made again after a loss
    let listener = { lost() {}, restored() {} };
    canvas.addEventListener('webglcontextlost', (event) => {
        event.preventDefault(); // asks for the context back
        listener.lost();
    });
    canvas.addEventListener('webglcontextrestored', () => {
        objects = makeObjects(gl);
        listener.restored();
    });
    return {
        gl,
        get caps() {
            return objects.caps;
        },
        get geometry() {
            return objects.geometry;
        },
        get targets() {
            return objects.targets;
        },
        get programs() {
            return objects.programs;
        },
        // Changes whenever a new picture is put in myImage.
        get pictures() {
            return objects.pictures;
        },
        get lost() {
            return gl.isContextLost();
        },
        // Hears of a loss, and of the restore once the device is whole again.
        listen(l) {
            listener = l;
        },
        // A user's pair, its stages through the shader cache: { program } or
        // { log }.
        link: (vertex, fragment) => link(gl, vertex, fragment, objects),
        describe: (program) => describe(gl, program),
        discard: (info) => gl.deleteProgram(info.program),
        texture: (width, height, bytes) => texture(gl, width, height, bytes),
        // What make() returns, made once per context (textures for a
        // measurement, say); a restored context makes them again.
        cached(key, make) {
            if (!objects.cache.has(key)) {
                objects.cache.set(key, make());
            }
            return objects.cache.get(key);
        },
        setPicture: (image) => setPicture(gl, objects, image),
        use: (info, values) => use(gl, info, values),
        bindVertices: (info, stride) => bindVertices(gl, objects.caps, info, stride),
        drawQuad: (info, t) => drawQuad(gl, objects.caps, info, t),
        // Waits until everything drawn so far is done: a one-pixel read.
        sync() {
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
        },
    };
}
