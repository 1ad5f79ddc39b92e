// A refused build said where the code is: the reason as a diagnostic of the
// fragment source (glsl/diagnostics.js), on the loop that runs most where
// there is one, else on its main, for the editor and the build log; and the
// same in a few words for the status line.

import { heaviestLoop, maxLoopRuns } from '../glsl/check/index.js';
import { diagnostic, nodePlace } from '../glsl/diagnostics.js';
import { read } from '../glsl/reader.js';
import { fileNames, screenH, screenW } from '../program/program.js';
import { budgetText, formatMs } from './cost.js';

// Why a refused job (build.js) was not drawn, in full.
export function refusalWords({ cost, budgetMs }) {
    const { loop, pixelMs, ms } = cost;
    if (loop) {
        return (
            `not built: a loop at line ${loop.line} of ${fileNames.fragment} runs ${loop.runs.toLocaleString('en')} times for every pixel, ` +
            `more than a frame can afford (the budget is ${budgetText(budgetMs)}; ${maxLoopRuns.toLocaleString('en')} runs a pixel at most)`
        );
    }
    const pixels = (screenW * screenH).toLocaleString('en');
    return pixelMs
        ? `built, but too slow to draw: a single pixel takes ${formatMs(pixelMs)}, a frame of ${pixels} far longer than the budget of ${budgetText(budgetMs)}`
        : `built, but too slow to draw: a frame would take about ${formatMs(ms)} (the budget is ${budgetText(budgetMs)})`;
}

// The same in a few words, with the line it points at.
export function refusalSummary(job, [d] = []) {
    const at = d && d.line > 0 ? ` at line ${d.line}` : '';
    return job.cost.loop
        ? `not built: a loop${at} runs too often for a frame`
        : `built, but too slow to draw (the log says why${at ? `; see line ${d.line}` : ''})`;
}

// The place a refusal points at: the heaviest loop's "for", or "main".
function placeOf(reading) {
    const loop = heaviestLoop(reading);
    if (loop && loop.keyword) {
        return nodePlace(reading, loop.keyword);
    }
    const main = reading.tokens.find((t, i) => t.text === 'main' && reading.tokens[i - 1]?.text === 'void');
    return main || { line: 1 };
}

// The refused job's diagnostics: one, of the fragment stage.
export function refusalDiagnostics(job) {
    const reading = read(job.texts.fragment);
    return [diagnostic(reading, 'fragment', 'page', refusalWords(job), placeOf(reading))];
}
