// The editors: the two shader sources in text areas with a gutter of line
// numbers, the failing lines marked in it.
//
// An edit rebuilds the pair after a short pause (onChange is called once the
// typing stops). Tab indents, as in a code editor; Escape, then Tab, leaves
// the editor, so the keyboard alone can move on. "Save" downloads a source
// under its own file name, ready to drop into data/; "Revert" is the page's
// business (it refetches the files).

const pauseMs = 400;
const indent = '    ';

// Tell it what to call with listen({ onChange, onInput }): onInput at every
// edit, onChange once the typing has paused.
export function createEditor({ textarea, gutter, fileName }) {
    let handlers = { onChange() {}, onInput() {} };
    let shown = 0;
    let marked = new Set();
    const renderGutter = () => {
        const lines = textarea.value.split('\n').length;
        if (shown === lines && !gutter.dataset.stale) {
            return;
        }
        shown = lines;
        delete gutter.dataset.stale;
        const fragment = document.createDocumentFragment();
        for (let i = 1; i <= lines; ++i) {
            const span = document.createElement('span');
            span.textContent = String(i);
            if (marked.has(i)) {
                span.className = 'error';
                span.title = 'this line failed to build';
            }
            fragment.append(span);
        }
        gutter.replaceChildren(fragment);
    };
    const update = () => {
        renderGutter();
        gutter.scrollTop = textarea.scrollTop;
    };
    textarea.addEventListener('scroll', () => {
        gutter.scrollTop = textarea.scrollTop;
    });

    let timer = null;
    textarea.addEventListener('input', () => {
        update();
        handlers.onInput();
        clearTimeout(timer);
        timer = setTimeout(() => handlers.onChange(), pauseMs);
    });

    let released = false; // Escape was pressed: the next Tab moves on
    textarea.addEventListener('keydown', (event) => {
        if (event.key === 'Escape') {
            released = true;
            return;
        }
        if (event.key === 'Tab' && !released && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
            event.preventDefault();
            textarea.setRangeText(indent, textarea.selectionStart, textarea.selectionEnd, 'end');
            textarea.dispatchEvent(new Event('input'));
            return;
        }
        if (event.key !== 'Shift') {
            released = false;
        }
    });
    textarea.addEventListener('blur', () => {
        released = false;
    });

    return {
        fileName,
        textarea,
        listen(h) {
            handlers = { ...handlers, ...h };
        },
        get text() {
            return textarea.value;
        },
        // Replaces the whole text without an edit of its own (no rebuild).
        set text(value) {
            clearTimeout(timer);
            textarea.value = value;
            update();
        },
        // Replaces part of the text in place, keeping the view where it is.
        replace(start, end, value) {
            const { scrollTop, scrollLeft } = textarea;
            textarea.setRangeText(value, start, end, 'preserve');
            textarea.scrollTop = scrollTop;
            textarea.scrollLeft = scrollLeft;
            clearTimeout(timer);
            update();
        },
        // Marks these 1-based lines as failing (an empty list clears them).
        mark(lines) {
            marked = new Set(lines);
            gutter.dataset.stale = '1';
            update();
        },
        // Puts the caret at the start of a line and selects it.
        goTo(line) {
            const lines = textarea.value.split('\n');
            const n = Math.min(Math.max(line, 1), lines.length);
            let start = 0;
            for (let i = 0; i < n - 1; ++i) {
                start += lines[i].length + 1;
            }
            textarea.focus();
            textarea.setSelectionRange(start, start + lines[n - 1].length);
            const lineHeight = parseFloat(getComputedStyle(textarea).lineHeight) || 17;
            textarea.scrollTop = Math.max(0, (n - 3) * lineHeight);
            gutter.scrollTop = textarea.scrollTop;
        },
        save() {
            const blob = new Blob([textarea.value], { type: 'text/plain' });
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = fileName;
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 1000);
        },
    };
}
