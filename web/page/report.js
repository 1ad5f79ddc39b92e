// What the page reports on <html data-*> for its tests and scripts; the
// only writer of those attributes, and each written only when it changes:
//   data-state          ready once a frame of a pair is drawn, error when
//                       there is no pair (or the page cannot start)
//   data-tick           ticks the clock has run since the page loaded
//   data-ripple-tick    ticks since the last click (123: idle)
//   data-frames, data-builds, data-knob-values, data-comparisons,
//   data-inspections, data-sheet-yields
//                       frames drawn, builds finished, a dragged knob's
//                       values drawn, the comparison's numbers worked out,
//                       pixels inspected, paints a sweep sheet left to typing
//   data-compare        off, building, split or difference
//   data-drag           a knob's drag: idle, building (its stand-in), live
//                       (drawn through it) or rebuilding (each turn built)
//   data-frame-cost, data-frame-cost-patches
//                       the last build's estimate and its patches
//   data-record-seconds how long the last clip took
//   data-inspector-ms   what the last inspection took, as JSON { build,
//                       pixel, plot, map } in milliseconds
//   data-faults         faults the paint loop caught (none: absent)

export function createReport(root) {
    const set = (key, value) => {
        if (root.dataset[key] !== String(value)) {
            root.dataset[key] = String(value);
        }
    };
    return {
        state: (value) => set('state', value),
        cost(cost) {
            set('frameCost', cost.ms.toFixed(1));
            set('frameCostPatches', JSON.stringify(cost.patches));
        },
        recordSeconds: (seconds) => set('recordSeconds', seconds.toFixed(2)),
        fault: () => set('faults', Number(root.dataset.faults || 0) + 1),
        // The counters and phases, at the end of every paint.
        paint(s) {
            set('tick', s.timeline.ticksRun);
            set('rippleTick', s.timeline.tick);
            set('frames', s.frames);
            set('builds', s.builds);
            set('knobValues', s.knobValues);
            set('compare', s.comparison.phase === 'shown' ? s.comparison.view : s.comparison.phase);
            set('drag', s.drag.phase);
            set('comparisons', s.comparisons);
            set('inspections', s.inspections);
            set('sheetYields', s.sheetYields);
            if (s.inspectorMs) {
                set('inspectorMs', JSON.stringify(s.inspectorMs));
            }
        },
    };
}
