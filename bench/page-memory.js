'use strict';
// node bench/page-memory.js PAGE BYTESETTEXT [MIB]
//
// The web page with a long file, in Debian's chromium (headless): a UTF-8
// text of MIB MiB (1024 by default) encoded in code page 936 straight into
// a file, and a byte-set text of about 0.8 times that decoded the same
// way. For each: the time from the click to the end, and the memory of the
// browser (the sum of the proportional set sizes of all its processes,
// sampled every 0.2 s) before the click and at its peak. The file picker,
// which nothing here can click, is answered from the page's private file
// system, so the page is served from a port of this machine. Needs the
// page's test packages (build/web/tests/page/node_modules, NODE_PATH).
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [page, bytesettext, mib = '1024'] = process.argv.slice(2);
const MiB = 1 << 20;

function writeText(file, bytes) {
  const unit = Buffer.from('中文字节集 Plimsett 1234567890，全角１２３；'.repeat(64) + '\r\n');
  const handle = fs.openSync(file, 'w');
  for (let written = 0; written < bytes; written += unit.length) fs.writeSync(handle, unit);
  fs.closeSync(handle);
}

// KiB of all processes below (and with) `pid`.
function memory(pid) {
  const children = (p) => {
    const listed = spawnSync('ps', ['-o', 'pid=', '--ppid', String(p)]).stdout.toString();
    return listed.split(/\s+/).filter(Boolean);
  };
  const all = [String(pid)];
  for (let i = 0; i < all.length; ++i) all.push(...children(all[i]));
  let kib = 0;
  for (const p of all) {
    try {
      kib += Number(fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/Pss:\s+(\d+)/)[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kib;
}

async function run(browser, url, file, button, opener) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(() => {
    window.showSaveFilePicker = async ({ suggestedName }) =>
      (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
  });
  await tab.goto(url);
  await tab.waitForSelector('html[data-ready]');
  const [chooser] = await Promise.all([tab.waitForFileChooser(), tab.click('#' + opener)]);
  await chooser.accept([file]);
  await tab.waitForFunction(() => document.getElementById('status').textContent.startsWith('已打开'));
  const pid = browser.process().pid;
  const before = memory(pid);
  let peak = before;
  const start = Date.now();
  await tab.click('#' + button);
  while (!(await tab.$eval('#busy', (busy) => busy.hidden))) {
    peak = Math.max(peak, memory(pid));
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const seconds = (Date.now() - start) / 1000;
  const status = await tab.$eval('#status', (line) => line.textContent);
  const inMiB = fs.statSync(file).size / MiB;
  console.log(`${button} ${inMiB.toFixed(0)} MiB: ${seconds.toFixed(1)} s (${(inMiB / seconds).toFixed(1)} MiB/s), ` +
              `browser ${(before / 1024).toFixed(0)} MiB before, ${(peak / 1024).toFixed(0)} MiB at the peak`);
  console.log(`  ${status}`);
  // The result's file goes before the next run.
  await tab.evaluate(async () => {
    const folder = await navigator.storage.getDirectory();
    for await (const name of folder.keys()) await folder.removeEntry(name);
  });
  await tab.close();
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'plimsett-page-bench-'));
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(page));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/plimsett.html`;
  const browser = await puppeteer.launch({
    executablePath: process.env.PLIMSETT_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox'],  // as root
    userDataDir: path.join(scratch, 'profile'),
  });
  try {
    const text = path.join(scratch, 'text.txt');
    writeText(text, Number(mib) * MiB);
    await run(browser, url, text, 'encode', 'open-text');
    const shorter = path.join(scratch, 'shorter.txt');
    writeText(shorter, Number(mib) * MiB * 0.29);
    const byteSet = path.join(scratch, 'byte-set.txt');
    const made = spawnSync(bytesettext, ['encode', '--code-page', '936', shorter, '-o', byteSet]);
    if (made.status !== 0) throw new Error(String(made.stderr));
    fs.rmSync(text);
    fs.rmSync(shorter);
    await run(browser, url, byteSet, 'decode', 'open-byte-set');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
