#!/usr/bin/env node
// The program's own values at one pixel, as JSON: every value the page's
// inspector offers there (uniforms, varyings, each variable of main at its
// last write), built and drawn by the program's own start-up on the
// desktop driver and read from a float target (scripts/program-inspector.mjs).
//   node scripts/inspect.mjs [DIR] X Y [--tick N] [--pointer X,Y] [--names a,b,…]
// DIR: the pair's folder (default data/), from the folder the command runs
// in; X, Y: the window pixel from the top left; --tick: the tick of a ripple
// clicked at the pointer (0 to 123; without it, the frame before any click);
// --pointer: the pointer (default the frame's centre); --names: only these
// values. The JSON goes to standard output, what it runs on to standard
// error. A pair the program refuses gives the program's own lines and exit
// status 1; a request that cannot be answered, a line saying why and 2.
import { access } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { displayFor } from './display.mjs';
import { helperPath, startProgramInspector, toJson } from './program-inspector.mjs';
import { fileNames, screenH, screenW } from '../web/program/program.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const usage = 'usage: scripts/inspect.sh [DIR] X Y [--tick N] [--pointer X,Y] [--names a,b,…]';

function fail(why, status = 2) {
    console.error(`inspect: ${why}`);
    process.exit(status);
}

// The arguments, checked: { dir, given, x, y, tick, pointer, names }.
function argumentsOf(args) {
    const options = { tick: null, pointer: { x: screenW / 2, y: screenH / 2 }, names: null };
    const positional = [];
    for (let i = 0; i < args.length; ++i) {
        const [key, value] = [args[i], args[i + 1]];
        if (key === '--tick' || key === '--pointer' || key === '--names') {
            if (value === undefined) {
                fail(`${key} needs a value\n${usage}`);
            }
            ++i;
            if (key === '--tick') {
                options.tick = /^\d+$/.test(value) ? Number(value) : fail(`--tick takes a whole number, not "${value}"`);
            } else if (key === '--pointer') {
                const m = /^(\d+),(\d+)$/.exec(value) || fail(`--pointer takes X,Y, not "${value}"`);
                options.pointer = { x: Number(m[1]), y: Number(m[2]) };
            } else {
                options.names = value.split(',').filter(Boolean);
            }
        } else if (key.startsWith('--')) {
            fail(`${key} is not an option\n${usage}`);
        } else {
            positional.push(key);
        }
    }
    if (positional.length === 3 || (positional.length === 2 && /^\d+$/.test(positional[0]))) {
        const [given, xs, ys] = positional.length === 3 ? positional : ['data/', ...positional];
        if (!/^\d+$/.test(xs) || !/^\d+$/.test(ys)) {
            fail(`X and Y are whole numbers, not "${xs}" and "${ys}"\n${usage}`);
        }
        const dir = positional.length === 3 ? path.resolve(given) : path.join(root, 'data');
        return { ...options, dir, given, x: Number(xs), y: Number(ys) };
    }
    return fail(usage);
}

const options = argumentsOf(process.argv.slice(2));
for (const name of Object.values(fileNames)) {
    await access(path.join(options.dir, name)).catch(() => fail(`${options.given} holds no pair: ${name} is missing`));
}
await access(helperPath).catch(() =>
    fail(`the program's inspector is not built: cmake --build --preset default --target shaderdemo_inspect`),
);
const screen = await displayFor().catch((error) => fail(error.message));
const inspector = startProgramInspector({ dir: options.dir, display: screen.display });
let status = 0;
try {
    const { renderer, items } = await inspector.ready;
    const unknown = (options.names || []).filter((n) => !items.some((item) => item.name === n));
    if (unknown.length) {
        throw { why: `${options.given} inspects no ${unknown.join(', ')}; its values: ${items.map((i) => i.name).join(', ')}` };
    }
    console.error(`inspect: the program's values of ${options.given} on ${screen.words}, ${renderer}`);
    const answer = await inspector.ask(options);
    const rows = answer.rows.filter((row) => !options.names || options.names.includes(row.name));
    const values = rows.map(({ name, type, kind, line, inLoop, value }) => ({
        name,
        type,
        kind,
        line,
        inLoop,
        value: value.map(toJson),
    }));
    const result = {
        pair: options.given,
        pixel: { x: options.x, y: options.y },
        tick: options.tick,
        pointer: options.pointer,
        renderer,
        state: answer.state,
        rgba: answer.rgba,
        values,
    };
    console.log(JSON.stringify(result, null, 2));
} catch (error) {
    if (!error.why) {
        throw error;
    }
    (error.lines || []).forEach((line) => console.log(line));
    console.error(`inspect: ${error.why}`);
    status = error.code === 1 ? 1 : 2;
} finally {
    await inspector.stop();
    await screen.stop();
}
process.exit(status);
