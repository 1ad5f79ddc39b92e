// The build log: the compiler's or the page's words on a pair that did not
// build, each line that names a line of a source leading to it.
//
// The renderer writes a log as "vertex shader:", "fragment shader:" or
// "link:" followed by the messages, their positions already in the user's
// line numbers ("ERROR: 0:12: ..."). Returns each stage's diagnostics,
// [{ line, message }], for the editors.

const stageOf = { 'vertex shader:': 'vertex', 'fragment shader:': 'fragment' };

export function showLog(element, log, editors) {
    const failing = { vertex: [], fragment: [] };
    element.replaceChildren();
    let stage = null;
    for (const line of log.split('\n')) {
        if (line.trim() === '') {
            continue;
        }
        if (line in stageOf || line === 'link:') {
            stage = stageOf[line] || null;
            element.append(`${line}\n`);
            continue;
        }
        const at = /\b\d+:(\d+):/.exec(line);
        if (stage && at) {
            const number = Number(at[1]);
            // The compiler's words, without "ERROR: 0:12:" in front.
            failing[stage].push({ line: number, message: line.slice(at.index + at[0].length).trim() || line });
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = line;
            button.title = `go to line ${number} of ${editors[stage].fileName}`;
            button.addEventListener('click', () => editors[stage].goTo(number));
            element.append(button);
        } else {
            element.append(`${line}\n`);
        }
    }
    return failing;
}
