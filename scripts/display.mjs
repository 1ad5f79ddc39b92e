// A display for the program's inspector: the person's own (DISPLAY), or
// where there is none a private Xvfb, started here and ended with stop().
// -> { display, words, stop }, words saying which.

import { spawn } from 'node:child_process';

export async function displayFor(env = process.env) {
    if (env.DISPLAY) {
        return { display: env.DISPLAY, words: `the display ${env.DISPLAY}`, stop: async () => {} };
    }
    // -displayfd: Xvfb picks a free display itself and writes its number.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp', '-noreset'], {
        stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    const number = await new Promise((resolve, reject) => {
        let text = '';
        xvfb.once('error', () => reject(new Error('there is no display (DISPLAY is not set) and Xvfb is missing (apt-get install xvfb)')));
        xvfb.once('exit', () => reject(new Error('there is no display (DISPLAY is not set) and Xvfb did not start')));
        xvfb.stdio[3].setEncoding('utf8').on('data', (chunk) => {
            text += chunk;
            if (text.includes('\n')) {
                resolve(text.trim());
            }
        });
    });
    const exited = new Promise((resolve) => xvfb.once('exit', resolve));
    return {
        display: `:${number}`,
        words: `a private Xvfb (:${number}), since DISPLAY is not set`,
        stop: async () => {
            xvfb.kill();
            await exited;
        },
    };
}
