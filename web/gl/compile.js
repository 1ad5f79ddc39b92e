// Compiling a user's pair: each source read once, adapted for WebGL
// (glsl/adapt.js), what cannot be built said before the compiler is asked
// (glsl/check/), then compiled (through the device's shader cache) and
// linked, the compiler's log turned into diagnostics in the user's lines. A
// compiled pair is a candidate, a described program (program-info.js) that
// draws nothing until the page's state puts it in use; the build process
// (processes/build.js) judges its cost first.

import { adapt } from '../glsl/adapt.js';
import { checkSource } from '../glsl/check/index.js';
import { compilerDiagnostics } from '../glsl/diagnostics.js';
import { read } from '../glsl/reader.js';

const stages = ['vertex', 'fragment'];

// Returns { ok, diagnostics, adapted: { vertex, fragment }, candidate }:
// diagnostics (glsl/diagnostics.js) say why a pair did not build. With a
// knob's name, the candidate is a drag's stand-in (glsl/standin.js): it
// sets that uniform to candidate.knob.value.
export function compilePair(device, vertexText, fragmentText, knobName = null) {
    const readings = { vertex: read(vertexText), fragment: read(fragmentText) };
    const vertex = adapt(readings.vertex, 'vertex', readings.fragment);
    const fragment = adapt(readings.fragment, 'fragment', readings.vertex);
    const adapted = { vertex: vertex.source, fragment: fragment.source };
    for (const stage of stages) {
        const [first] = checkSource(readings[stage], stage, { derivatives: device.caps.derivatives });
        if (first) {
            return { ok: false, diagnostics: [first], adapted };
        }
    }
    const built = device.link(vertex.source, fragment.source);
    if (!built.program) {
        const headerLines = { vertex: vertex.headerLines, fragment: fragment.headerLines, link: 0 }[built.stage];
        return { ok: false, diagnostics: compilerDiagnostics(built.log, built.stage, readings[built.stage] || null, headerLines), adapted };
    }
    const candidate = device.describe(built.program);
    if (knobName) {
        if (!candidate.setters[knobName]) {
            // Folded away: the stand-in could not show a move.
            device.discard(candidate);
            return { ok: false, diagnostics: compilerDiagnostics(`${knobName} is not used`, 'link', null, 0), adapted };
        }
        candidate.knob = { name: knobName, value: 0 };
    }
    return { ok: true, diagnostics: [], adapted, candidate };
}
