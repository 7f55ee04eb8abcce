'use strict';
// The page's worker: runs one conversion at a time through the module, a
// chunk at a time, so that a text or file of any size converts in bounded
// memory while the page goes on answering. The page ends a conversion by
// ending the worker.
//
// The worker reads no Blob: WebKit refuses a worker the bytes of any Blob
// when the page was opened from disk. The page reads a file a chunk at a
// time and hands each chunk over; the result comes back the same way.
//
// From the page: {module} once, then
//   {id, mode, codePage, text | size, crlf, pasted, encoding, separators, target}
//     (`mode`: 'encode', 'decode', 'read' (a file of the code page's bytes
//     to text) or 'write' (a text to the code page's bytes);
//     `text`: a field's text, its LF written as CR LF where `crlf` is set;
//     `pasted`: the text is as pasted, its CR LF and CR still to be made LF
//     as a field makes them;
//     `size`: the bytes of a file or an earlier result, which follow as
//     {id, chunk: ArrayBuffer}, the last one with `last` set, in
//     `encoding`: 'utf-8' (the default), 'utf-16le', 'utf-16be' or
//     'code-page';
//     `separators`: blanks, line breaks, ， and ; separate numbers too;
//     `target`: where to write the result, a file handle, or none)
// To the page:
//   {id, progress: fraction}, also once for each chunk taken
//   {id, output: Uint8Array} the result's bytes in order, where no target
//   {id, done: {text | start, saved, size, bytes, characters, noteCount,
//               pieceCount, notes}}
//   {id, failed: message}

const CHUNK = 1 << 20;          // bytes of UTF-8 a chunk
const FIELD_LIMIT = 1 << 20;    // longer results are offered as a file
const START_SHOWN = 16 << 10;   // bytes of such a result shown in the field
const NOTE_SIZE = 24;           // see Note in module.cpp
const MODES = { encode: 0, decode: 1, read: 2, write: 3 };  // Job::Mode
// Job::Flags
const SKIP_BYTE_ORDER_MARK = 1, CODE_PAGE_INPUT = 2, MORE_SEPARATORS = 4, PASTED_LINE_BREAKS = 8, CR_LF = 16;
const LONE_SURROGATES = 32;
let wasm = null;

// The module imports three WASI calls it never needs here.
const wasi = { fd_close: () => 52, fd_seek: () => 52, fd_write: () => 52 };

function start(module) {
  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi });
  instance.exports._initialize();
  wasm = instance.exports;
}

function codePages() {
  const list = new Uint32Array(wasm.memory.buffer, wasm.code_pages(), wasm.code_page_count());
  return Array.from(list);
}

// The output of a conversion, handed to the page as it comes; its start is
// kept, as the whole text while it is short.
class Output {
  constructor(id) {
    this.id = id;
    this.head = new Uint8Array(FIELD_LIMIT);
    this.size = 0;
  }
  async add(bytes) {
    if (this.size < FIELD_LIMIT) this.head.set(bytes.subarray(0, FIELD_LIMIT - this.size), this.size);
    this.size += bytes.length;
    postMessage({ id: this.id, output: bytes }, [bytes.buffer]);
  }
  async finish() {
    if (this.size <= FIELD_LIMIT) {
      return { text: new TextDecoder('utf-8').decode(this.head.subarray(0, this.size)), size: this.size };
    }
    return { start: startOf(this.head.subarray(0, START_SHOWN)), size: this.size };
  }
}

// The output written to a file as it comes, so that memory stays bounded
// whatever its size; its start is kept for the field.
class FileOutput {
  constructor(writable, name) {
    this.writable = writable;
    this.name = name;
    this.head = new Uint8Array(START_SHOWN);
    this.size = 0;
  }
  async add(bytes) {
    if (this.size < START_SHOWN) this.head.set(bytes.subarray(0, START_SHOWN - this.size), this.size);
    this.size += bytes.length;
    await this.writable.write(bytes);
  }
  async finish() {
    await this.writable.close();
    return { start: startOf(this.head.subarray(0, Math.min(this.size, START_SHOWN))), saved: this.name, size: this.size };
  }
}

// The text of the first bytes of a result; the decoder in stream mode holds
// back a character cut at the end.
function startOf(head) {
  return new TextDecoder('utf-8').decode(head, { stream: true });
}

function noteText(job, number) {
  const bytes = new Uint8Array(wasm.memory.buffer, wasm.job_note_text(job, number), wasm.job_note_text_length(job, number));
  return new TextDecoder('utf-8').decode(bytes);
}

function readNotes(job) {
  const kept = wasm.job_notes_kept(job);
  const view = new DataView(wasm.memory.buffer, wasm.job_notes(job), kept * NOTE_SIZE);
  const notes = [];
  for (let i = 0; i < kept; ++i) {
    const at = i * NOTE_SIZE;
    const note = {
      kind: view.getUint32(at, true),
      value: view.getUint32(at + 4, true),
      length: view.getUint32(at + 8, true),
      position: view.getFloat64(at + 16, true),
    };
    const number = view.getUint32(at + 12, true);
    if (number !== 0) note.text = noteText(job, number);
    notes.push(note);
  }
  return notes;
}

// Feeds `n` bytes already written at job_input and hands the output on.
async function feed(job, n, last, output) {
  const size = wasm.job_feed(job, n, last ? 1 : 0);
  const start = wasm.job_output(job);
  await output.add(new Uint8Array(wasm.memory.buffer, start, size).slice());
}

// A field's text: the module writes its line breaks as chosen (Job::Flags),
// a CR LF cut between two pieces included, so each piece is encoded as it
// is, straight into the module's memory. A lone surrogate, which a field
// can hold and UTF-8 cannot, goes as its three bytes, for the module to
// note (LONE_SURROGATES).
const LONE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const HAS_LONE = new RegExp(LONE.source);

function encodeWithLoneSurrogates(encoder, piece, into) {
  if (typeof piece.isWellFormed === 'function' ? piece.isWellFormed() : !HAS_LONE.test(piece)) {
    return encoder.encodeInto(piece, into).written;
  }
  let written = 0;
  let at = 0;
  for (const match of piece.matchAll(LONE)) {
    written += encoder.encodeInto(piece.slice(at, match.index), into.subarray(written)).written;
    const unit = piece.charCodeAt(match.index);
    into.set([0xED, 0x80 | ((unit >> 6) & 0x3F), 0x80 | (unit & 0x3F)], written);
    written += 3;
    at = match.index + 1;
  }
  return written + encoder.encodeInto(piece.slice(at), into.subarray(written)).written;
}

async function fromText(job, text, id, output) {
  const encoder = new TextEncoder();
  const units = Math.floor(CHUNK / 3);  // UTF-16 units: at most CHUNK bytes of UTF-8
  let at = 0;
  do {
    let end = Math.min(text.length, at + units);
    // A surrogate pair stays whole.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xD800 && last < 0xDC00) --end;
    const piece = text.slice(at, end);
    const room = wasm.job_input(job, piece.length * 3);
    const written = encodeWithLoneSurrogates(encoder, piece, new Uint8Array(wasm.memory.buffer, room, piece.length * 3));
    at = end;
    await feed(job, written, at >= text.length, output);
    postMessage({ id, progress: text.length === 0 ? 1 : at / text.length });
  } while (at < text.length);
}

// The chunks the page hands over, in order.
const chunks = [];
let chunkArrived = null;

function nextChunk() {
  if (chunks.length > 0) return Promise.resolve(chunks.shift());
  return new Promise((resolve) => { chunkArrived = resolve; });
}

function takeChunk(message) {
  if (chunkArrived) {
    const resolve = chunkArrived;
    chunkArrived = null;
    resolve(message);
  } else {
    chunks.push(message);
  }
}

// A file in UTF-16: each chunk turned into text here, and that fed as a
// field's text is.
async function fromUtf16Chunks(job, size, encoding, id, output) {
  const decoder = new TextDecoder(encoding);
  const encoder = new TextEncoder();
  let at = 0;
  for (;;) {
    const message = await nextChunk();
    if (message.id !== id) continue;
    at += message.chunk.byteLength;
    const piece = decoder.decode(new Uint8Array(message.chunk), { stream: !message.last });
    const room = wasm.job_input(job, piece.length * 3);
    const { written } = encoder.encodeInto(piece, new Uint8Array(wasm.memory.buffer, room, piece.length * 3));
    await feed(job, written, message.last, output);
    postMessage({ id, progress: size === 0 ? 1 : at / size });
    if (message.last) return;
  }
}

async function fromChunks(job, size, id, output) {
  let at = 0;
  for (;;) {
    const message = await nextChunk();
    if (message.id !== id) continue;
    const bytes = new Uint8Array(message.chunk);
    // Asked first: making room may grow the memory, which replaces its buffer.
    const room = wasm.job_input(job, bytes.length);
    new Uint8Array(wasm.memory.buffer, room, bytes.length).set(bytes);
    at += bytes.length;
    await feed(job, bytes.length, message.last, output);
    postMessage({ id, progress: size === 0 ? 1 : at / size });
    if (message.last) return;
  }
}

async function convert(request) {
  const fromFile = 'size' in request;
  const encoding = fromFile ? request.encoding || 'utf-8' : 'utf-8';
  const flags = (fromFile && encoding === 'utf-8' ? SKIP_BYTE_ORDER_MARK : 0)
    | (encoding === 'code-page' ? CODE_PAGE_INPUT : 0) | (request.separators ? MORE_SEPARATORS : 0)
    | (!fromFile && request.pasted ? PASTED_LINE_BREAKS : 0) | (!fromFile && request.crlf ? CR_LF : 0)
    | (!fromFile || encoding.startsWith('utf-16') ? LONE_SURROGATES : 0);
  const job = wasm.job_start(MODES[request.mode], request.codePage, flags);
  if (job === 0) throw new Error(`代码页 ${request.codePage} 不受支持`);
  try {
    const output = request.target
      ? new FileOutput(await request.target.createWritable(), request.target.name)
      : new Output(request.id);
    if (fromFile && encoding.startsWith('utf-16')) await fromUtf16Chunks(job, request.size, encoding, request.id, output);
    else if (fromFile) await fromChunks(job, request.size, request.id, output);
    else await fromText(job, request.text, request.id, output);
    const result = await output.finish();
    result.bytes = wasm.job_bytes(job);
    result.characters = wasm.job_characters(job);
    result.noteCount = wasm.job_note_count(job);
    result.pieceCount = wasm.job_piece_count(job);
    result.notes = readNotes(job);
    postMessage({ id: request.id, done: result });
  } finally {
    wasm.job_end(job);
  }
}

onmessage = async (event) => {
  const request = event.data;
  if (request.chunk) {
    takeChunk(request);
    return;
  }
  if (request.module) {
    start(request.module);
    postMessage({ ready: codePages() });
    return;
  }
  try {
    await convert(request);
  } catch (error) {
    postMessage({ id: request.id, failed: String(error && error.message || error) });
  }
};
