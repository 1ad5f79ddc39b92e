// What the page says and shows besides the frame: the status lines, the
// build log and the adapted sources, the timeline's readout, the
// comparison's controls and numbers, the profile.
// The page's state (state.js) decides when; this module only writes the
// elements, and keeps nothing of its own.

import { frameBudgetMs, maxLoopRuns } from './budget.js';
import { verdicts } from './build.js';
import { lastTick, screenW } from './program.js';
import { showLog } from './log.js';
import { plotProfile } from './profile.js';

export function formatMs(ms) {
    return ms >= 1000 ? `${(ms / 1000).toFixed(1)} s` : `${ms < 10 ? ms.toFixed(1) : Math.round(ms)} ms`;
}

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

// The budget a pair was judged against, in words: the whole of it, or what
// the repository's pair leaves of it while comparing.
function budgetText(budgetMs) {
    return budgetMs >= frameBudgetMs
        ? `${frameBudgetMs} ms`
        : `${formatMs(budgetMs)}, what comparing with the repository's pair leaves of ${frameBudgetMs} ms`;
}

// The comparison's numbers in words.
export function comparisonText({ rms, changed, pixels }) {
    if (changed === 0) {
        return 'RMS difference 0 · no pixel changed';
    }
    const share = changed * 100 < 0.1 ? `${Math.round(changed * pixels)} pixels` : `${(changed * 100).toFixed(1)} % of pixels`;
    return `RMS difference ${rms.toFixed(3)} · ${share} changed`;
}

// document: the page's; editors: for the log's links to their lines.
export function createView(document, editors) {
    const $ = (id) => document.getElementById(id);
    const say = (id, text, error = false) => {
        $(id).textContent = text;
        $(id).classList.toggle('error', error);
    };
    return {
        canvas: $('frame'),
        say,

        showAdapted(adapted) {
            if (!adapted) {
                return;
            }
            $('adapted-vertex').textContent = adapted.vertex;
            $('adapted-fragment').textContent = adapted.fragment;
        },

        // The log, each line that names a source's line leading to it.
        // Returns the failing lines of each stage.
        showLog(log) {
            return showLog($('log'), log, editors);
        },

        showMeasuring(job) {
            say('status', `built; measuring what a frame of it costs (${job.attempts + 1} of ${verdicts})…`);
        },

        // A build's outcome (build.js), with whether a pair is in use.
        showBuild(job, hasPair) {
            const budgetMs = job.budgetMs;
            if (job.phase === 'failed') {
                say('status', job.note + (hasPair ? 'build failed: showing the last pair that built' : 'build failed'), true);
            } else if (job.phase === 'refused') {
                const { loop, pixelMs, ms } = job.cost;
                const why = loop
                    ? `not built: a loop at line ${loop.line} of myShaderFrag2.glsl runs ${loop.runs.toLocaleString('en')} times for every pixel, ` +
                      `more than a frame can afford (the budget is ${budgetText(budgetMs)}; ${maxLoopRuns.toLocaleString('en')} runs a pixel at most)`
                    : pixelMs
                      ? `built, but too slow to draw: a single pixel takes ${formatMs(pixelMs)}, a frame of 480,000 far longer than the budget of ${budgetText(budgetMs)}`
                      : `built, but too slow to draw: a frame would take about ${formatMs(ms)} (the budget is ${budgetText(budgetMs)})`;
                say('status', `${job.note}${why}, so the frame shows the last pair that was fast enough. Edit it, or Revert.`, true);
            } else {
                say('status', `${job.note}built: a frame costs about ${formatMs(job.cost.ms)}`);
            }
        },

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

        // The comparison's controls as its record (compare.js) stands: the
        // view chosen, the split's handle and the sides' names over the
        // frame, and what the numbers' place says meanwhile.
        showCompare(compare) {
            const shown = compare.phase === 'shown';
            const chosen = compare.phase === 'off' ? 'off' : compare.view;
            for (const input of document.querySelectorAll('input[name="compare"]')) {
                input.checked = input.value === chosen;
            }
            const split = shown && compare.view === 'split';
            const handle = $('split-handle');
            handle.hidden = !split;
            handle.style.left = `${(compare.split / screenW) * 100}%`;
            handle.setAttribute('aria-valuenow', String(compare.split));
            handle.setAttribute('aria-valuetext', `column ${compare.split} of ${screenW}`);
            $('side-reference').hidden = !split;
            $('side-edited').hidden = !split;
            $('side-difference').hidden = !(shown && compare.view === 'difference');
            const stats = $('compare-stats');
            if (compare.phase === 'building') {
                say('compare-stats', "building the repository's pair to compare with…");
            } else if (!shown) {
                say('compare-stats', '');
            }
            if (!shown) {
                delete stats.dataset.rms;
                delete stats.dataset.changed;
            }
        },

        showComparison(stats) {
            say('compare-stats', comparisonText(stats));
            $('compare-stats').dataset.rms = String(stats.rms);
            $('compare-stats').dataset.changed = String(stats.changed);
        },

        // Why the comparison does not show (compare.js's refusal).
        showCompareRefused(refused) {
            if (refused.failed) {
                say('compare-stats', "The repository's pair does not build in this browser, so there is nothing to compare with.", true);
                return;
            }
            const cost = refused.loop ? 'a loop that runs more times a pixel than any frame affords' : `about ${formatMs(refused.ms)}`;
            say(
                'compare-stats',
                `Not compared: a frame of the repository's pair costs ${cost}, more than the ${formatMs(refused.budgetMs)} ` +
                    `that the edited pair leaves of the ${frameBudgetMs} ms budget.`,
                true,
            );
        },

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
