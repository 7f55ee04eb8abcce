'use strict';
// worker_jobs.js PLIMSETT.HTML MODULE.wasm: the page's worker, as built into
// the page (its module layout put in), run under Node with the module: it
// takes one job at a time in the order asked, keeps each job's chunks by its
// id even when they come before the job starts or between another job's,
// and answers every job, done or failed, a job whose chunks will not come
// (abandoned) included.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const page = fs.readFileSync(process.argv[2], 'utf8');
const source = /<script type="text\/plain" id="worker-source">([\s\S]*?)<\/script>/.exec(page)[1];
const compiled = new WebAssembly.Module(fs.readFileSync(process.argv[3]));

// The worker's global scope: what it posts is collected.
const posted = [];
const scope = { postMessage: (message) => posted.push(message), TextDecoder, TextEncoder, WebAssembly, Promise, Error, Object, Math, Uint8Array, Uint32Array, DataView, Map, Array, String };
vm.createContext(scope);
vm.runInContext(source, scope);
const send = (message) => scope.onmessage({ data: message });
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

const answers = (id) => posted.filter((message) => message.id === id && (message.done || message.failed));
const output = (id) => Buffer.concat(posted.filter((message) => message.id === id && message.output).map((message) => Buffer.from(message.output))).toString('latin1');
const chunk = (id, text, last) => ({ id, chunk: new TextEncoder().encode(text).buffer, last });

async function main() {
  send({ module: compiled });
  await settle();
  assert.ok(posted.some((message) => message.ready && message.ready.some((page) => page.number === 936)), 'ready, with its code pages');

  // Two files' jobs asked at once; the second's chunk comes first, the
  // first's in two. Each gets its own bytes, and the second waits for the
  // first.
  send({ id: 1, mode: 'encode', codePage: 936, size: 6, encoding: 'utf-8' });
  send({ id: 2, mode: 'encode', codePage: 936, size: 2, encoding: 'utf-8' });
  send(chunk(2, 'xy', true));
  send({ id: 3, mode: 'encode', codePage: 936, text: 'a\nb', crlf: true });
  await settle();
  assert.equal(answers(1).length, 0, 'job 1 waits for its chunks');
  assert.equal(answers(2).length, 0, 'job 2 waits for job 1');
  send(chunk(1, 'abc', false));
  send(chunk(1, '中', true));
  await settle();
  assert.equal(output(1), '97,98,99,214,208');
  assert.equal(output(2), '120,121');
  assert.equal(output(3), '97,13,10,98');
  const order = posted.filter((message) => message.done).map((message) => message.id);
  assert.deepEqual(order, [1, 2, 3], 'answered in the order asked');

  // A job whose chunks will not come is answered as failed; the next runs.
  send({ id: 4, mode: 'decode', codePage: 936, size: 100, encoding: 'utf-8' });
  send(chunk(4, '97,', false));
  send({ id: 4, abandon: true });
  send({ id: 5, mode: 'decode', codePage: 936, text: '214,208' });
  await settle();
  assert.equal(answers(4).length, 1);
  assert.equal(answers(4)[0].failed.name, 'AbandonedError');
  assert.equal(answers(5)[0].done.text, '中');

  // A code page the module lacks: failed, in the page's words.
  send({ id: 6, mode: 'encode', codePage: 12345, text: 'a' });
  await settle();
  assert.deepEqual({ ...answers(6)[0].failed }, { name: 'PlimsettError', message: '代码页 12345 不受支持' });

  // Every job asked was answered once.
  for (let id = 1; id <= 6; ++id) assert.equal(answers(id).length, 1, `job ${id}`);
  console.log('worker jobs: passed');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
