// A small seeded generator (mulberry32) for the seeded tests: the same seed
// gives the same numbers in [0, 1), so a failure names a case that can be
// made again.
export function generator(state) {
    return () => {
        state = (state + 0x6d2b79f5) | 0;
        let t = Math.imul(state ^ (state >>> 15), 1 | state);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}
