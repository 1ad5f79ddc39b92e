// The page state's record as a page starts (page/state.js changes it): the
// pair and its build, the drag, the comparison, the picture, the timeline
// and its clock, the pointer, ?still= (parseStill's result: a paused frame
// at its values), and the counters the tests read.

import { hiddenComparison } from '../processes/comparison.js';
import { idleDrag } from '../processes/drag.js';
import { idleSweep } from '../processes/sweep.js';
import { createClock } from '../program/clock.js';
import { createTimeline } from '../program/timeline.js';
import { screenH, screenW } from '../program/program.js';

export function initialRecord(still) {
    const s = {
        repository: { vertex: '', fragment: '' },
        // Served with a folder (page/folder.js): for each source, the text
        // its editor started from in the folder and that file's version.
        folder: { vertex: { text: '', version: null }, fragment: { text: '', version: null } },
        pair: null, // the built pair in use (a described program), null before one builds
        pairTexts: null, // the sources of the last pair known to draw
        fatal: null, // sources whose measurement lost the context: never built again
        job: null, // a build whose cost is being judged (processes/build.js)
        fallbackShown: false, // the folder's or repository's pair drawn for edits that do not build
        buildWanted: null, // { note, texts, fallback }: a build asked for (the editors' texts, or those), run at the next paint
        drag: idleDrag(), // a knob's drag (processes/drag.js)
        pairMs: 0, // what a frame of the pair in use costs, as its build estimated
        comparison: hiddenComparison(), // the comparison with the repository's pair
        lastTurnMs: -Infinity,
        picture: null, // the prepared picture in use, kept for a lost context
        timeline: createTimeline(),
        clock: createClock(),
        pointer: { x: screenW / 2, y: screenH / 2, seen: false }, // the frame's centre until one is seen
        heldPointer: null, // { x, y }: the pointer moved while paused, taken at play, a step or a click
        still,
        lost: false,
        recording: false,
        frames: 0,
        builds: 0,
        knobValues: 0, // values of a dragged knob drawn through its stand-in
        comparisons: 0, // the comparison's numbers worked out
        inspection: null, // the pixel inspected (processes/inspector.js)
        sweep: idleSweep(), // a sweep sheet (processes/sweep.js)
        inspections: 0, // pixels inspected so far
        sheetYields: 0, // paints a sweep sheet left to typing
        inspectorMs: null, // what the last inspection took: { build, pixel, plot, map }
        due: { frame: true, readout: true, profile: true, comparison: false },
        readoutMs: -Infinity,
        comparedMs: -Infinity,
    };
    if (still && !still.error) {
        Object.assign(s.timeline.ripple, { radius: still.radius, speed: 0, dt: still.dt, warp: still.warp });
        Object.assign(s.pointer, { x: still.mouseX, y: still.mouseY, seen: true });
        s.timeline.paused = true;
    }
    return s;
}
