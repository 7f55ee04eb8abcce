'use strict';
// The page: the window's three fields and two buttons, a code page to
// choose, files in and out. Every conversion runs in the worker (worker.js)
// through the module; this script only shows and asks.

const $ = (id) => document.getElementById(id);
const fields = { text: $('text'), byteSet: $('byte-set'), decodedText: $('decoded-text') };
const status = $('status');
const notesList = $('notes');

// What a field stands for when it is not simply its text: a file opened
// into it or a result too long to show, and the exact text of a result
// (a field turns CR LF into LF).
const sources = new Map();  // field -> {blob, name} | {text}

function setSource(field, source) {
  if (source) sources.set(field, source);
  else sources.delete(field);
}

for (const field of Object.values(fields)) {
  field.addEventListener('input', () => setSource(field, null));
}

// ---- The worker.

const moduleBytes = Uint8Array.from(atob($('module').textContent.trim()), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
let worker = null;
let ready = null;
let running = null;  // {id, resolve, reject, onProgress}
let nextId = 1;

function startWorker() {
  worker = new Worker(workerUrl);
  ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.ready) {
        resolve(message.ready);
        return;
      }
      if (!running || message.id !== running.id) return;
      if (message.output) running.output.push(message.output);
      else if ('progress' in message) {
        running.onProgress(message.progress);
        running.taken();
      } else if (message.done) running.resolve(message.done);
      else if ('failed' in message) running.reject(new Error(message.failed));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(event.message || '转换失败');
      if (running) running.reject(error);
      reject(error);
    };
  });
  compiled.then((module) => worker.postMessage({ module }));
}

function restartWorker() {
  worker.terminate();
  startWorker();
}

// The worker reads no Blob (see worker.js): a file's bytes are read here,
// a chunk at a time, and handed over, a few chunks ahead of the worker.
const CHUNK = 4 << 20;
const CHUNKS_AHEAD = 2;

async function handOver(job, blob) {
  let ahead = 0;
  let taken = null;
  job.taken = () => {
    --ahead;
    if (taken) taken();
  };
  let at = 0;
  do {
    const chunk = await blob.slice(at, at + CHUNK).arrayBuffer();
    if (running !== job) return;
    at += chunk.byteLength;
    while (ahead >= CHUNKS_AHEAD) await new Promise((resolve) => { taken = resolve; });
    if (running !== job) return;
    ++ahead;
    worker.postMessage({ id: job.id, chunk, last: at >= blob.size }, [chunk]);
  } while (at < blob.size);
}

// Runs `request` on `blob` where given, else on its text; the result's
// bytes come back in `output`.
async function runInWorker(request, onProgress, blob) {
  await ready;
  const id = nextId++;
  const output = [];
  const result = await new Promise((resolve, reject) => {
    running = { id, resolve, reject, onProgress, output, taken: () => {} };
    worker.postMessage(blob ? { id, ...request, size: blob.size } : { id, ...request });
    if (blob) handOver(running, blob).catch(reject);
  }).finally(() => { running = null; });
  result.output = output;
  return result;
}

// A long result's bytes, made into one Blob only when something asks for
// it: that copies them all (0.05-0.2 s for 100 MB), which need not delay
// showing the result.
function resultSource(parts, name) {
  let blob = null;
  return {
    name,
    get blob() {
      if (!blob) {
        blob = new Blob(parts, { type: 'text/plain;charset=utf-8' });
        parts = null;
      }
      return blob;
    },
  };
}

// ---- Conversions.

const busy = $('busy');
const progress = $('progress');
const buttons = [$('encode'), $('decode')];
let cancelled = false;

function codePage() { return Number($('code-page').value); }

// What a field holds, as the worker takes it. A field's own line breaks
// are LF; the worker writes them as CR LF where `crlf` says so.
function sourceOf(field, lineBreaks) {
  const source = sources.get(field);
  if (source && source.blob) return { blob: source.blob };
  if (source && source.pasted) {
    return { text: source.text, crlf: lineBreaks && $('line-break').value === 'crlf', pasted: true };
  }
  if (source) return { text: source.text };
  return { text: field.value, crlf: lineBreaks && $('line-break').value === 'crlf' };
}

function describeSize(bytes) {
  return bytes < 1024 ? `${bytes} 字节` : bytes < (1 << 20)
    ? `${(bytes / 1024).toFixed(1)} KiB` : `${(bytes / (1 << 20)).toFixed(1)} MiB`;
}

function hex(value, length) {
  const bytes = [];
  for (let i = length - 1; i >= 0; --i) bytes.push(((value >>> (8 * i)) & 0xFF).toString(16).toUpperCase().padStart(2, '0'));
  return bytes.join(' ');
}

function character(value) { return 'U+' + value.toString(16).toUpperCase().padStart(4, '0'); }

// One line for each note of module.cpp.
function describeNote(note, page) {
  switch (note.kind) {
    case 1: return `第 ${note.position} 个字符 ${character(note.value)} 在代码页 ${page} 中没有字节，写作 ?（63）`;
    case 2: return `偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是 UTF-8，写作 ?（63）`;
    case 3: return `所得字节中偏移 ${note.position} 处的字节 ${hex(note.value, note.length)} 不是代码页 ${page} 的字符，显示为 U+FFFD`;
    case 4: return `第 ${note.position} 个字符是 U+0000，文本中不能有零，已略去`;
    default: return `未知的注记 ${note.kind}`;
  }
}

function showNotes(result, page) {
  notesList.replaceChildren(...result.notes.map((note) => {
    const item = document.createElement('li');
    item.textContent = describeNote(note, page);
    return item;
  }));
  if (result.noteCount > result.notes.length) {
    const more = document.createElement('li');
    more.textContent = `……另有 ${result.noteCount - result.notes.length} 处`;
    notesList.append(more);
  }
}

// A file at least this long converts straight into a file the user picks,
// where the browser lets a page write one: its result never has to fit in
// memory.
const STRAIGHT_TO_FILE = 64 << 20;

// Where to write the result of `source`, or null to keep it in the page;
// undefined when the user declined to pick a file.
async function targetFor(source, name) {
  if (!source.blob || source.blob.size < STRAIGHT_TO_FILE || !window.showSaveFilePicker) return null;
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') return undefined;
    throw error;
  }
}

async function convert(decode) {
  if (running || buttons.some((b) => b.getAttribute('aria-disabled') === 'true')) {
    status.textContent = '正在转换，请稍候或取消。';
    return;
  }
  const from = decode ? fields.byteSet : fields.text;
  const to = decode ? fields.decodedText : fields.byteSet;
  const name = decode ? 'text.txt' : 'byte-set.txt';
  const page = codePage();
  const source = sourceOf(from, !decode);
  buttons.forEach((b) => b.setAttribute('aria-disabled', 'true'));
  progress.value = 0;
  busy.hidden = false;
  status.textContent = '正在转换……';
  notesList.replaceChildren();
  cancelled = false;
  try {
    const target = await targetFor(source, name);
    if (target === undefined) {
      status.textContent = '没有转换：这个文件很大，结果要直接写入文件，但没有选定保存的位置。';
      return;
    }
    const { blob, ...rest } = source;
    const request = { decode, codePage: page, ...rest, target };
    const result = await runInWorker(request, (fraction) => { progress.value = fraction; }, blob);
    if ('text' in result) {
      to.value = result.text;
      setSource(to, to.value === result.text ? null : { text: result.text });
    } else if (result.saved) {
      to.value = result.start;
      setSource(to, { blob: await target.getFile(), name: result.saved });
    } else {
      to.value = result.start;
      setSource(to, resultSource(result.output, name));
    }
    let line = `完成（代码页 ${page}）：结果 ${describeSize(result.size)}。`;
    if (result.saved) line += ` 结果已写入文件 ${result.saved}，字段里只显示开头。`;
    else if (!('text' in result)) line += ` 结果太长，字段里只显示开头；请“保存”得到整个结果。`;
    if (result.noteCount > 0) line += ` 有 ${result.noteCount} 处无法如实转换，见下。`;
    status.textContent = line;
    showNotes(result, page);
  } catch (error) {
    if (!cancelled) {
      restartWorker();
      status.textContent = `转换失败：${error.message}`;
    }
  } finally {
    busy.hidden = true;
    buttons.forEach((b) => b.removeAttribute('aria-disabled'));
  }
}

$('encode').addEventListener('click', () => convert(false));
$('decode').addEventListener('click', () => convert(true));
$('cancel').addEventListener('click', () => {
  if (!running) return;
  cancelled = true;
  running.reject(new Error('cancelled'));
  restartWorker();
  status.textContent = '已取消。';
});
// Enter submits nothing: the fields are in a form only for their order.
$('window').addEventListener('submit', (event) => event.preventDefault());

// ---- Files.

const FILE_START_SHOWN = 64 << 10;
let openInto = null;

async function openFile(field, file) {
  const head = new Uint8Array(await file.slice(0, FILE_START_SHOWN).arrayBuffer());
  const start = new TextDecoder('utf-8').decode(head, { stream: true });
  field.value = start;
  setSource(field, { blob: file, name: file.name });
  notesList.replaceChildren();
  status.textContent = file.size > FILE_START_SHOWN
    ? `已打开 ${file.name}（${describeSize(file.size)}，UTF-8）；字段里只显示开头，转换用整个文件。`
    : `已打开 ${file.name}（${describeSize(file.size)}，UTF-8）；转换用文件的字节。`;
}

$('open-text').addEventListener('click', () => { openInto = fields.text; $('open-file').click(); });
$('open-byte-set').addEventListener('click', () => { openInto = fields.byteSet; $('open-file').click(); });
$('open-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (file && openInto) openFile(openInto, file);
  event.target.value = '';
});
for (const field of [fields.text, fields.byteSet]) {
  field.addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    field.classList.add('dropping');
  });
  field.addEventListener('dragleave', () => field.classList.remove('dropping'));
  field.addEventListener('drop', (event) => {
    field.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    openFile(field, file);
  });
}

// ---- Pasting.

// A field lays a long text out again and again, for seconds each time: a
// paste this long (in UTF-8) is kept as the field's source instead, as an
// opened file is, and the field shows its start.
const PASTE_KEPT = 1 << 20;
const PASTE_START_SHOWN = 64 << 10;  // UTF-16 units

function utf8Size(text) {
  let size = text.length;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    // Two units of a surrogate pair: two bytes each.
    if (unit >= 0x80) size += unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF) ? 2 : 1;
  }
  return size;
}

// Kept as pasted: the worker makes its line breaks LF, as a field makes
// them, chunk by chunk off this thread.
function keepPasted(field, text) {
  const start = text.slice(0, 2 * PASTE_START_SHOWN).replace(/\r\n?/g, '\n');
  let end = Math.min(start.length, PASTE_START_SHOWN);
  const last = start.charCodeAt(end - 1);
  if (end < start.length && last >= 0xD800 && last < 0xDC00) --end;
  field.value = start.slice(0, end);
  setSource(field, { text, pasted: true });
  notesList.replaceChildren();
  // Its length as a field counts it, in UTF-16 units: its size in UTF-8
  // would take a pass over all of it on this thread.
  status.textContent = `已粘贴 ${text.length} 个字符；字段里只显示开头，转换用整个粘贴的文本。`;
}

for (const field of Object.values(fields)) {
  field.addEventListener('paste', (event) => {
    if (!event.clipboardData) return;
    const pasted = event.clipboardData.getData('text/plain');
    // Each unit is one to three bytes.
    if (pasted.length * 3 < PASTE_KEPT || (pasted.length < PASTE_KEPT && utf8Size(pasted) < PASTE_KEPT)) return;
    event.preventDefault();
    keepPasted(field, pasted);
  });
}

// The whole of what a field stands for, as UTF-8.
function blobOf(field) {
  const source = sources.get(field);
  if (source && source.blob) return source.blob;
  return new Blob([source ? source.text : field.value], { type: 'text/plain;charset=utf-8' });
}

function save(field, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blobOf(field));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

const COPY_LIMIT = 64 << 20;

async function copy(field) {
  const blob = blobOf(field);
  if (blob.size > COPY_LIMIT) {
    status.textContent = `结果有 ${describeSize(blob.size)}，太大，不便复制；请保存为文件。`;
    return;
  }
  try {
    await navigator.clipboard.writeText(await blob.text());
    status.textContent = `已复制 ${describeSize(blob.size)}。`;
  } catch (error) {
    // Where the clipboard is refused to a page opened from disk: the old way.
    field.select();
    status.textContent = document.execCommand('copy') ? `已复制 ${describeSize(blob.size)}。` : `复制失败：${error.message}`;
  }
}

$('save-byte-set').addEventListener('click', () => save(fields.byteSet, 'byte-set.txt'));
$('save-decoded-text').addEventListener('click', () => save(fields.decodedText, 'text.txt'));
$('copy-byte-set').addEventListener('click', () => copy(fields.byteSet));
$('copy-decoded-text').addEventListener('click', () => copy(fields.decodedText));

// ---- Start.

startWorker();
ready.then((pages) => {
  const chooser = $('code-page');
  for (const page of pages) {
    const option = document.createElement('option');
    option.value = String(page);
    option.textContent = page === 65001 ? '65001（UTF-8）' : String(page);
    option.selected = page === 936;
    chooser.append(option);
  }
  document.documentElement.dataset.ready = 'true';
}, (error) => {
  status.textContent = `页面无法启动：${error.message}`;
});
