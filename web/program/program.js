// The desktop program's facts, in one place for every module of the page:
// the files it reads, the window's size, the timer's tick, the ripple's step
// and phase, the buttons that start a ripple, the frame state and the
// uniforms the shader pair receives.
//
// The frame state is { warp, radius, dt, mouseX, mouseY }, the five values
// the program passes to its frame, the pointer in window pixels from the
// top left. Every module that draws or measures a frame takes that shape.

// The program's run-time files, by the names it opens them with.
export const fileNames = Object.freeze({ vertex: 'myShaderVert.glsl', fragment: 'myShaderFrag2.glsl', picture: 'bg0.png' });

export const screenW = 800;
export const screenH = 600;
// The library's projection in a bitmap draw: window pixels (origin top
// left) to clip space, column-major as GLSL's mat4 takes it.
export const projection = Object.freeze([2 / screenW, 0, 0, 0, 0, -2 / screenH, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1]);
export const tickSeconds = 1 / 60;
export const clickSpeed = 5;
export const turnRadius = 300;
const twoPi = 6.283185307179586;

// radius / 300 * 2 pi, divided first, in double, rounded to float once.
export function phaseOf(radius) {
    return Math.fround((radius / turnRadius) * twoPi);
}

export function idleState() {
    return { radius: 0, speed: 0, dt: 0, warp: false };
}

// One tick: grow or shrink by speed, turn past 300, fall back to idle below 0.
export function rippleStep(s) {
    s.radius = Math.fround(s.radius + s.speed);
    if (s.radius > turnRadius) {
        s.speed = -s.speed;
    }
    if (s.radius < 0) {
        Object.assign(s, idleState());
    } else {
        s.dt = phaseOf(s.radius);
    }
}

// A click restarts the ripple from radius 0; the phase keeps its old value
// until the next tick, as in the program.
export function startRipple(s) {
    s.speed = clickSpeed;
    s.radius = 0;
    s.warp = true;
}

// The tick that switches a ripple off, counted from its click: the step run
// until it does (123, since the radius climbs to 305 and back below 0).
export const lastTick = (() => {
    const s = idleState();
    startRipple(s);
    let tick = 0;
    do {
        rippleStep(s);
        ++tick;
    } while (s.warp);
    return tick;
})();

// The program starts a ripple on its buttons 1, 3 and 5 (left, middle, the
// second extra one). MouseEvent.button numbers them 0 left, 1 middle,
// 2 right, 3 back, 4 forward.
const programButton = [1, 3, 2, 4, 5];
export function startsRipple(browserButton) {
    const b = programButton[browserButton];
    return b !== undefined && (b & 1) === 1;
}

// The frame state of a ripple state and a pointer.
export function frameStateOf(ripple, pointer) {
    return { warp: ripple.warp, radius: ripple.radius, dt: ripple.dt, mouseX: pointer.x, mouseY: pointer.y };
}

// The frame state of a running ripple at radius r, its phase as the
// program works it out, the pointer at (mouseX, mouseY).
export function frameStateAt(radius, mouseX, mouseY) {
    const r = Math.fround(radius);
    return { warp: true, radius: r, dt: phaseOf(r), mouseX, mouseY };
}

// The frame state while no ripple runs.
export const idleFrame = Object.freeze({ warp: false, radius: 0, dt: 0, mouseX: 0, mouseY: 0 });

// The uniforms the program sets on its pair for a frame state: the picture's
// sampler on unit 0, warp, radius, dt, the pointer with y counted from the
// bottom, and the window's size.
export function frameUniforms(frameState) {
    return {
        tex: 0,
        warp: frameState.warp,
        radius: frameState.radius,
        dt: frameState.dt,
        mouse: [frameState.mouseX, screenH - frameState.mouseY],
        dim: [screenW, screenH],
    };
}
