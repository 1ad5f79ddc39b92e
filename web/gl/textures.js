// Textures and the offscreen targets made of them: every one of the
// program's kind (nearest, clamped, bottom row first).

// No filtering flags in the program: nearest, clamped to the edge.
export function nearestClamped(gl) {
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
}

// A texture of width × height (format, of type) and a framebuffer drawing
// into it, or null where the framebuffer is not complete.
function framebufferOf(gl, width, height, format, type) {
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, type, null);
    nearestClamped(gl);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.deleteFramebuffer(framebuffer);
        gl.deleteTexture(texture);
        return null;
    }
    return { texture, framebuffer };
}

// A target of bytes (RGBA, or the canvas's RGB), left bound.
export const target = (gl, width, height, format = gl.RGBA) => framebufferOf(gl, width, height, format, gl.UNSIGNED_BYTE);

// A target of four 32-bit floats a pixel, where the browser can draw into
// one (OES_texture_float, with WEBGL_color_buffer_float or its implicit
// form); null where it cannot. Left unbound.
export function floatTarget(gl, width, height) {
    if (!gl.getExtension('OES_texture_float')) {
        return null;
    }
    gl.getExtension('WEBGL_color_buffer_float');
    const made = framebufferOf(gl, width, height, gl.RGBA, gl.FLOAT);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return made;
}

// A texture of the program's kind (nearest, clamped, bottom row first) from
// RGBA bytes, bottom row first.
export function texture(gl, width, height, bytes) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    nearestClamped(gl);
    return t;
}
