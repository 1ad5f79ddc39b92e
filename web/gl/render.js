// The renderer: the page's one door to WebGL, put together from its parts:
// the device (device.js: the context, its objects, loss and restore),
// compiling a pair (compile.js) and the passes that draw through one
// (passes.js), made again with the context. The page's state and its
// processes take this object, and their tests take a fake of the same
// shape; nothing outside gl/ sees the context or the device.

import { compilePair } from './compile.js';
import { createDevice } from './device.js';
import { createPasses } from './passes.js';

export function createRenderer(canvas) {
    const device = createDevice(canvas);
    let passes = createPasses(device);
    let listener = { lost() {}, restored() {} };
    device.listen({
        lost: () => listener.lost(),
        restored() {
            passes = createPasses(device);
            listener.restored();
        },
    });
    return {
        get maxTextureSize() {
            return device.caps.maxTextureSize;
        },
        get lost() {
            return device.lost;
        },
        // listener: { lost(), restored() }; restored once the passes are
        // made again on the new context.
        listen(l) {
            listener = l;
        },
        build: (vertexText, fragmentText, knobName = null) => compilePair(device, vertexText, fragmentText, knobName),
        discard: (pair) => device.discard(pair),
        setPicture: (image) => device.setPicture(image),
        drawFrame: (pair, frameState) => passes.frame.draw(pair, frameState),
        // Both pairs' frames at the same state, each in its own target (drawn
        // only if that target does not hold it yet), then on the canvas as
        // comparison.view shows them: 'split' (the reference left of column
        // comparison.split, the edited pair from it on) or 'difference'.
        // Returns whether either frame is new (and so the numbers).
        drawCompared(reference, edited, { view, split }, frameState) {
            // (the reference is never a stand-in: its frame holds through a drag)
            const newReference = passes.reference.draw(reference, { ...frameState, knobs: undefined });
            const newEdited = passes.edited.draw(edited, frameState);
            passes.combine.draw(view, split);
            return newReference || newEdited;
        },
        // |edited − reference| per channel of the comparison drawn last, as
        // RGBA bytes, bottom row first (processes/difference.js counts them).
        readDifference: () => passes.combine.difference(),
        timePatch: (pair, w, h, x, y, frameState) => passes.cost.time(pair, w, h, x, y, frameState),
        pairPixels: (pair, texture, frameState, blend) => passes.pixels.read(pair, texture, frameState, blend),
        texture: (width, height, bytes) => device.texture(width, height, bytes),
        cached: (key, make) => device.cached(key, make),
        // The inspector's reads (passes.js's inspect): through a float
        // target (canFloat) or, without one, packed into bytes.
        get canFloat() {
            return Boolean(device.targets.float);
        },
        inspectPixel: (pair, x, y, frameState, values) => passes.inspect.pixel(pair, x, y, frameState, values),
        inspectFrame: (pair, frameState, values) => passes.inspect.frame(pair, frameState, values),
        shownPixel: (x, y) => passes.inspect.shown(x, y),
        // A sweep sheet's frame, a band of window rows (y0 to y1 from the
        // bottom) at a time, waited for; and the frame read back whole.
        drawSheetBand: (pair, frameState, y0, y1) => passes.sheet.draw(pair, frameState, y0, y1),
        readSheetFrame: () => passes.sheet.read(),
        // Waits until every draw asked for is done (for a benchmark's timing).
        sync: () => device.sync(),
    };
}
