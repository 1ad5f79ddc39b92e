// A sweep sheet asked for from the page: the request (the panel's axes and
// tick) made a plan of the page's own pair, tick and pointer, or refused
// before anything is drawn, saying why; asked for while a build is under
// way, it waits for the build's end. The sheet itself is
// processes/sweep.js's; the page state (state.js) applies its answers.

import { findConstants } from '../glsl/constants.js';
import { read } from '../glsl/reader.js';
import { sameTexts } from '../processes/build.js';
import { answer } from '../processes/answer.js';
import { startSweep } from '../processes/sweep.js';
import { planProblem } from '../processes/sweep-plan.js';
import { frameStateOf } from '../program/program.js';

const refused = (reason) => {
    const sweep = { phase: 'refused', reason };
    return answer(sweep, { message: { sweep } });
};

// s: the page's record; texts: the editors' { vertex, fragment }; request:
// { axes, tick } (sweep-plan.js's axes, the tick where no axis is ticks).
export function requestSweep(s, texts, request, nowMs) {
    if (s.buildWanted || s.job || s.drag.phase !== 'idle') {
        // Started by the paint loop once the build is done.
        const sweep = { phase: 'waiting', request };
        return answer(sweep, { message: { sweep } });
    }
    if (!s.picture || !sameTexts(texts, s.pairTexts)) {
        return refused('The sources as edited do not draw (see the log): a sheet is drawn from a pair that builds.');
    }
    const slots = { vertex: findConstants(read(texts.vertex)), fragment: findConstants(read(texts.fragment)) };
    const problem = planProblem(request.axes, slots);
    if (problem) {
        return refused(problem);
    }
    // The frame the page draws at that tick: the ripple at the pointer (the
    // frame's centre before any pointer is seen).
    const pointer = { ...s.pointer };
    const timeline = s.timeline;
    const plan = {
        texts,
        repository: { ...s.repository },
        axes: request.axes,
        tick: request.tick,
        frameStateAt: (k) => frameStateOf(timeline.at(k), pointer),
    };
    return startSweep(plan, nowMs);
}
