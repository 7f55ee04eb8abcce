'use strict';
// node bench/page-module-speed.js MODULE.wasm [MODULE.wasm...]
//
// The web page's module alone, under Node, as the page's worker drives it:
// the text of bench/page-speed.js (32 MiB of UTF-8, 60% ASCII and 40%
// Chinese by bytes) encoded in code page 936, and its byte-set text
// decoded, each fed through job_input and job_feed in the page's chunks of
// a file (1 MiB, then doubling up to 8 MiB), best
// of five runs. Several builds of the module are timed side by side.
const fs = require('node:fs');

const MiB = 1 << 20;
const FIRST_CHUNK = MiB;
const CHUNK = 8 * MiB;
const RUNS = Number(process.env.RUNS || 5);

function text(bytes) {
  const unit = Buffer.from('Plimsett converts 1234567890 文本型字节集转换测试\r\n');
  return Buffer.concat(Array(Math.ceil(bytes / unit.length)).fill(unit));
}

function load(file) {
  const wasi = { fd_close: () => 52, fd_seek: () => 52, fd_write: () => 52 };
  const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(file)),
                                            { wasi_snapshot_preview1: wasi });
  instance.exports._initialize();
  return instance.exports;
}

// Runs one conversion of `input`; returns its output's length, and the
// output itself where `keep` asks for it.
function convert(wasm, decode, input, keep) {
  const job = wasm.job_start(decode ? 1 : 0, 936, 1);
  const pieces = [];
  let length = 0;
  for (let at = 0, chunk = FIRST_CHUNK; at < input.length || at === 0; at += chunk, chunk = Math.min(2 * chunk, CHUNK)) {
    const piece = input.subarray(at, at + chunk);
    const room = wasm.job_input(job, piece.length);
    new Uint8Array(wasm.memory.buffer, room, piece.length).set(piece);
    const size = wasm.job_feed(job, piece.length, at + chunk >= input.length ? 1 : 0);
    if (keep) pieces.push(Buffer.from(new Uint8Array(wasm.memory.buffer, wasm.job_output(job), size)));
    length += size;
  }
  wasm.job_end(job);
  return keep ? Buffer.concat(pieces) : length;
}

function best(run) {
  let fastest = Infinity;
  for (let i = 0; i < RUNS; ++i) {
    const start = process.hrtime.bigint();
    run();
    fastest = Math.min(fastest, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return fastest;
}

const input = text(32 * MiB);
let byteSet = null;
for (const file of process.argv.slice(2)) {
  const wasm = load(file);
  const encoded = convert(wasm, false, input, true);
  if (byteSet === null) byteSet = encoded;
  else if (!encoded.equals(byteSet)) throw new Error(`${file}: the byte-set text differs`);
  if (!convert(wasm, true, byteSet, true).equals(input)) throw new Error(`${file}: the decoded text differs`);
  const encode = best(() => convert(wasm, false, input, false));
  const decode = best(() => convert(wasm, true, byteSet, false));
  console.log(`${file}: encode ${(encode * 1000).toFixed(0)} ms, decode ${(decode * 1000).toFixed(0)} ms ` +
              `(of ${(byteSet.length / MiB).toFixed(0)} MiB)`);
}
