'use strict';
// node bench/page-speed.js PAGE BYTESETTEXT [ENGINE...]
//
// The web page against the native program on the same text, side by side
// in one run: a 32 MiB UTF-8 text, 60% ASCII and 40% Chinese (by bytes),
// in code page 936.
//   encode  the text opened as a file, from the click on the button to the
//           painted result, against `bytesettext encode --code-page 936` of
//           the same file, its output read through a pipe
//   decode  the same for its byte-set text
//   paste   the text pasted into the field, from the paste to the painted
//           result (the button clicked as soon as the paste is handled),
//           against the native encode
// Each figure is the best of RUNS runs (5 by default). In chromium, every
// main-thread task over 200 ms during all of it is listed. The goals: at
// most 4 times the native program for a file, 6 times for a paste. Needs
// the page's test packages (build/web/tests/page/node_modules, NODE_PATH);
// the engines are those of tests/page/drivers.js (all three by default).
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const drivers = require('../tests/page/drivers');

const [pagePath, bytesettext, ...chosen] = process.argv.slice(2);
const engines = chosen.length > 0 ? chosen : drivers.ENGINES;
const RUNS = Number(process.env.RUNS || 5);
const MiB = 1 << 20;
const GOALS = { encode: 4, decode: 4, paste: 6 };

// 60% ASCII and 40% Chinese by bytes, in lines of CR LF.
function writeText(file, bytes) {
  const unit = Buffer.from('Plimsett converts 1234567890 文本型字节集转换测试\r\n');
  const handle = fs.openSync(file, 'w');
  for (let written = 0; written < bytes; written += unit.length) fs.writeSync(handle, unit);
  fs.closeSync(handle);
}

// Seconds of `bytesettext ARGS`, its output read through a pipe.
function native(args) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const child = spawn(bytesettext, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.on('data', () => {});
    child.on('close', (code) => {
      if (code !== 0) reject(new Error(`bytesettext ${args.join(' ')}: ${code}`));
      else resolve(Number(process.hrtime.bigint() - start) / 1e9);
    });
  });
}

async function best(times, run) {
  let fastest = Infinity;
  for (let i = 0; i < times; ++i) fastest = Math.min(fastest, await run());
  return fastest;
}

// Sets `whenPainted(start, done)` in the page: `done(seconds since
// start)` once the page has shown the result and the frame with it is
// painted. The busy mark is hidden as the result is shown; a task queued
// from the next animation frame runs after that frame's rendering.
function installWhenPainted() {
  window.whenPainted = (start, done) => {
    const busy = document.getElementById('busy');
    const watcher = new MutationObserver(() => {
      if (!busy.hidden) return;
      watcher.disconnect();
      requestAnimationFrame(() => setTimeout(() => done((performance.now() - start) / 1000)));
    });
    watcher.observe(busy, { attributes: true, attributeFilter: ['hidden'] });
  };
}

// In the page: clicks `button` and answers the seconds until the result
// was painted.
function timeInPage(page, button) {
  return page.evaluate((id) => new Promise((resolve) => {
    const start = performance.now();
    window.whenPainted(start, resolve);
    document.getElementById(id).click();
  }), button);
}

async function pasteAndTime(page, text) {
  // Armed first: the paste's own time starts the clock, and the button is
  // clicked as soon as the page has handled the paste.
  await page.evaluate(() => {
    window.pasteTimed = new Promise((resolve) => {
      window.addEventListener('paste', (event) => {
        const start = Math.min(event.timeStamp, performance.now());
        setTimeout(() => {
          window.whenPainted(start, resolve);
          document.getElementById('encode').click();
        });
      }, { once: true });
    });
  });
  await page.setValue('text', '');
  await page.setValue('byte-set', '');
  await page.paste('text', text, 1);
  const seconds = await page.evaluate(() => window.pasteTimed);
  const status = await page.text('status');
  if (!status.startsWith('完成')) throw new Error(`paste: ${status}`);
  return seconds;
}

async function measureEngine(engine, files, nativeTimes) {
  const url = 'file://' + path.resolve(pagePath);
  const browser = await drivers.launch(engine);
  try {
    // chromium would ask where to write the result of a file of 64 MiB or
    // more (the byte-set text here): without its picker the result stays
    // in the page, as in the other engines.
    const page = await browser.open(url, engine === 'chromium' ? { beforeLoad: () => { window.showSaveFilePicker = undefined; } } : {});
    if (engine === 'chromium') {
      await page.evaluate(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (entry.duration > 200) window.longTasks.push(Math.round(entry.duration));
        }).observe({ type: 'longtask', buffered: true });
      });
    }
    await page.evaluate(installWhenPainted);
    const results = {};
    const opened = async (button, file, into) => {
      await page.upload(button, file);
      await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开'));
      return best(RUNS, async () => {
        await page.setValue(into === 'text' ? 'byte-set' : 'decoded-text', '');
        const seconds = await timeInPage(page, into === 'text' ? 'encode' : 'decode');
        const status = await page.text('status');
        if (!status.startsWith('完成')) throw new Error(status);
        return seconds;
      });
    };
    results.encode = await opened('open-text', files.text, 'text');
    results.decode = await opened('open-byte-set', files.byteSet, 'byte-set');
    await page.setValue('byte-set', '');
    const pasted = fs.readFileSync(files.text, 'utf8');
    results.paste = await best(RUNS, () => pasteAndTime(page, pasted));
    const longTasks = engine === 'chromium' ? await page.evaluate(() => window.longTasks) : null;
    for (const what of ['encode', 'decode', 'paste']) {
      const ratio = results[what] / nativeTimes[what];
      console.log(`  ${engine.padEnd(8)} ${what.padEnd(6)} ${results[what].toFixed(3)} s, ` +
                  `${ratio.toFixed(1)}x bytesettext (goal ${GOALS[what]}x: ${ratio <= GOALS[what] ? 'met' : 'NOT MET'})`);
    }
    if (longTasks) {
      console.log(`  ${engine.padEnd(8)} main-thread tasks over 200 ms: ${longTasks.length ? longTasks.join(', ') + ' ms (goal: none, NOT MET)' : 'none'}`);
    }
  } finally {
    await browser.close();
  }
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'plimsett-page-speed-'));
  try {
    const files = { text: path.join(scratch, 'text.txt'), byteSet: path.join(scratch, 'byte-set.txt') };
    writeText(files.text, 32 * MiB);
    const made = spawnSync(bytesettext, ['encode', '--code-page', '936', files.text, '-o', files.byteSet]);
    if (made.status !== 0) throw new Error(String(made.stderr));
    const nativeTimes = {
      encode: await best(RUNS, () => native(['encode', '--code-page', '936', files.text])),
      decode: await best(RUNS, () => native(['decode', '--code-page', '936', files.byteSet])),
    };
    nativeTimes.paste = nativeTimes.encode;
    console.log(`web page against bytesettext, 32 MiB of UTF-8 (60% ASCII, 40% Chinese), code page 936, best of ${RUNS}:`);
    console.log(`  bytesettext encode ${nativeTimes.encode.toFixed(3)} s, decode ${nativeTimes.decode.toFixed(3)} s ` +
                `(of its ${(fs.statSync(files.byteSet).size / MiB).toFixed(0)} MiB byte-set text), through a pipe`);
    for (const engine of engines) {
      try {
        await measureEngine(engine, files, nativeTimes);
      } catch (error) {
        if (!(error instanceof drivers.Missing)) throw error;
        console.log(`  ${engine.padEnd(8)} left out: ${error.message}`);
      }
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
