'use strict';
// page_test.js ENGINE GROUP: plimsett.html driven the way a user drives it
// (values typed into the fields, buttons clicked, files chosen, results
// saved) in one of the engines of drivers.js: chromium, firefox, webkit.
// Each group runs in each engine; where an engine lacks what a case needs
// (a file picker the page can call, a private file system, a clipboard the
// test may read), the case checks what the page does there instead. A
// browser that is not installed skips the test (status 77).
//
// Environment: PLIMSETT_PAGE (plimsett.html), BYTESETTEXT (the native
// build's), PLIMSETT_FORMAT_EXAMPLES (the window's conversion cases),
// PLIMSETT_TEST_OUTPUT (a folder for files); the browsers as drivers.js
// reads them.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const drivers = require('./drivers');

const PAGE = path.resolve(process.env.PLIMSETT_PAGE);
const PAGE_URL = 'file://' + PAGE.split(path.sep).map(encodeURIComponent).join('/');
const OUT = process.env.PLIMSETT_TEST_OUTPUT;
const BYTESETTEXT = process.env.BYTESETTEXT;
const CHUNK = 4 << 20;  // the page's chunk of a file, in bytes
const TEXT_CHUNK = Math.floor((1 << 20) / 3);  // the worker's chunk of a field's text, in UTF-16 units
const SKIPPED = 77;

const engine = process.argv[2];

// ---- The browser.

async function withBrowser(body, { downloads = false } = {}) {
  const browser = await drivers.launch(engine, { downloads: downloads ? path.join(OUT, 'downloads') : undefined });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// Opens the page and waits until its worker is ready.
function openPage(browser, url = PAGE_URL, options = {}) {
  return browser.open(url, options);
}

const setField = (page, id, value) => page.setValue(id, value);

async function choose(page, id, value) {
  await page.evaluate((elementId, v) => {
    const select = document.getElementById(elementId);
    select.value = v;
    if (select.value !== v) throw new Error(`no option ${v}`);
  }, id, String(value));
}

const field = (page, id) => page.value(id);
const text = (page, id) => page.text(id);

async function idle(page) {
  await page.waitFor(() => document.getElementById('busy').hidden);
}

// Clicks a button of the window and waits for its conversion to end.
async function press(page, id) {
  await page.click(id);
  await idle(page);
}

async function convert(page, { codePage, text: source, byteSet, lineBreak = 'crlf' }) {
  await choose(page, 'code-page', codePage);
  await choose(page, 'line-break', lineBreak);
  if (source !== undefined) {
    await setField(page, 'text', source);
    await press(page, 'encode');
    return field(page, 'byte-set');
  }
  await setField(page, 'byte-set', byteSet);
  await press(page, 'decode');
  return field(page, 'decoded-text');
}

async function openFile(page, buttonId, file) {
  await page.upload(buttonId, file);
  await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开'));
}

// firefox reports each request its policy refused as an error of the page:
// those the requests test provokes, and the browser's own ask for the
// served page's icon, are no fault.
const PROVOKED = /^Error: Content-Security-Policy: .* at (http|ws):\/\/127\.0\.0\.1:\d+\/(fetch|image\.png|from-worker|favicon\.ico)? /;

async function noErrors(page) {
  assert.deepEqual((await page.errors()).filter((error) => !PROVOKED.test(error)), []);
}

// ---- bytesettext, the native build's: the reference for files.

function bytesettext(args, input) {
  const done = spawnSync(BYTESETTEXT, args, { input, maxBuffer: 1 << 30 });
  return { status: done.status, out: done.stdout, err: String(done.stderr) };
}

// The text that `bytes` are in code page `codePage`, or null where they are
// no text of it.
function textOf(bytes, codePage) {
  const byteSet = Array.from(bytes).join(',');
  const done = bytesettext(['decode', '--code-page', String(codePage)], byteSet);
  return done.status === 0 ? done.out.toString('utf8') : null;
}

// ---- The window's own conversion cases (tests/support/format_examples.h).

function cString(literal) {
  const bytes = [];
  for (let i = 0; i < literal.length; ++i) {
    const c = literal[i];
    if (c !== '\\') {
      bytes.push(...Buffer.from(c, 'utf8'));
      continue;
    }
    const next = literal[++i];
    if (next === 'x') {
      let digits = '';
      while (/[0-9a-fA-F]/.test(literal[i + 1] || '')) digits += literal[++i];
      bytes.push(parseInt(digits, 16) & 0xFF);
    } else {
      const simple = { n: 10, r: 13, t: 9, v: 11, f: 12, '\\': 92, '"': 34, "'": 39, '0': 0 };
      assert.ok(next in simple, `escape \\${next}`);
      bytes.push(simple[next]);
    }
  }
  return Buffer.from(bytes);
}

function formatExamples(name) {
  const source = fs.readFileSync(process.env.PLIMSETT_FORMAT_EXAMPLES, 'utf8').replace(/\/\/[^\n]*/g, '');
  const start = source.indexOf(name);
  assert.ok(start >= 0, name);
  const body = source.slice(source.indexOf('{', start) + 1, source.indexOf('};', start));
  const rows = [];
  for (const row of body.match(/\{[^{}]*\}/g)) {
    // String literals; those with only blanks between them are one, joined
    // after their escapes are read, as in C.
    const values = [Buffer.alloc(0)];
    let rest = row.slice(1, -1);
    for (;;) {
      const token = rest.match(/^\s*("((?:[^"\\]|\\.)*)"|,)/);
      if (!token) break;
      if (token[1] === ',') values.push(Buffer.alloc(0));
      else values[values.length - 1] = Buffer.concat([values[values.length - 1], cString(token[2])]);
      rest = rest.slice(token[0].length);
    }
    assert.equal(values.length, 2, row);
    rows.push({ input: values[0], expected: values[1] });
  }
  assert.ok(rows.length > 5, `${name}: ${rows.length} rows`);
  return rows;
}

const lf = (s) => s.replace(/\r\n?/g, '\n');

const groups = {};

groups.window_cases = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  assert.equal(await field(page, 'code-page'), '936', 'the default code page');
  // The window's road: abc, 97,98,99, abc; the first field is left alone.
  assert.equal(await convert(page, { codePage: 936, text: 'abc' }), '97,98,99');
  assert.equal(await convert(page, { codePage: 936, byteSet: await field(page, 'byte-set') }), 'abc');
  assert.equal(await field(page, 'text'), 'abc');
  // An empty field empties the other, whatever it held.
  assert.equal(await convert(page, { codePage: 936, text: '' }), '');
  assert.equal(await convert(page, { codePage: 936, byteSet: '' }), '');

  for (const codePage of [936, 1252, 932]) {
    let ran = 0;
    for (const { input, expected } of formatExamples('kEncodeExamples')) {
      const source = textOf(input, codePage);
      if (source === null || /\r(?!\n)/.test(source)) continue;  // no text of the code page
      const lineBreak = source.includes('\r\n') || !source.includes('\n') ? 'crlf' : 'lf';
      const got = await convert(page, { codePage, text: lf(source), lineBreak });
      assert.equal(got, expected.toString('latin1'), `code page ${codePage}: encode ${JSON.stringify(source)}`);
      assert.equal(await text(page, 'notes'), '');
      ++ran;
    }
    for (const { input, expected } of formatExamples('kDecodeExamples')) {
      const source = textOf(input, codePage);
      if (source === null || /\r/.test(source)) continue;
      const got = await convert(page, { codePage, byteSet: source });
      const wanted = textOf(expected, codePage);
      const what = `code page ${codePage}: decode ${JSON.stringify(source)}`;
      if (wanted !== null) {
        assert.equal(got, lf(wanted), what);
        assert.equal(await text(page, 'notes'), '', what);
      } else {
        // Bytes that are no text here: shown as U+FFFD and named.
        assert.ok(got.includes('\uFFFD'), what);
        assert.match(await text(page, 'notes'), new RegExp(`不是代码页 ${codePage} 的字符`), what);
      }
      ++ran;
    }
    console.log(`code page ${codePage}: ${ran} of the window's cases`);
    assert.ok(ran >= 30, `code page ${codePage}: only ${ran} cases ran`);
  }
  // One character of each code page bytesettext takes.
  for (const [codePage, sample, numbers] of [[874, 'กข', '161,162'], [949, '한국', '199,209,177,185'],
    [950, '中文', '164,164,164,229'], [1251, 'Жж', '198,230'], [65001, '中é', '228,184,173,195,169']]) {
    assert.equal(await convert(page, { codePage, text: sample }), numbers, `code page ${codePage}`);
    assert.equal(await convert(page, { codePage, byteSet: numbers }), sample, `code page ${codePage}`);
  }
  await noErrors(page);
});

// ---- Requests: none but the page.

// Serves the page alone on a port of this machine; records what is asked.
async function serve() {
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    if (request.url !== '/plimsett.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(PAGE));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/plimsett.html`;
  return { url, served, close: () => server.close() };
}

// A port of this machine that records every connection made to it: where
// the page tries a request, nothing may arrive here.
async function trap() {
  const connections = [];
  const server = http.createServer((request, response) => response.writeHead(204).end());
  server.on('connection', (socket) => {
    connections.push(socket.remoteAddress);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `127.0.0.1:${server.address().port}`, connections, close: () => server.close() };
}

// What the browser itself saw asked (where its driver tells).
function onlyThePage(page, url) {
  if (!page.requests) return;
  // The worker is made from the page's own text, as a blob: URL of it;
  // firefox lists a data: URL of its own (a font), which asks nothing of
  // anyone.
  const others = page.requests.filter((r) => r !== url && !r.startsWith('blob:') && !r.startsWith('data:'));
  assert.deepEqual(others, [], 'requests besides the page');
  // firefox names no request for a page from disk.
  assert.ok(page.requests.filter((r) => r === url).length <= 1, 'the page asked for once');
}

async function everyKindOfUse(page) {
  assert.equal(await convert(page, { codePage: 936, text: '中文 https://example.com/ <img src=x>' }),
    '214,208,206,196,32,104,116,116,112,115,58,47,47,101,120,97,109,112,108,101,46,99,111,109,47,32,60,105,109,103,32,115,114,99,61,120,62');
  await press(page, 'decode');
  const file = path.join(OUT, 'small.txt');
  fs.writeFileSync(file, '中文\r\n');
  await openFile(page, 'open-text', file);
  await press(page, 'encode');
  assert.equal((await page.save('save-byte-set')).toString(), '214,208,206,196,13,10');
}

// Whatever a script of the page or of a worker made from it tries is
// refused: nothing reaches the trap, and the page hears of each refusal.
async function policyRefusesRequests(page) {
  const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
  assert.match(policy, /default-src 'none'/);
  assert.doesNotMatch(policy, /connect-src|img-src|\bhttps?:|\*/);
  const { origin, connections, close } = await trap();
  try {
    const tried = await page.evaluate(async (target) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
      const outcome = {};
      try { await fetch(`http://${target}/fetch`); outcome.fetch = 'sent'; } catch { outcome.fetch = 'refused'; }
      outcome.socket = await new Promise((resolve) => {
        try {
          const socket = new WebSocket(`ws://${target}/`);
          socket.onopen = () => resolve('opened');
          socket.onerror = () => resolve('refused');
        } catch {
          resolve('refused');
        }
      });
      const image = new Image();
      image.src = `http://${target}/image.png`;
      await new Promise((resolve) => { image.onerror = resolve; image.onload = resolve; });
      // A worker made as the page makes its own.
      const source = `fetch('http://${target}/from-worker').then(() => postMessage('sent'), () => postMessage('refused'));`;
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      outcome.worker = await new Promise((resolve) => { worker.onmessage = (event) => resolve(event.data); });
      worker.terminate();
      await new Promise((resolve) => setTimeout(resolve, 200));
      outcome.violations = violations.length >= 3;
      return outcome;
    }, origin);
    assert.deepEqual(tried, { fetch: 'refused', socket: 'refused', worker: 'refused', violations: true });
    assert.deepEqual(connections, [], 'connections that reached the trap');
  } finally {
    close();
  }
  // chromium names each request its policy stopped, and lets a test into
  // the page's own worker.
  if (page.blocked) {
    const tried = page.requests.filter((url) => url.includes(origin));
    assert.deepEqual(tried.filter((url) => !page.blocked.includes(url)), [], 'requests the policy let through');
    const [worker] = page.page.workers();
    assert.ok(worker, 'the conversion worker');
    assert.equal(await worker.evaluate(async (target) => {
      try { await fetch(`http://${target}/from-worker`); return 'sent'; } catch { return 'refused'; }
    }, origin), 'refused');
  }
}

groups.requests = () => withBrowser(async (browser) => {
  // From disk.
  const page = await openPage(browser);
  await everyKindOfUse(page);
  onlyThePage(page, PAGE_URL);
  await policyRefusesRequests(page);
  await noErrors(page);
  await page.close();

  // From a static server: the server is asked for the page alone.
  const { url, served, close } = await serve();
  try {
    const online = await openPage(browser, url);
    await everyKindOfUse(online);
    onlyThePage(online, url);
    await policyRefusesRequests(online);
    // Copying is one click: the exact text, CR LF and all, where the test
    // may read the clipboard; elsewhere the page says it copied. WebKitGTK
    // driven by WebDriver refuses a page the clipboard: there the page says
    // that it could not.
    if (engine === 'chromium') {
      await online.page.browserContext().overridePermissions(new URL(url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    assert.equal(await convert(online, { codePage: 936, byteSet: '97,13,10,214,208' }), 'a\n中');
    await online.click('copy-decoded-text');
    await online.waitFor(() => /^(已复制|复制失败)/.test(document.getElementById('status').textContent));
    assert.match(await text(online, 'status'), engine === 'webkit' ? /^(已复制|复制失败：.)/ : /^已复制/);
    if (engine === 'chromium') assert.equal(await online.evaluate(() => navigator.clipboard.readText()), 'a\r\n中');
    await noErrors(online);
  } finally {
    close();
  }
  assert.deepEqual(served.filter((p) => p !== '/plimsett.html' && p !== '/favicon.ico'), []);
}, { downloads: true });

// ---- What the code page cannot carry.

groups.notes = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const notes = () => page.evaluate(() => Array.from(document.querySelectorAll('#notes li'), (item) => item.textContent));

  // A character without a form: ? (63), named with its position.
  assert.equal(await convert(page, { codePage: 936, text: 'a😀中ก' }), '97,63,214,208,63');
  assert.deepEqual(await notes(), [
    '第 2 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）',
    '第 4 个字符 U+0E01 在代码页 936 中没有字节，写作 ?（63）',
  ]);
  assert.match(await text(page, 'status'), /有 2 处无法如实转换/);
  assert.equal(await convert(page, { codePage: 1252, text: 'é中' }), '233,63');
  assert.deepEqual(await notes(), ['第 2 个字符 U+4E2D 在代码页 1252 中没有字节，写作 ?（63）']);
  // No best fit: 932 has no yen sign of its own.
  assert.equal(await convert(page, { codePage: 932, text: '¥' }), '63');
  // Counted across the worker's chunks.
  const many = TEXT_CHUNK + 5;
  assert.equal((await convert(page, { codePage: 936, text: '\t'.repeat(many) + '😀' })).slice(-3), ',63');
  assert.deepEqual(await notes(), [`第 ${many + 1} 个字符 U+1F600 在代码页 936 中没有字节，写作 ?（63）`]);
  // In the byte-set text too: the full-width comma of 936 has none in 1252.
  assert.equal(await convert(page, { codePage: 1252, byteSet: '97，98' }), 'a');
  assert.deepEqual(await notes(), ['第 3 个字符 U+FF0C 在代码页 1252 中没有字节，写作 ?（63）']);
  // No zero in a text.
  assert.equal(await convert(page, { codePage: 936, text: 'a\u0000b' }), '97,98');
  assert.deepEqual(await notes(), ['第 2 个字符是 U+0000，文本中不能有零，已略去']);

  // Bytes that are no character: U+FFFD, named in hexadecimal with their offset.
  const cases = [
    ['97,214', 'a\uFFFD', ['所得字节中偏移 1 处的字节 D6 不是代码页 936 的字符，显示为 U+FFFD']],
    // A lone lead byte before ASCII leaves the ASCII as it is.
    ['214,49,50', '\uFFFD12', ['所得字节中偏移 0 处的字节 D6 不是代码页 936 的字符，显示为 U+FFFD']],
    ['129,255,97', '\uFFFDa', ['所得字节中偏移 0 处的字节 81 FF 不是代码页 936 的字符，显示为 U+FFFD']],
    ['-1', '\uFFFD'.repeat(4), [0, 1, 2, 3].map((i) => `所得字节中偏移 ${i} 处的字节 FF 不是代码页 936 的字符，显示为 U+FFFD`)],
  ];
  for (const [byteSet, expected, named] of cases) {
    assert.equal(await convert(page, { codePage: 936, byteSet }), expected, byteSet);
    assert.deepEqual(await notes(), named, byteSet);
  }
  assert.equal(await convert(page, { codePage: 65001, byteSet: '228,184,97' }), '\uFFFDa');
  assert.deepEqual(await notes(), ['所得字节中偏移 0 处的字节 E4 B8 不是代码页 65001 的字符，显示为 U+FFFD']);
  // A lead byte cut from its second byte by a chunk of the worker.
  const long = '97,'.repeat((TEXT_CHUNK - 4) / 3) + '214,' + '208';
  assert.equal(long.indexOf('208'), TEXT_CHUNK);
  assert.equal((await convert(page, { codePage: 936, byteSet: long })).slice(-2), 'a中');
  assert.deepEqual(await notes(), []);

  // Runs of lead bytes whose pairs are no character (81 81 in 950): each
  // pair is one U+FFFD, in time that grows with the length alone.
  const pairs = 1 << 16;
  assert.equal(await convert(page, { codePage: 950, byteSet: '129,'.repeat(2 * pairs) }), '\uFFFD'.repeat(pairs));
  assert.match(await text(page, 'status'), new RegExp(`有 ${pairs} 处`));
  assert.equal((await notes())[1], '所得字节中偏移 2 处的字节 81 81 不是代码页 950 的字符，显示为 U+FFFD');

  // A file that is no UTF-8.
  const file = path.join(OUT, 'not-utf8.txt');
  fs.mkdirSync(OUT, { recursive: true });
  fs.writeFileSync(file, Buffer.from([0x61, 0xC3, 0x28, 0x62]));
  await openFile(page, 'open-text', file);
  await press(page, 'encode');
  assert.equal(await field(page, 'byte-set'), '97,63,40,98');
  assert.deepEqual(await notes(), ['偏移 1 处的字节 C3 不是 UTF-8，写作 ?（63）']);

  // Many: the first hundred are listed, the rest counted.
  await convert(page, { codePage: 936, text: '😀'.repeat(150) });
  assert.equal((await notes()).length, 101);
  assert.equal((await notes())[100], '……另有 50 处');
  assert.match(await text(page, 'status'), /有 150 处/);
  await noErrors(page);
});

// ---- 100 MB through the worker.

function writeBigText(file, bytes) {
  const line = '中文字节集 Plimsett 1234567890，全角１２３；';
  const unit = Buffer.from(line.repeat(64) + '\r\n');
  const handle = fs.openSync(file, 'w');
  let written = 0;
  while (written < bytes) {
    const piece = unit.subarray(0, Math.min(unit.length, bytes - written));
    fs.writeSync(handle, piece);
    written += piece.length;
  }
  fs.closeSync(handle);
}

// Clicks `button` and, while its conversion runs, samples the progress bar
// at each frame the page paints and types into a field; returns the
// progress values painted. A page whose thread is kept busy paints few
// frames.
async function watch(page, button) {
  await page.evaluate(() => {
    window.progressSeen = [];
    const sample = () => {
      const busy = !document.getElementById('busy').hidden;
      if (busy) window.progressSeen.push(document.getElementById('progress').value);
      if (busy || window.progressSeen.length === 0) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.click(button);
  let typed = 0;
  while (!(await page.evaluate(() => document.getElementById('busy').hidden))) {
    // The page answers: a key typed now is in the field now.
    await page.focus('decoded-text');
    await page.type('x');
    ++typed;
    assert.equal((await field(page, 'decoded-text')).length, typed, 'typing while the worker converts');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  console.log(`typed ${typed} keys while it ran`);
  return page.evaluate(() => window.progressSeen);
}

// The browser's file picker, which a test cannot click, answered with a
// file of the origin's private file system; declined while
// window.pickerDeclines is set.
function pickFilesPrivately() {
  window.showSaveFilePicker = async ({ suggestedName }) => {
    if (window.pickerDeclines) throw new DOMException('declined', 'AbortError');
    const folder = await navigator.storage.getDirectory();
    return folder.getFileHandle(suggestedName, { create: true });
  };
}

// `length` bytes at `offset` of a file of the origin's private file system.
function privateFileBytes(page, name, offset, length) {
  return page.evaluate(async (n, at, count) => {
    const file = await (await (await navigator.storage.getDirectory()).getFileHandle(n)).getFile();
    const bytes = new Uint8Array(await file.slice(at, at + count).arrayBuffer());
    return { size: file.size, text: Array.from(bytes, (b) => String.fromCharCode(b)).join('') };
  }, name, offset, length);
}

function fileBytes(file, offset, length) {
  const buffer = Buffer.alloc(length);
  const handle = fs.openSync(file, 'r');
  const read = fs.readSync(handle, buffer, 0, length, offset);
  fs.closeSync(handle);
  return buffer.subarray(0, read).toString('latin1');
}

groups.big_text = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, 'big.txt');
  writeBigText(file, 100 * 1000 * 1000);
  const reference = path.join(OUT, 'big.byte-set.txt');
  const done = spawnSync(BYTESETTEXT, ['encode', '--code-page', '936', file, '-o', reference]);
  assert.equal(done.status, 0, String(done.stderr));
  const expectedSize = fs.statSync(reference).size;

  // chromium lets a page write a file the user picks: served, where the
  // page has a private file system to stand in for that file, a file this
  // long converts straight into a file. The others keep the result in the
  // page, from disk.
  const picker = engine === 'chromium';
  const { url, close } = await serve();
  try {
    const page = picker ? await openPage(browser, url, { beforeLoad: pickFilesPrivately }) : await openPage(browser);
    await openFile(page, 'open-text', file);
    if (picker) {
      await page.evaluate(() => { window.pickerDeclines = true; });
      await press(page, 'encode');
      assert.match(await text(page, 'status'), /^没有转换/);
      await page.evaluate(() => { window.pickerDeclines = false; });
    }

    await setField(page, 'decoded-text', '');
    const seen = await watch(page, 'encode');
    console.log(`progress seen: ${seen.length} samples, ${seen.map((v) => v.toFixed(2)).join(' ')}`);
    const moving = seen.filter((v) => v > 0 && v < 1);
    assert.ok(new Set(moving).size >= 3, `the progress bar moved: ${seen}`);
    for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], 'progress never goes back');
    const start = await field(page, 'byte-set');
    assert.equal(start.length, 64 << 10);
    assert.equal(start, fileBytes(reference, 0, 64 << 10));
    if (picker) {
      assert.match(await text(page, 'status'), /结果已写入文件 byte-set.txt，字段里只显示开头/);
      // The file written is bytesettext's: its size, and its bytes at the
      // start, in the middle and at the end.
      for (const offset of [0, Math.floor(expectedSize / 2) - 1000, expectedSize - 5000]) {
        const written = await privateFileBytes(page, 'byte-set.txt', offset, 4096);
        assert.equal(written.size, expectedSize);
        assert.equal(written.text, fileBytes(reference, offset, 4096), `the result at ${offset}`);
      }
      // The result converts back from the file it was written to.
      await page.evaluate(() => { window.pickerDeclines = true; });
      await press(page, 'decode');
      assert.match(await text(page, 'status'), /^没有转换/);
    } else {
      assert.match(await text(page, 'status'), new RegExp(`结果 ${(expectedSize / (1 << 20)).toFixed(1)} MiB。 结果太长`));
    }

    // 100 MB typed into the field (LF there, CR LF in the text converted).
    // Not in firefox, which lays such a field out again at every change of
    // the page around it, for 10-20 s each time.
    if (engine !== 'firefox') {
      const line = '中文字节集 Plimsett 1234567890，全角１２３；'.repeat(64);
      const lines = Math.ceil(100e6 / Buffer.byteLength(line + '\r\n'));
      const typedFile = path.join(OUT, 'typed.txt');
      fs.writeFileSync(typedFile, (line + '\r\n').repeat(lines));
      const typed = bytesettext(['encode', '--code-page', '936', typedFile]);
      fs.rmSync(typedFile);
      assert.equal(typed.status, 0, typed.err);
      // The field lays out its 100 MB once, for seconds, before the click:
      // what is watched is the conversion.
      await page.evaluate(async (text, count) => {
        const field = document.getElementById('text');
        field.value = (text + '\n').repeat(count);
        field.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      }, line, lines);
      await setField(page, 'decoded-text', '');
      const typedSeen = await watch(page, 'encode');
      console.log(`typed text, progress seen: ${typedSeen.map((v) => v.toFixed(2)).join(' ')}`);
      assert.ok(new Set(typedSeen.filter((v) => v > 0 && v < 1)).size >= 2, `the progress bar moved: ${typedSeen}`);
      assert.match(await text(page, 'status'), new RegExp(`结果 ${(typed.out.length / (1 << 20)).toFixed(1)} MiB。 结果太长`));
      assert.equal(await field(page, 'byte-set'), typed.out.subarray(0, 64 << 10).toString('latin1'));
      await setField(page, 'text', '');
    }

    // Cancel: the field keeps what it had, and the next conversion runs.
    if (picker) await page.evaluate(() => { window.pickerDeclines = false; });
    await setField(page, 'byte-set', 'kept');
    await openFile(page, 'open-text', file);
    await page.click('encode');
    await page.waitFor(() => document.getElementById('progress').value > 0.05);
    await page.click('cancel');
    await idle(page);
    assert.equal(await text(page, 'status'), '已取消。');
    assert.equal(await field(page, 'byte-set'), 'kept');
    assert.equal(await convert(page, { codePage: 936, text: '中' }), '214,208');
    await noErrors(page);
  } finally {
    close();
    fs.rmSync(file);
    fs.rmSync(reference);
  }
});

// ---- Files in and out, against bytesettext.

groups.files = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser);
  const save = (_, id) => page.save(id);
  // Several chunks, with a character cut by each chunk boundary, a BOM and
  // CR LF; its byte-set text is longer than a field shows.
  const parts = ['\uFEFF'];
  for (let i = 0; i < 3; ++i) parts.push('x'.repeat(CHUNK - 4), '中文字节集\r\n', '１２３é€'.repeat(1000));
  const source = path.join(OUT, 'text.txt');
  fs.writeFileSync(source, parts.join(''));

  await openFile(page, 'open-text', source);
  await press(page, 'encode');
  const byteSet = await save(page, 'save-byte-set');
  const encoded = bytesettext(['encode', '--code-page', '936', source]);
  assert.equal(encoded.status, 0, encoded.err);
  assert.ok(byteSet.equals(encoded.out), 'the saved byte-set text is bytesettext\'s');
  assert.ok(byteSet.length > (1 << 20));

  // The saved file opened into the byte-set field, converted back, saved.
  const byteSetFile = path.join(OUT, 'byte-set.txt');
  fs.writeFileSync(byteSetFile, byteSet);
  await openFile(page, 'open-byte-set', byteSetFile);
  await press(page, 'decode');
  const decoded = await save(page, 'save-decoded-text');
  const reference = bytesettext(['decode', '--code-page', '936', byteSetFile]);
  assert.equal(reference.status, 0, reference.err);
  assert.ok(decoded.equals(reference.out), 'the saved text is bytesettext\'s');
  assert.ok(decoded.equals(fs.readFileSync(source).subarray(3)), 'the text came back without its BOM');

  // A long result decodes from the whole, not from the start in the field.
  await press(page, 'decode');
  assert.ok((await save(page, 'save-decoded-text')).equals(decoded));

  // A file dropped onto a field.
  await page.evaluate(() => {
    const target = document.getElementById('byte-set');
    const data = new DataTransfer();
    data.items.add(new File(['97,98,13,10'], 'dropped.txt'));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitFor(() => document.getElementById('status').textContent.startsWith('已打开 dropped.txt'));
  await press(page, 'decode');
  assert.ok((await save(page, 'save-decoded-text')).equals(Buffer.from('ab\r\n')), 'CR LF kept in the saved text');
  // Typing into a field lets go of the file.
  await setField(page, 'byte-set', '99');
  await press(page, 'decode');
  assert.equal(await field(page, 'decoded-text'), 'c');
  await noErrors(page);
}, { downloads: true });

// ---- Long pastes: kept by the page, not by the field.

// Pastes `count` times `unit`, then `end`, into field `id`; whether the
// page took the paste from the field, keeping it itself.
async function paste(page, id, unit, count, end = '') {
  await setField(page, id, '');
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.paste(id, unit, count, end);
  await page.waitFor((fieldId) => document.getElementById(fieldId).value !== '', id);
  const kept = (await text(page, 'status')).startsWith('已粘贴');
  const shown = await field(page, id);
  const whole = lf(unit.repeat(count) + end);
  if (kept) {
    assert.equal(shown, whole.slice(0, 64 << 10), 'the start of the paste shown');
  } else {
    assert.ok(shown === whole, 'the paste in the field');
  }
  return kept;
}

groups.paste = () => withBrowser(async (browser) => {
  fs.mkdirSync(OUT, { recursive: true });
  const page = await openPage(browser);
  const MiB = 1 << 20;
  // 1 MiB of UTF-8 is the line: a character fewer stays in the field.
  const han = '中';  // three bytes
  assert.equal(await paste(page, 'text', han, Math.floor(MiB / 3)), false, 'a paste of 1 MiB less 1 byte');
  assert.equal(await paste(page, 'text', han, Math.ceil(MiB / 3)), true, 'a paste of 1 MiB and 2 bytes');
  assert.match(await text(page, 'status'), new RegExp(`^已粘贴 ${Math.ceil(MiB / 3)} 个字符；字段里只显示开头`));
  assert.equal(await paste(page, 'text', 'a', MiB), true, 'a paste of 1 MiB of ASCII');

  // Text of 60% ASCII and 40% Chinese over several of the worker's chunks,
  // with a character that 936 lacks near the end: the field shows the
  // start, the conversion takes all of it, CR LF or LF as chosen.
  const unit = 'Plimsett 1234567890 中文字节集转换\r\n';
  const count = Math.ceil(3 * MiB / Buffer.byteLength(unit));
  for (const lineBreak of ['crlf', 'lf']) {
    await choose(page, 'line-break', lineBreak);
    await setField(page, 'byte-set', 'old');
    assert.equal(await paste(page, 'text', unit, count, '😀'), true);
    await press(page, 'encode');
    // bytesettext refuses the emoji, which the page writes as ? (63).
    const source = unit.repeat(count);
    const reference = bytesettext(['encode', '--code-page', '936'], lineBreak === 'crlf' ? source : lf(source));
    assert.equal(reference.status, 0, reference.err);
    const whole = Buffer.concat([reference.out, Buffer.from(',63')]);
    assert.ok((await page.save('save-byte-set')).equals(whole), `the whole paste converted (${lineBreak})`);
    assert.equal(await field(page, 'byte-set'), whole.subarray(0, 64 << 10).toString('latin1'));
    assert.match(await text(page, 'notes'), /U\+1F600/);
  }

  // A CR LF cut by the worker's chunks of text is one line break.
  for (const lineBreak of ['crlf', 'lf']) {
    await choose(page, 'line-break', lineBreak);
    assert.equal(await paste(page, 'text', 'a', TEXT_CHUNK - 1, '\r\n' + 'b'.repeat(MiB)), true);
    await press(page, 'encode');
    const expected = bytesettext(['encode'], 'a'.repeat(TEXT_CHUNK - 1) + (lineBreak === 'crlf' ? '\r\n' : '\n') + 'b'.repeat(MiB));
    assert.ok((await page.save('save-byte-set')).equals(expected.out), `CR LF across chunks (${lineBreak})`);
  }

  // Into the byte-set field: decoded whole.
  assert.equal(await paste(page, 'byte-set', '214,208,97,', MiB / 8), true);
  await press(page, 'decode');
  assert.ok((await page.save('save-decoded-text')).equals(Buffer.from('中a'.repeat(MiB / 8))));

  // Typing lets go of the paste: the field is again what it shows.
  await paste(page, 'text', han, MiB);
  await page.focus('text');
  await page.type('x');
  await press(page, 'encode');
  const typed = await field(page, 'byte-set');
  assert.equal(typed.split('214,208').length - 1, 64 << 10);
  assert.match(typed, /(^|,)120(,|$)/);
  await noErrors(page);
}, { downloads: true });

// ---- The keyboard.

groups.keyboard = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  const focused = () => page.evaluate(() => document.activeElement.id);
  // The window's focus order.
  const order = ['encode', 'text', 'byte-set', 'decode', 'decoded-text'];
  await page.focus('encode');
  for (const id of order.slice(1)) {
    await page.press('Tab');
    assert.equal(await focused(), id);
  }
  for (const id of order.slice(0, -1).reverse()) {
    await page.press('Tab', { shift: true });
    assert.equal(await focused(), id);
  }
  // Then the page's own controls, the code page first.
  await page.focus('decoded-text');
  await page.press('Tab');
  assert.equal(await focused(), 'code-page');

  // Enter submits nothing and reloads nothing.
  await page.evaluate(() => { window.stillHere = true; });
  await setField(page, 'byte-set', 'unchanged');
  for (const id of ['text', 'byte-set', 'decoded-text']) {
    await page.focus(id);
    await page.press('Enter');
  }
  assert.equal(await page.evaluate(() => window.stillHere), true);
  assert.equal(await field(page, 'byte-set'), 'unchanged\n');
  assert.equal(await page.evaluate(() => location.href), PAGE_URL);
  // Space on the focused button converts.
  await setField(page, 'text', 'ab');
  await page.focus('encode');
  await page.press('Space');
  await idle(page);
  assert.equal(await field(page, 'byte-set'), '97,98');
  await noErrors(page);
});

// ---- The picture for the README.

groups.screenshot = () => withBrowser(async (browser) => {
  const page = await openPage(browser);
  await convert(page, { codePage: 936, text: '中文abc' });
  await press(page, 'decode');
  await page.focus('decode');
  fs.mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, 'page.png');
  await page.screenshot(file);
  const png = fs.readFileSync(file);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  console.log(`screenshot: ${file} (${png.readUInt32BE(16)} x ${png.readUInt32BE(20)})`);
  await noErrors(page);
});

const group = process.argv[3];
if (!drivers.ENGINES.includes(engine) || !groups[group]) {
  console.error(`usage: page_test.js ${drivers.ENGINES.join('|')} ${Object.keys(groups).join('|')}`);
  process.exit(2);
}
groups[group]().then(() => console.log(`${engine} ${group}: passed`), (error) => {
  if (error instanceof drivers.Missing) {
    console.log(`${engine} ${group}: skipped: ${error.message}`);
    process.exitCode = SKIPPED;
    return;
  }
  console.error(error);
  process.exitCode = 1;
});
