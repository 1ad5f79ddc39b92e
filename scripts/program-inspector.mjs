// The program's own values at a pixel: build/testkit/shaderdemo_inspect
// (testkit/inspect.cpp) kept running in a pair's folder, the program's
// start-up and its driver, asked one pixel at a time. The fragment source is
// rewritten for inspection by the page's own glsl/inspect.js, so that the
// program and the page inspect the same names; the helper builds that text
// as the program builds its pair and reads each value from a float target.
//
// startProgramInspector({ dir, display, helper, answerMs }) -> { ready, ask, stop }
// (answerMs: how long a pixel's answer may take before the helper counts as
// hung, 10 s by default):
//   ready  a promise of { renderer, items, lines } once the helper has
//          started; rejected with { why, lines } where the program refuses
//          the pair (its own lines), the reader cannot place the inspector,
//          or the helper does not start
//   ask({ x, y, tick, pointer: { x, y } })  a promise of { state, rgba,
//          rows: [{ name, type, kind, line, inLoop, value }] }, one request
//          at a time (the next waits), rejected with { why } for a request
//          it refuses, or where the helper crashes or hangs (it is then
//          stopped: start another)
//   stop() ends the helper (and removes its file)
// Nothing here takes a name or a text from a request as a command: the
// helper is the project's own binary, its arguments a path of our own, its
// input six checked integers a line.

import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadReader, read } from '../web/glsl/reader.js';
import { floatsOf, inspectables, inspectSource, itemValue } from '../web/glsl/inspect.js';
import { fileNames, lastTick, screenH, screenW } from '../web/program/program.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const helperPath = path.join(root, 'build/testkit/shaderdemo_inspect');

// A value as JSON holds it: NaN and the infinities as strings, and back.
export const toJson = (v) => (typeof v === 'number' && !Number.isFinite(v) ? String(v) : v);
const fromJson = (v) => (v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v);

// What is wrong with a request, or null: every number checked here before
// the helper sees it.
export function requestProblem({ x, y, tick, pointer }) {
    const whole = (v, from, to) => Number.isInteger(v) && v >= from && v <= to;
    if (!whole(x, 0, screenW - 1) || !whole(y, 0, screenH - 1)) {
        return `the pixel (${x}, ${y}) is outside the ${screenW}×${screenH} frame`;
    }
    if (tick !== null && !whole(tick, 0, lastTick)) {
        return `the tick ${tick} is outside 0 to ${lastTick}`;
    }
    if (!whole(pointer.x, 0, screenW - 1) || !whole(pointer.y, 0, screenH - 1)) {
        return `the pointer (${pointer.x}, ${pointer.y}) is outside the ${screenW}×${screenH} frame`;
    }
    return null;
}

// The folder's fragment source rewritten for inspection: { items, slots,
// text }; where the reader cannot place the inspector, the source as it
// stands and `unplaced`, so that the program still says whether it builds it.
async function inspectionOf(dir) {
    await loadReader();
    const text = await readFile(path.join(dir, fileNames.fragment), 'utf8').catch(() => {
        throw { why: `the folder holds no ${fileNames.fragment}`, lines: [] };
    });
    const reading = read(text);
    const items = inspectables(reading);
    const source = items.length ? inspectSource(reading, items) : null;
    if (!source) {
        return { items: [], slots: [], text, unplaced: true };
    }
    return { items, slots: source.slots, text: source.text };
}

// The helper's lines, one at a time, as they come.
function lineReader(stream) {
    let buffered = '';
    const waiting = [];
    const lines = [];
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
        buffered += chunk;
        let at;
        while ((at = buffered.indexOf('\n')) >= 0) {
            const line = buffered.slice(0, at);
            buffered = buffered.slice(at + 1);
            (waiting.shift() || ((l) => lines.push(l)))(line);
        }
    });
    return () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((resolve) => waiting.push(resolve)));
}

export function startProgramInspector({ dir, display, helper = helperPath, answerMs = 10000 }) {
    let child = null;
    let scratch = null;
    let queue = Promise.resolve();
    let exited = null;
    const stop = async () => {
        if (child && child.exitCode === null && child.signalCode === null) {
            child.stdin.end();
            const killer = setTimeout(() => child.kill('SIGKILL'), 2000);
            await exited;
            clearTimeout(killer);
        }
        if (scratch) {
            await rm(scratch, { recursive: true, force: true });
            scratch = null;
        }
    };
    const ready = (async () => {
        const inspection = await inspectionOf(dir);
        scratch = await mkdtemp(path.join(os.tmpdir(), 'shaderdemo-inspect-'));
        const file = path.join(scratch, 'inspected.glsl');
        await writeFile(file, inspection.text);
        child = spawn(helper, [file], { cwd: dir, env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'pipe'] });
        exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
        child.once('error', () => {}); // a missing helper: its exit says so
        child.stdin.on('error', () => {}); // a helper that died: its exit says so
        const next = lineReader(child.stdout);
        let stderr = '';
        child.stderr.setEncoding('utf8').on('data', (chunk) => (stderr += chunk));
        const lines = [];
        for (;;) {
            const line = await Promise.race([next(), exited.then(() => null)]);
            if (line === null) {
                const { code, signal } = await exited;
                const how = signal ? `was ended by ${signal}` : `exited with ${code}`;
                const why = code === 1 ? 'the program refuses this pair' : `the program's inspector ${how}`;
                throw { why, lines: [...lines, ...stderr.split('\n').filter(Boolean)], code };
            }
            if (line.startsWith('ready ') && inspection.unplaced) {
                child.stdin.end(); // the program's verdict was all it was started for
                throw { why: 'the reader cannot place the inspector in this fragment source', lines: [] };
            }
            if (line.startsWith('ready ')) {
                return { ...inspection, next, renderer: line.slice(6), lines };
            }
            lines.push(line);
        }
    })();
    const askNow = async ({ x, y, tick = null, pointer }) => {
        const problem = requestProblem({ x, y, tick, pointer });
        if (problem) {
            throw { why: problem };
        }
        const { items, slots, next } = await ready;
        child.stdin.write(`${x} ${y} ${tick === null ? -1 : tick} ${pointer.x} ${pointer.y} ${slots.length}\n`);
        let timer;
        const line = await Promise.race([
            next(),
            exited.then(() => null),
            new Promise((resolve) => (timer = setTimeout(() => resolve('hung'), answerMs))),
        ]);
        clearTimeout(timer);
        if (line === null || line === 'hung') {
            await stop();
            throw {
                why: line === 'hung' ? `the program's inspector gave no answer in ${answerMs / 1000} s` : "the program's inspector crashed",
                ended: true,
            };
        }
        const answer = JSON.parse(line);
        if (answer.error) {
            throw { why: answer.error };
        }
        const floats = answer.slots.map((s) => s.map(fromJson));
        const rows = items.map((item) => ({
            ...item,
            value: floatsOf(item.type) ? itemValue(item, slots, (slot) => floats[slot.which]) : [0],
        }));
        return {
            state: { ...answer.state, radius: fromJson(answer.state.radius), dt: fromJson(answer.state.dt) },
            rgba: answer.rgba,
            rows,
        };
    };
    const ask = (request) => {
        const asked = queue.then(() => askNow(request));
        queue = asked.catch(() => {});
        return asked;
    };
    return { ready: ready.then(({ renderer, items, lines }) => ({ renderer, items, lines })), ask, stop };
}
