// What the page says and shows besides the frame: the status lines, the
// build log and the adapted sources, the timeline's readout, the profile.
// The page's state (state.js) decides when; this module only writes the
// elements, and keeps nothing of its own.

import { maxLoopRuns } from './budget.js';
import { verdicts } from './build.js';
import { lastTick } from './program.js';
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
        showBuild(job, hasPair, budgetMs) {
            if (job.phase === 'failed') {
                say('status', job.note + (hasPair ? 'build failed: showing the last pair that built' : 'build failed'), true);
            } else if (job.phase === 'refused') {
                const { loop, pixelMs, ms } = job.cost;
                const why = loop
                    ? `not built: a loop at line ${loop.line} of myShaderFrag2.glsl runs ${loop.runs.toLocaleString('en')} times for every pixel, ` +
                      `more than a frame can afford (the budget is ${budgetMs} ms; ${maxLoopRuns.toLocaleString('en')} runs a pixel at most)`
                    : pixelMs
                      ? `built, but too slow to draw: a single pixel takes ${formatMs(pixelMs)}, a frame of 480,000 far longer than the budget of ${budgetMs} ms`
                      : `built, but too slow to draw: a frame would take about ${formatMs(ms)} (the budget is ${budgetMs} ms)`;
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
