// Compiling a user's pair: each source read once, adapted for WebGL
// (glsl/adapt.js), what cannot be built said before the compiler is asked
// (glsl/check/), then compiled (through the device's shader cache) and
// linked, the compiler's log turned into diagnostics in the user's lines. A
// compiled pair is a candidate, a described program (program-info.js) that
// draws nothing until the page's state puts it in use; the build process
// (processes/build.js) judges its cost first.

import { adapt } from '../glsl/adapt.js';
import { checkSource, dialectOf } from '../glsl/check/index.js';
import { compilerDiagnostics, syntaxDiagnostic } from '../glsl/diagnostics.js';
import { read } from '../glsl/reader.js';

const stages = ['vertex', 'fragment'];

// The pair read, adapted and checked: { readings, adapted } (the adapted
// sources) and, where a stage cannot be built, its first diagnostic. (The
// reader never throws: what it cannot read is a problem of its reading,
// which the checks say.)
function prepare(device, texts) {
    const readings = { vertex: read(texts.vertex), fragment: read(texts.fragment) };
    const adapted = {
        vertex: adapt(readings.vertex, 'vertex', readings.fragment),
        fragment: adapt(readings.fragment, 'fragment', readings.vertex),
    };
    const shown = { vertex: adapted.vertex.source, fragment: adapted.fragment.source };
    for (const stage of stages) {
        const found = checkSource(readings[stage], stage, device.caps);
        if (found.length) {
            return { readings, adapted: shown, diagnostics: found.slice(0, 1) };
        }
    }
    const headers = { vertex: adapted.vertex.headerLines, fragment: adapted.fragment.headerLines };
    return { readings, adapted: shown, headers, vertex: adapted.vertex, fragment: adapted.fragment };
}

// Returns { ok, diagnostics, warnings, adapted: { vertex, fragment },
// candidate }: diagnostics (glsl/diagnostics.js) say why a pair did not
// build; warnings, of a pair that builds, what it may not mean as written. With a
// knob's uniform or a list of them (a stand-in's, glsl/standin.js), each
// must be one the linked program uses; their values come with each draw's
// frame state (gl/passes.js).
export function compilePair(device, vertexText, fragmentText, knobName = null) {
    const prepared = prepare(device, { vertex: vertexText, fragment: fragmentText });
    const { readings, adapted, headers, diagnostics } = prepared;
    if (diagnostics) {
        return { ok: false, diagnostics, adapted };
    }
    const built = device.link(adapted.vertex, adapted.fragment);
    if (!built.program) {
        const headerLines = { ...headers, link: 0 }[built.stage];
        const compiler = compilerDiagnostics(built.log, built.stage, readings[built.stage] || null, headerLines);
        const syntax = readings[built.stage] && syntaxDiagnostic(readings[built.stage], built.stage);
        return { ok: false, diagnostics: syntax ? [syntax, ...compiler] : compiler, adapted };
    }
    const candidate = device.describe(built.program);
    // The initialisers' values, as the program's driver sets them at link.
    device.use(candidate, { ...prepared.vertex.uniforms, ...prepared.fragment.uniforms });
    const knobs = knobName === null ? [] : [].concat(knobName);
    const unused = knobs.find((name) => !candidate.setters[name]);
    if (unused) {
        // Folded away: the stand-in could not show a move.
        device.discard(candidate);
        return { ok: false, diagnostics: compilerDiagnostics(`${unused} is not used`, 'link', null, 0), adapted };
    }
    const warnings = stages.flatMap((stage) => dialectOf(readings[stage], stage).warnings);
    return { ok: true, diagnostics: [], warnings, adapted, candidate };
}
