// ---- Jobs: what runs outside update(). Each reads what update() put into
// it, does its work (the worker, files, the clipboard) and reports back as
// events: its progress, and its end with what it made or why it failed.
// Cancelling aborts its AbortController; the job then reports nothing.

class Cancelled extends Error {}

function stopIfCancelled(job) {
  if (job.controller.signal.aborted) throw new Cancelled();
}

async function perform(job) {
  let outcome;
  try {
    outcome = { result: await PERFORM[job.kind](job) };
  } catch (error) {
    if (job.controller.signal.aborted) return;
    outcome = { error };
  }
  if (!job.controller.signal.aborted) dispatch({ type: 'end', id: job.id, ...outcome });
}

// Ends what the job was doing, and the worker's part in it.
function abortJob(job) {
  job.controller.abort();
  if (job.kind !== 'check') restartWorker();
}

const PERFORM = {
  convert: convertJob,
  async open(job) {
    const { source, words } = await readInto(job, job.file, null);
    return { source, words };
  },
  // Each field's file read again; one that can no longer be read as it was
  // opened is let go of (update() does that), and said.
  async reread(job) {
    const items = [];
    for (const { field, source } of job.items) {
      try {
        items.push({ field, from: source, ...(await readInto(job, source.file, source)) });
      } catch (error) {
        stopIfCancelled(job);
        if (!(error instanceof ReadFailed)) restartWorker();
        items.push({ field, from: source, source: null,
          words: error instanceof ReadFailed ? error.words : `无法读取文件 ${source.name}：${describeError(error)}。请重新打开。` });
      }
    }
    return { items };
  },
  // The file read whole, and checked against what was opened.
  async check(job) {
    const { file, encoding, digest, name } = job.source;
    const decoder = job.copy ? new TextDecoder(encoding || 'utf-8') : null;
    const sum = new Digest();
    let text = '';
    for (let at = 0; at < file.size || at === 0; at += CHUNK) {
      const bytes = new Uint8Array(await readBytes(file.slice(at, at + CHUNK), name));
      stopIfCancelled(job);
      sum.add(bytes);
      if (decoder) text += decoder.decode(bytes, { stream: true });
      dispatch({ type: 'progress', id: job.id, fraction: file.size ? Math.min(1, (at + CHUNK) / file.size) : 1 });
      if (file.size === 0) break;
    }
    if (sum.value() !== digest) throw new ReadFailed(name);
    if (!decoder) return { words: '' };
    text += decoder.decode();
    return { words: await copyText(text, null) };
  },
  async copy(job) {
    const read = await work(job, { mode: 'read', codePage: job.page, ...job.request });
    const text = 'text' in read ? read.text : await read.blob.text();
    stopIfCancelled(job);
    return { words: await copyText(text, null) };
  },
  write(job) {
    return work(job, { mode: 'write', codePage: job.page, ...job.request });
  },
};

// ---- The worker.

const moduleBytes = Uint8Array.from(atob(document.getElementById('module').textContent.trim()), (c) => c.charCodeAt(0));
const workerUrl = URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }));
let compiled = null;
let worker = null;
let ready = null;
const answers = new Map();  // job id -> {resolve, reject, output, onProgress, taken}

function startWorker() {
  worker = new Worker(workerUrl);
  ready = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.ready) {
        resolve({ codePages: message.ready, forms: message.forms });
        return;
      }
      const waiting = answers.get(message.id);
      if (!waiting) return;
      if (message.output) waiting.output.push(message.output);
      else if ('progress' in message) {
        waiting.onProgress(message.progress);
        waiting.taken();
      } else if (message.done) waiting.resolve(message.done);
      else if (message.failed) waiting.reject(Object.assign(new Error(message.failed.message), { name: message.failed.name }));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = Object.assign(new Error(event.message || ''), { name: 'WorkerError' });
      for (const waiting of answers.values()) waiting.reject(error);
      reject(error);
    };
  });
  ready.catch(() => {});
  compiled.then((module) => worker.postMessage({ module }), () => {});
}

// Ends what the worker was doing; each job waiting for it is answered.
function restartWorker() {
  worker.terminate();
  for (const waiting of answers.values()) waiting.reject(new Cancelled());
  answers.clear();
  startWorker();
}

// The worker reads no Blob (see worker.js): a file's bytes are read here,
// a chunk at a time, and handed over, a few chunks ahead of the worker.
// The first chunk is short, so that the worker starts at once; the chunks
// then grow, as fewer reads of a file cost less. A file opened into a field
// is checked against what it was when opened: some browsers read a file
// changed since as its new bytes.
const FIRST_CHUNK = 1 << 20;
const CHUNK = 8 << 20;
const CHUNKS_AHEAD = 2;

async function handOver(id, waiting, { blob, digest, name }) {
  let ahead = 0;
  let taken = null;
  waiting.taken = () => {
    --ahead;
    if (taken) taken();
  };
  const sum = digest === undefined ? null : new Digest();
  let at = 0;
  let size = FIRST_CHUNK;
  do {
    const chunk = await readBytes(blob.slice(at, at + size), name);
    size = Math.min(2 * size, CHUNK);
    if (answers.get(id) !== waiting) return;
    at += chunk.byteLength;
    if (sum) sum.add(new Uint8Array(chunk));
    if (at >= blob.size && sum && sum.value() !== digest) throw new ReadFailed(name);
    while (ahead >= CHUNKS_AHEAD) await new Promise((resolve) => { taken = resolve; });
    if (answers.get(id) !== waiting) return;
    ++ahead;
    worker.postMessage({ id, chunk, last: at >= blob.size }, [chunk]);
  } while (at < blob.size);
}

// Runs `request` for `job` on its `blob` where it has one, else on its
// text; the result's bytes come back in `output`.
async function work(job, { blob, digest, name, ...request }) {
  await ready;
  stopIfCancelled(job);
  const id = ++lastId;
  const output = [];
  const result = await new Promise((resolve, reject) => {
    const waiting = {
      resolve, reject, output, taken: () => {},
      onProgress: (fraction) => dispatch({ type: 'progress', id: job.id, fraction }),
    };
    answers.set(id, waiting);
    job.controller.signal.addEventListener('abort', () => reject(new Cancelled()));
    worker.postMessage(blob ? { id, ...request, size: blob.size } : { id, ...request });
    if (blob) {
      handOver(id, waiting, { blob, digest, name }).catch((error) => {
        worker.postMessage({ id, abandon: true });
        reject(error);
      });
    }
  }).finally(() => answers.delete(id));
  stopIfCancelled(job);
  if (!result.saved) madeWhenAsked(result, output);
  return result;
}

// A result's bytes become one Blob only when something asks for it
// (saving, copying, converting from it): that copies them all (0.05-0.2 s
// for 100 MB), which need not delay showing the result.
function madeWhenAsked(holder, parts) {
  let blob = null;
  Object.defineProperty(holder, 'blob', {
    enumerable: true,
    get() {
      if (!blob) {
        blob = new Blob(parts, { type: 'text/plain;charset=utf-8' });
        parts = null;
      }
      return blob;
    },
  });
  return holder;
}

// ---- Conversions.

// A file at least this long converts straight into a file the user picks,
// where the browser lets a page write one: its result never has to fit in
// memory.
const STRAIGHT_TO_FILE = 64 << 20;

// Where to write the result of `request`, or null to keep it in the page;
// undefined when the user declined to pick a file.
async function targetFor(request, name) {
  if (!request.blob || request.blob.size < STRAIGHT_TO_FILE || !window.showSaveFilePicker) return null;
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') return undefined;
    throw error;
  }
}

async function convertJob(job) {
  const target = await targetFor(job.request, job.name);
  stopIfCancelled(job);
  if (target === undefined) return { declined: true };
  const result = await work(job, {
    mode: job.decode ? 'decode' : 'encode', codePage: job.page, form: job.form, separators: job.decode && job.choices.separators,
    ...job.request, target,
  });
  if (result.saved) result.file = await target.getFile();
  return result;
}

// ---- Reading files.

// The bytes of `blob`, a slice of the file `name`.
async function readBytes(blob, name) {
  try {
    return await blob.arrayBuffer();
  } catch (error) {
    if (name === undefined) throw error;
    throw new ReadFailed(name);
  }
}

// A sum of a file's bytes, to see that it is still what was opened: two
// lanes of 32 bits over its words, then its length.
class Digest {
  constructor() {
    this.a = 0x12345678;
    this.b = 0x9ABCDEF0;
    this.length = 0;
  }
  // Every piece but the last is a whole number of words.
  add(bytes) {
    const words = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
    let { a, b } = this;
    for (let i = 0; i < words.length; ++i) {
      a = Math.imul(a ^ words[i], 0x85EBCA6B);
      a = (a << 13) | (a >>> 19);
      b = (b + Math.imul(words[i], 0x27D4EB2F)) | 0;
    }
    for (let i = words.length * 4; i < bytes.length; ++i) a = Math.imul(a ^ bytes[i], 0x85EBCA6B);
    this.a = a;
    this.b = b;
    this.length += bytes.length;
  }
  value() { return `${this.a >>> 0}:${this.b >>> 0}:${this.length}`; }
}

// One pass over `file`: its digest, and whether the whole of it is UTF-8.
async function scan(file, job) {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const sum = new Digest();
  let utf8 = true;
  for (let at = 0; at < file.size || at === 0; at += CHUNK) {
    const bytes = new Uint8Array(await readBytes(file.slice(at, at + CHUNK), file.name));
    stopIfCancelled(job);
    sum.add(bytes);
    if (utf8) {
      try {
        decoder.decode(bytes, { stream: true });
      } catch {
        utf8 = false;
      }
    }
    if (file.size === 0) break;
  }
  if (utf8) {
    try { decoder.decode(); } catch { utf8 = false; }
  }
  return { digest: sum.value(), utf8 };
}

// A byte-order mark says; otherwise UTF-8 where the whole file is, else
// the code page chosen: what a text file saved on Windows is.
async function encodingOf(file, utf8, chosen, job) {
  if (chosen !== 'auto') return chosen;
  const head = new Uint8Array(await readBytes(file.slice(0, 3), file.name));
  stopIfCancelled(job);
  if (head[0] === 0xEF && head[1] === 0xBB && head[2] === 0xBF) return 'utf-8';
  if (head[0] === 0xFF && head[1] === 0xFE) return 'utf-16le';
  if (head[0] === 0xFE && head[1] === 0xFF) return 'utf-16be';
  return utf8 ? 'utf-8' : 'code-page';
}

// Reads `file` as the job's choices say: the source a field takes, and
// what the page says. `again`: the source it was, read again; a file that
// is no longer what was opened is refused.
async function readInto(job, file, again) {
  const { codePage, fileEncoding } = job.choices;
  const page = Number(codePage);
  const { digest, utf8 } = await scan(file, job);
  if (again && digest !== again.digest) throw new ReadFailed(file.name);
  const encoding = await encodingOf(file, utf8, fileEncoding, job);
  const head = new Uint8Array(await readBytes(file.slice(0, FILE_START_SHOWN), file.name));
  stopIfCancelled(job);
  const shown = encoding === 'code-page'
    ? (await work(job, { mode: 'read', codePage: page, blob: new Blob([head]), encoding, name: file.name })).text
    : new TextDecoder(encoding).decode(head, { stream: true });
  stopIfCancelled(job);
  const source = {
    kind: 'opened', file, name: file.name, encoding, digest, size: file.size, read: { codePage, fileEncoding },
    head: encoding === 'code-page' ? head : null, shown, partial: file.size > FILE_START_SHOWN,
  };
  return { source, words: openedWords(file.name, file.size, encoding, page) };
}

// ---- Copying.

const COPY_LIMIT = 64 << 20;

// Puts `text` on the clipboard whole, where the clipboard API is refused:
// through the copy event, which takes any text as it is.
function copyThroughEvent(text) {
  let given = false;
  const give = (event) => {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
    given = true;
  };
  document.addEventListener('copy', give);
  try {
    return document.execCommand('copy') && given;
  } catch {
    return false;
  } finally {
    document.removeEventListener('copy', give);
  }
}

// Copies `text`; what the page then says. `characters`: its count, where
// known without counting.
async function copyText(text, characters) {
  const said = `已复制 ${count(characters === null ? characterCount(text) : characters)} 个字符。`;
  try {
    await navigator.clipboard.writeText(text);
    return said;
  } catch (error) {
    return copyThroughEvent(text)
      ? said
      : `复制失败：浏览器没有让这个页面使用剪贴板（${describeError(error)}）；剪贴板没有改变。可以“保存”为文件。`;
  }
}

// A copy of a text the page holds, said once done.
async function copyNow(text, characters) {
  let said;
  try {
    said = await copyText(await text, characters);
  } catch (error) {
    said = `复制失败：${describeError(error)}`;
  }
  dispatch({ type: 'said', text: said });
}

// Characters as a user counts them: a surrogate pair is one.
function characterCount(text) {
  let n = text.length;
  for (let i = 0; i + 1 < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xD800 && unit < 0xDC00) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xDC00 && next < 0xE000) {
        --n;
        ++i;
      }
    }
  }
  return n;
}

// ---- Saving: draw() hands each file made to the browser.

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
