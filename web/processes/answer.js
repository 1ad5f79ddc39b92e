// What every process answers (build.js, drag.js, comparison.js,
// inspector.js, sweep.js): its new record, and what the page must do next. The page state applies an answer
// in one function (page/state.js's apply).
//
//   record   the process's record from now on (null: none)
//   frame    the canvas must be drawn again
//   build    the editors' text must be built
//   use      a build adopted: { candidate, cost, texts }, the pair to draw
//   finished a build ended (adopted, refused or failed): the job, to count
//            and to mark its failing lines
//   value    a dragged knob's value went on its stand-in
//   inspected a pixel was inspected (counted, its times reported)
//   message  what the page says of it: { measuring: job }, { built: job },
//            { comparison: record, refused }, { inspection: result,
//            inspected: chosen row }
//   cost     a build's estimate of a frame, to report
//   texts    the pair whose GPU job this was: if the context is lost after
//            it, that job lost it, and this pair is not built again
export function answer(
    record,
    {
        frame = false,
        build = false,
        use = null,
        finished = null,
        value = false,
        inspected = false,
        message = null,
        cost = null,
        texts = null,
    } = {},
) {
    return { record, frame, build, use, finished, value, inspected, message, cost, texts };
}
