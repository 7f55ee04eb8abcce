'use strict';
// run_wasm_timing.js PROGRAM.wasm: runs a WebAssembly command program of
// the web build that needs no more of WASI than a clock and its standard
// output, with those few calls written here: under Node's own WASI (Node
// 20 here) page_decode_steps brought the whole process down with SIGABRT
// once its memory had grown to some tens of mebibytes, and so did a plain
// C program that allocated 8 MiB and printed.
const fs = require('fs');

let memory;
const view = () => new DataView(memory.buffer);
class Exit {
  constructor(code) { this.code = code; }
}
const wasi = {
  clock_time_get(id, precision, at) {
    view().setBigUint64(at, process.hrtime.bigint(), true);
    return 0;
  },
  fd_write(fd, iovs, count, written) {
    let total = 0;
    for (let i = 0; i < count; ++i) {
      const base = view().getUint32(iovs + 8 * i, true);
      const length = view().getUint32(iovs + 8 * i + 4, true);
      fs.writeSync(fd, new Uint8Array(memory.buffer, base, length));
      total += length;
    }
    view().setUint32(written, total, true);
    return 0;
  },
  fd_fdstat_get(fd, at) {
    new Uint8Array(memory.buffer, at, 24).fill(0);
    view().setUint8(at, 2);  // a character device: line-buffered output
    return 0;
  },
  fd_close: () => 0,
  fd_seek: () => 70,  // ESPIPE
  proc_exit(code) { throw new Exit(code); },
};
const program = new WebAssembly.Module(fs.readFileSync(process.argv[2]));
const instance = new WebAssembly.Instance(program, { wasi_snapshot_preview1: wasi });
memory = instance.exports.memory;
try {
  instance.exports._start();
} catch (e) {
  if (!(e instanceof Exit)) throw e;
  process.exitCode = e.code;
}
