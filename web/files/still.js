// The frozen frame of "?still=": "idle", or "R,X,Y" for a ripple of radius R
// with the pointer at (X, Y) from the top left, the phase worked out from R
// as the program does. Used by the tests and to show one state by its
// address.

import { idleFrame, frameStateAt } from '../program/program.js';

export const stillForms = '?still= takes "idle" or "R,X,Y": the radius and the pointer\'s x and y from the top left, three finite numbers';

// Returns null without ?still=, { error } for a value it does not take, or
// the state { warp, radius, dt, mouseX, mouseY }.
export function parseStill(search) {
    const value = new URLSearchParams(search).get('still');
    if (value === null) {
        return null;
    }
    if (value === 'idle') {
        return { ...idleFrame };
    }
    const parts = value.split(',');
    const numbers = parts.map((p) => (p.trim() === '' ? NaN : Number(p)));
    if (parts.length !== 3 || !numbers.every(Number.isFinite)) {
        return { error: `"${value}" is not understood: ${stillForms}` };
    }
    return frameStateAt(numbers[0], Math.trunc(numbers[1]), Math.trunc(numbers[2]));
}
