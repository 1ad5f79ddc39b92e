// The renderer: the page's one door to WebGL, put together from its parts:
// the device (device.js: the context, its targets and caches, loss and
// restore), building a pair (building.js) and the passes that draw through
// one (passes.js). The page's state and its processes (build.js, drag.js)
// take this object, and their tests take a fake of the same shape.

import { buildPair } from './building.js';
import { createDevice } from './device.js';
import { comparisonDifference, drawComparison, drawFrame, pairPixels, timePatch } from './passes.js';

export function createRenderer(canvas) {
    const device = createDevice(canvas);
    return {
        device,
        get maxTextureSize() {
            return device.maxTextureSize;
        },
        get lost() {
            return device.lost;
        },
        // listener: { lost(), restored() }.
        listen: (listener) => device.listen(listener),
        build: (vertexText, fragmentText, knobName = null) => buildPair(device, vertexText, fragmentText, knobName),
        discard: (pass) => device.discard(pass),
        setPicture: (image) => device.setPicture(image),
        drawFrame: (pass, state) => drawFrame(device, pass, state),
        // compare: { view, split } (compare.js). Returns whether either
        // pair's frame was drawn anew.
        drawComparison: (reference, edited, compare, state) => drawComparison(device, reference, edited, compare, state),
        comparisonDifference: () => comparisonDifference(device),
        timePatch: (pass, w, h, x, y, state) => timePatch(device, pass, w, h, x, y, state),
        pairPixels: (pass, picture, state, blend) => pairPixels(device, pass, picture, state, blend),
        texture: (width, height, bytes) => device.texture(width, height, bytes),
        cached: (key, make) => device.cached(key, make),
    };
}
