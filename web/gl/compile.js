// Compiling a user's pair: the two sources adapted for WebGL (adapt.js),
// what cannot be built said in plain words before the compiler is asked,
// then compiled (through the device's shader cache) and linked. A compiled
// pair is a candidate, a described program (program-info.js) that draws
// nothing until the page's state puts it in use; the build process
// (processes/build.js) judges its cost first.

import { adapt, precheck } from '../glsl/adapt.js';

// Returns { ok, log, adapted: { vertex, fragment }, candidate }; the log is
// in the user's line numbers. With a knob's name, the candidate is a drag's
// stand-in (standin.js): it sets that uniform to candidate.knob.value.
export function compilePair(device, vertexText, fragmentText, knobName = null) {
    const vertex = adapt(vertexText, 'vertex', fragmentText);
    const fragment = adapt(fragmentText, 'fragment', vertexText);
    const adapted = { vertex: vertex.source, fragment: fragment.source };
    for (const [stage, text] of [
        ['vertex', vertexText],
        ['fragment', fragmentText],
    ]) {
        const problem = precheck(text, stage, device.caps.derivatives);
        if (problem) {
            return { ok: false, log: `${stage} shader:\nERROR: 0:${problem.line}: ${problem.message}`, adapted };
        }
    }
    const headers = { vertex: vertex.headerLines, fragment: fragment.headerLines };
    const built = device.link(vertex.source, fragment.source, headers);
    if (!built.program) {
        return { ok: false, log: built.log, adapted };
    }
    const candidate = device.describe(built.program);
    if (knobName) {
        if (!candidate.setters[knobName]) {
            // Folded away: the stand-in could not show a move.
            device.discard(candidate);
            return { ok: false, log: `${knobName} is not used`, adapted };
        }
        candidate.knob = { name: knobName, value: 0 };
    }
    return { ok: true, log: '', adapted, candidate };
}
