'use strict';
// run_wasi.js PROGRAM.wasm ARG...: runs a WebAssembly command program of
// the web build with Node's WASI, its standard output and error passed on;
// exits with its status. (Node 18, Debian 12's, wants
// --experimental-wasi-unstable-preview1 for WASI.)
const fs = require('fs');
const { WASI } = require('wasi');

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, returnOnExit: true });
const compiled = new WebAssembly.Module(fs.readFileSync(program));
const instance = new WebAssembly.Instance(compiled, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
