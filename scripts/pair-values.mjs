// The local server's GET /pair/inspect: the program's own values at a pixel
// of the folder's pair, for its own page's inspector (the Host checked
// before, then the Origin and the token as for a write). One helper process
// (scripts/program-inspector.mjs) is kept for the folder, started at the
// first pixel asked and again once the folder's files change or it has
// crashed or hung; on the person's display, or a private Xvfb started for
// it. Only the numbers of the query reach it, checked.
//
//   GET /pair/inspect?x=X&y=Y&px=PX&py=PY[&tick=N]
//     200 { renderer, state, rgba, rows: [{ name, value }] }, the values
//         (NaN and the infinities as strings); or { unavailable: why, lines }
//         where the program cannot be asked (not built, the pair refused, a
//         crash), why in a line and the program's own lines
//     400 a query that is not whole numbers in the frame and the ticks
//     429 while another pixel is being read (one at a time)

import { access } from 'node:fs/promises';
import { displayFor } from './display.mjs';
import { helperPath, requestProblem, startProgramInspector, toJson } from './program-inspector.mjs';

// The request's numbers: { x, y, tick, pointer }, or a string saying what is wrong.
function requestOf(query) {
    const whole = (key) => (/^\d{1,4}$/.test(query.get(key) || '') ? Number(query.get(key)) : NaN);
    const asked = {
        x: whole('x'),
        y: whole('y'),
        tick: query.has('tick') ? whole('tick') : null,
        pointer: { x: whole('px'), y: whole('py') },
    };
    const keys = [...query.keys()].filter((k) => !['x', 'y', 'tick', 'px', 'py'].includes(k));
    if (keys.length) {
        return `the query has ${keys.join(', ')}, which is not x, y, px, py or tick`;
    }
    return requestProblem(asked) || asked;
}

// { answer(request, response, query, refuse), folderChanged(), close() };
// display: the display to run the helper on (else the person's, or Xvfb).
export function pairValues({ folder, helper = helperPath, answerMs = undefined, display = undefined }) {
    const kept = { inspector: null, screen: null, busy: false };
    const stopInspector = async () => {
        const inspector = kept.inspector;
        kept.inspector = null;
        await inspector?.stop();
    };
    const valuesAt = async (request) => {
        // (looked for only where a helper is to be started)
        if (
            !kept.inspector &&
            !(await access(helper).then(
                () => true,
                () => false,
            ))
        ) {
            return {
                unavailable: "the program's inspector is not built: cmake --build --preset default --target shaderdemo_inspect",
                lines: [],
            };
        }
        kept.screen ??= display ? Promise.resolve({ display, stop: async () => {} }) : displayFor();
        const screen = await kept.screen;
        kept.inspector ??= startProgramInspector({ dir: folder, display: screen.display, helper, answerMs });
        try {
            const { renderer } = await kept.inspector.ready;
            const { state, rgba, rows } = await kept.inspector.ask(request);
            return { renderer, state, rgba, rows: rows.map(({ name, value }) => ({ name, value: value.map(toJson) })) };
        } catch (error) {
            if (!error.why) {
                throw error;
            }
            if (error.ended) {
                await stopInspector();
                return { unavailable: `${error.why}; it is started again at the next pixel`, lines: [] };
            }
            return { unavailable: error.why, lines: error.lines || [] };
        }
    };
    return {
        async answer(request, response, query, refuse) {
            const asked = requestOf(query);
            if (typeof asked === 'string') {
                return refuse(400, asked);
            }
            if (kept.busy) {
                return refuse(429, 'one pixel at a time: the last one asked is still being read');
            }
            kept.busy = true;
            try {
                const body = await valuesAt(asked).catch((error) => ({ unavailable: error.message, lines: [] }));
                response.writeHead(200, { 'content-type': 'application/json', 'cache-control': 'no-store' }).end(JSON.stringify(body));
            } finally {
                kept.busy = false;
            }
        },
        // The folder's files changed: the next pixel builds the pair anew.
        folderChanged: () => stopInspector(),
        async close() {
            await stopInspector();
            const screen = await kept.screen?.catch(() => null);
            kept.screen = null;
            await screen?.stop();
        },
    };
}
