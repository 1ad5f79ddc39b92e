// The fragment source's loops, counted before anything is drawn. WebGL 1
// allows only loops whose bounds are constants (GLSL ES 1.00, appendix A),
// so the times a loop runs for every pixel can be read off its header once
// the preprocessor has expanded its macros: the reader counts each for
// loop through the loops around it and the loops around every call of the
// function it is in. Above maxLoopRuns a frame cannot be drawn in the
// budget on any machine (480 000 pixels times a million runs of even the
// cheapest body), and drawing a single pixel of it can take longer than the
// page can wait: such a pair is refused unseen.
import { read } from './reader.js';

export const maxLoopRuns = 1e6;

// The runs of the loop that runs most for one pixel: { runs, line }, or
// null without loops whose count can be told (or a text the reader cannot
// parse).
export const heaviestLoop = (text) => read(text).heaviestLoop;
