// The editor: the two shader sources in text areas with line numbers.
//
// An edit rebuilds the pair after a short pause (onChange is called once the
// typing stops). "Save" downloads a source under its own file name, ready to
// drop into data/; "Revert" is the page's business (it refetches the files).

const pauseMs = 400;

// Keeps a gutter of line numbers beside a text area, scrolled with it.
function lineNumbers(textarea, gutter) {
    let shown = 0;
    const update = () => {
        const lines = textarea.value.split('\n').length;
        if (shown !== lines) {
            shown = lines;
            gutter.textContent = Array.from({ length: lines }, (_, i) => i + 1).join('\n');
        }
        gutter.scrollTop = textarea.scrollTop;
    };
    textarea.addEventListener('input', update);
    textarea.addEventListener('scroll', () => {
        gutter.scrollTop = textarea.scrollTop;
    });
    return update;
}

export function createEditor({ textarea, gutter, fileName, onChange }) {
    const update = lineNumbers(textarea, gutter);
    let timer = null;
    textarea.addEventListener('input', () => {
        clearTimeout(timer);
        timer = setTimeout(onChange, pauseMs);
    });
    // Tab inserts four blanks instead of leaving the editor.
    textarea.addEventListener('keydown', (event) => {
        if (event.key === 'Tab' && !event.shiftKey) {
            event.preventDefault();
            textarea.setRangeText('    ', textarea.selectionStart, textarea.selectionEnd, 'end');
            textarea.dispatchEvent(new Event('input'));
        }
    });
    return {
        fileName,
        get text() {
            return textarea.value;
        },
        set text(value) {
            clearTimeout(timer);
            textarea.value = value;
            update();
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
