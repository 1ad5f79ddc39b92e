// What the page says and shows besides the frame: the status lines, the
// build log and the adapted sources, a lost context, the timeline's
// readout, the comparison's controls and numbers, the profile, the notices
// of an edited pair and of the address, the link and the clip.
// The page state (page/state.js) and the controls decide when; this module
// only writes the elements, and keeps nothing of its own but who listens
// for what it is told to show and does not write itself (the sweep sheet's
// panel, ui/sweep.js; the program's column of the inspector,
// ui/program-column.js).

import { inspectorWords } from './inspector.js';
import { formatMs, frameBudgetMs } from '../processes/cost.js';
import { refusalSummary } from '../processes/refusal.js';
import { verdicts } from '../processes/build.js';
import { fileNames, lastTick, screenW } from '../program/program.js';
import { ownerWord, pairOwner } from '../files/folder.js';

const capital = (words) => words[0].toUpperCase() + words.slice(1);
import { clipWords } from './clip-words.js';
import { diskWords, folderWords } from './disk-words.js';
import { showLog } from './log.js';
import { plotProfile } from './plot.js';

// The readout's text for a timeline and a pointer; a ?still= frame has no
// tick of its own.
export function readoutText(timeline, pointer, still = false) {
    const r = timeline.ripple;
    const t = timeline.tick;
    const when = still ? 'still frame' : `tick ${t}${t === lastTick ? ' (idle)' : ''}`;
    return (
        `${when} · radius ${r.radius} · speed ${r.speed > 0 ? '+' : ''}${r.speed} · ` +
        `dt ${r.dt.toFixed(4)} · warp ${r.warp ? 'on' : 'off'} · pointer (${pointer.x}, ${pointer.y})`
    );
}

// The comparison's numbers in words.
export function comparisonText({ rms, changed, pixels }) {
    if (changed === 0) {
        return 'RMS difference 0 · no pixel changed';
    }
    const share = changed * 100 < 0.1 ? `${Math.round(changed * pixels)} pixels` : `${(changed * 100).toFixed(1)} % of pixels`;
    return `RMS difference ${rms.toFixed(3)} · ${share} changed`;
}

// The words before a build's outcome when the context is back: the pair
// built again ('rebuilt'), or in its place the last pair that was fast
// enough ('last fast pair'), since measuring the edited one cost the browser
// its context.
const backWords = 'The WebGL context was lost and is back: the picture and the frame made again, ';
export function restoredNote(kind) {
    return kind === 'rebuilt'
        ? `${backWords}the pair `
        : `${backWords}but not the edited pair: measuring it cost the browser its context, so it is not built again (edit it, or Revert). The last pair that was fast enough is `;
}
export const contextLostWords = 'The WebGL context was lost; waiting for the browser to give it back…';
export const restoredUnbuiltWords = `${backWords}but not this pair: measuring it cost the browser its context, so it is not built again. Edit it, or Revert.`;

// A process's message (processes/answer.js) shown by a view, with whether a
// pair is in use.
export function tell(view, message, hasPair) {
    if ('inspection' in message) {
        view.showInspection(message.inspection);
    }
    if ('inspected' in message) {
        view.showInspected(message.inspected);
    }
    if (message.sweep) {
        view.showSweep(message.sweep);
    }
    if (message.measuring) {
        view.showMeasuring(message.measuring);
    } else if (message.built) {
        view.showBuild(message.built, hasPair);
    } else if (message.comparison) {
        view.showComparisonControls(message.comparison);
        if (message.refused) {
            view.showComparisonRefused(message.refused);
        }
    }
}

// A build's first reason in a few words, for the status line: ": FILE,
// line N: what" ('' where there is none).
function firstReason([d] = []) {
    if (!d) {
        return '';
    }
    const where = d.stage === 'link' ? 'linking' : `${fileNames[d.stage]}${d.line > 0 ? `, line ${d.line}` : ''}`;
    const what = d.message.length > 140 ? `${d.message.slice(0, 139)}…` : d.message;
    return `: ${where}: ${what}`;
}

// The build's words: its status, log and adapted sources.
function buildWords({ document, $, say, editors }) {
    return {
        showAdapted(adapted) {
            if (!adapted) {
                return;
            }
            $('adapted-vertex').textContent = adapted.vertex;
            $('adapted-fragment').textContent = adapted.fragment;
        },

        // The build's diagnostics, each that names a source's line leading to it.
        showLog(diagnostics) {
            showLog($('log'), diagnostics, editors);
        },

        // The edited pair refused at the start, and the folder's or the
        // repository's drawn meanwhile (page/state.js's fallback).
        showFallback(refused) {
            const why = firstReason(refused.diagnostics);
            say('status', `your edits do not build${why}; ${pairOwner(document)} pair is drawn meanwhile`, true);
        },

        showMeasuring(job) {
            say('status', `built; measuring what a frame of it costs (${job.attempts + 1} of ${verdicts})…`);
        },

        // A build's outcome (build.js), with whether a pair is in use.
        showBuild(job, hasPair) {
            if (job.phase === 'failed') {
                const why = firstReason(job.diagnostics);
                say('status', `${job.note}build failed${why}${hasPair ? '; the last pair that built is drawn' : ''}`, true);
            } else if (job.phase === 'refused') {
                const why = refusalSummary(job, job.diagnostics);
                say('status', `${job.note}${why}: the frame shows the last pair that was fast enough. Edit it, or Revert.`, true);
            } else {
                const warned = job.warnings && job.warnings.length ? `; warning${firstReason(job.warnings)}` : '';
                say('status', `${job.note}built: a frame costs about ${formatMs(job.cost.ms)}${warned}`);
            }
        },
    };
}

// The timeline's readout and its play button.
function timelineWords({ $ }) {
    return {
        showReadout(timeline, pointer, still) {
            $('tick').value = String(timeline.tick);
            $('readout').value = readoutText(timeline, pointer, still);
        },

        // The play button says what it would do, at once.
        showPlaying(paused) {
            const label = paused ? 'Play' : 'Pause';
            if ($('play').textContent !== label) {
                $('play').textContent = label;
                $('play').setAttribute('aria-pressed', String(paused));
            }
        },
    };
}

// The comparison's controls and numbers.
function comparisonWords({ document, $, say }) {
    return {
        // The comparison's controls as its record (processes/comparison.js) stands: the
        // view chosen, the split's handle and the sides' names over the
        // frame, and what the numbers' place says meanwhile.
        showComparisonControls(comparison) {
            const shown = comparison.phase === 'shown';
            const chosen = comparison.phase === 'off' ? 'off' : comparison.view;
            for (const input of document.querySelectorAll('input[name="compare"]')) {
                input.checked = input.value === chosen;
            }
            const split = shown && comparison.view === 'split';
            const handle = $('split-handle');
            handle.hidden = !split;
            handle.style.left = `${(comparison.split / screenW) * 100}%`;
            handle.setAttribute('aria-valuenow', String(comparison.split));
            handle.setAttribute('aria-valuetext', `column ${comparison.split} of ${screenW}`);
            // The repository's pair, or a sweep sheet's cell in its place.
            const other = comparison.against ? comparison.against.label : ownerWord(document);
            $('side-reference').textContent = other;
            $('side-difference').textContent = `|edited − ${other}|, brightened`;
            const left = comparison.against ? `the ${other}` : `${pairOwner(document)} pair`;
            handle.setAttribute('aria-label', `Split: ${left} left of it, the edited pair right of it`);
            $('side-reference').hidden = !split;
            $('side-edited').hidden = !split;
            $('side-difference').hidden = !(shown && comparison.view === 'difference');
            const stats = $('compare-stats');
            if (comparison.phase === 'building') {
                say(
                    'compare-stats',
                    `building ${comparison.against ? `the ${comparison.against.label}` : `${pairOwner(document)} pair`} to compare with…`,
                );
            } else if (!shown) {
                say('compare-stats', '');
            }
            if (!shown) {
                delete stats.dataset.rms;
                delete stats.dataset.changed;
            }
        },

        showComparisonNumbers(stats) {
            say('compare-stats', comparisonText(stats));
            $('compare-stats').dataset.rms = String(stats.rms);
            $('compare-stats').dataset.changed = String(stats.changed);
        },

        // Why the comparison does not show (processes/comparison.js's refusal).
        showComparisonRefused(refused) {
            if (refused.failed) {
                say(
                    'compare-stats',
                    `${capital(pairOwner(document))} pair does not build in this browser, so there is nothing to compare with.`,
                    true,
                );
                return;
            }
            const cost = refused.loop ? 'a loop that runs more times a pixel than any frame affords' : `about ${formatMs(refused.ms)}`;
            say(
                'compare-stats',
                `Not compared: a frame of ${pairOwner(document)} pair costs ${cost}, more than the ${formatMs(refused.budgetMs)} ` +
                    `that the edited pair leaves of the ${frameBudgetMs} ms budget.`,
                true,
            );
        },
    };
}

// The profile's plot and its note.
function profileWords({ $ }) {
    return {
        showProfile(samples, radius, timelineRadius) {
            $('profile').dataset.samples = JSON.stringify(samples || []);
            $('profile').dataset.radius = String(radius);
            plotProfile($('profile'), samples, radius);
            $('profile-note').textContent = timelineRadius
                ? `At radius ${radius}, the timeline's.`
                : 'At radius 150; scrub the timeline or pause a ripple to follow its radius.';
        },
    };
}

// What came from or goes to files and addresses: the edited pair's notice,
// the address's error and the link (the clip's words: clip-words.js; a
// file changed on disk: disk-words.js).
function fileWords({ $ }) {
    return {
        // The notice over the editors: where an edited pair came from ('' hides it).
        showEdited(text) {
            $('edited').textContent = text;
            $('edited').hidden = text === '';
        },

        // A ?still= that was not understood.
        showAddressError(text) {
            $('address').textContent = text;
            $('address').hidden = false;
        },

        showLink(link) {
            $('link').value = link;
            $('link').dataset.length = String(link.length);
        },
    };
}

// document: the page's; editors: for the log's links to their lines.
export function createView(document, editors) {
    const $ = (id) => document.getElementById(id);
    const say = (id, text, error = false) => {
        $(id).textContent = text;
        $(id).classList.toggle('error', error);
    };
    const parts = { document, editors, $, say };
    const listeners = [];
    const inspector = inspectorWords(parts);
    const view = {
        canvas: $('frame'),
        say,
        tell: (message, hasPair) => tell(view, message, hasPair),
        sayContextLost: () => say('status', contextLostWords, true),
        showError: (error) => say('status', String(error.message || error), true),
        restoredNote,
        sayRestoredUnbuilt: () => say('status', restoredUnbuiltWords, true),
        ...buildWords(parts),
        ...timelineWords(parts),
        ...comparisonWords(parts),
        ...profileWords(parts),
        ...fileWords(parts),
        ...clipWords(parts),
        ...diskWords(parts),
        ...folderWords(parts),
        ...inspector,
        showInspection(result) {
            inspector.showInspection(result);
            listeners.forEach((l) => l.onInspection && l.onInspection(result));
        },
        // listener: { onSweep(sweep), onInspection(result) }.
        listen: (listener) => listeners.push(listener),
        showSweep: (sweep) => listeners.forEach((l) => l.onSweep && l.onSweep(sweep)),
    };
    return view;
}
