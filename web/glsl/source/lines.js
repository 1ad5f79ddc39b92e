// A text's lines: where each starts, and which line an offset is on. Every
// line number of the GLSL layer comes from here.

// lineOf(offset) is 1-based; startOf(line) the offset where a 1-based line
// starts; textOf(line) its text without the line break; count the lines.
export function linesOf(text) {
    const starts = [0];
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) {
        starts.push(i + 1);
    }
    const indexOf = (offset) => {
        let low = 0;
        let high = starts.length - 1;
        while (low < high) {
            const mid = Math.ceil((low + high) / 2);
            if (starts[mid] <= offset) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        return low;
    };
    const startOf = (line) => starts[Math.min(Math.max(line, 1), starts.length) - 1];
    const endOf = (line) => (line < starts.length ? starts[line] - 1 : text.length);
    return {
        count: starts.length,
        lineOf: (offset) => indexOf(offset) + 1,
        startOf,
        endOf,
        textOf: (line) => text.slice(startOf(line), endOf(line)),
    };
}
