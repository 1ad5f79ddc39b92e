// The moments of the page: the frame due again, the pointer over the
// picture, a click's ripple, a tick sought or stepped, play and pause. Each
// a named change of the page state's record (state.js), and what it puts
// out of date.

export function frameDue({ record: s }) {
    s.due.frame = true;
    s.due.readout = true;
}

// The pointer over the picture, in window pixels from the top left. While
// the timeline is paused the frame holds still under a moving pointer: the
// pointer is taken when play resumes, a tick is stepped or a ripple starts.
export function point(page, x, y) {
    const s = page.record;
    if (s.timeline.paused) {
        s.heldPointer = { x, y };
    } else {
        Object.assign(s.pointer, { x, y, seen: true });
    }
}

// The pointer held while paused, taken.
function takePointer(s) {
    if (s.heldPointer) {
        Object.assign(s.pointer, s.heldPointer, { seen: true });
        s.heldPointer = null;
    }
}

// A ripple at the pointer (its last position; the centre before any: the
// record's pointer starts there), played from tick 0 whether or not the
// timeline was paused.
export function click(page) {
    const s = page.record;
    takePointer(s);
    s.timeline.click();
    s.timeline.paused = false;
    s.clock.reset();
    s.due.profile = true;
    frameDue(page);
}

export function seek(page, k) {
    takePointer(page.record);
    page.record.timeline.paused = true;
    page.record.timeline.seek(k);
    page.record.due.profile = true;
    frameDue(page);
}

export function togglePlay(page) {
    takePointer(page.record);
    page.record.timeline.paused = !page.record.timeline.paused;
    page.record.clock.reset();
    frameDue(page);
}
