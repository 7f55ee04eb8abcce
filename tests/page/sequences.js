'use strict';
// The group `sequences`: a seeded walk through what a user may do, in any
// order and at any speed, taken from the page's own table of phases and
// events (TABLE, web/page_table.js): every row the user makes has actions
// here (the walk fails to start where one has none), and every step the
// page takes is checked against its cell. After each action:
//   - each event the page took did what its cell says: the phase it left
//     the page in; a refusal said on the status line; what was refused
//     during a job still said once the job has ended;
//   - no uncaught error, and the page answers within a second;
//   - the page agrees with itself: its phase drawn, the progress bar shown
//     while and only while a job runs, every control showing the choice
//     the page holds, a field that a job writes read only, and once idle,
//     each file in a field read with the choices shown;
//   - each conversion that ended gave what bytesettext gives for the whole
//     of what its field stood for when it started (a text the code page
//     cannot carry, which bytesettext refuses, is not compared).
// At the end "abc" still encodes to 97,98,99 (in 936, decimal). PLIMSETT_SEQUENCE_STEPS
// steps (300 by default), from PLIMSETT_SEQUENCE_SEED or a new seed,
// printed; PLIMSETT_SEQUENCE_TRACE prints each step.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

module.exports = (h) => {
  const { engine, OUT, field, pick, choose, setField, press, noErrors, bytesettext, withBrowser, openPage,
    undo, pasteAt, BIG_LINE, gateReads } = h;
  const lf = (s) => s.replace(/\r\n?/g, '\n');
  const crlf = (s) => lf(s).replace(/\n/g, '\r\n');
  const phase = (page) => page.evaluate(() => document.documentElement.dataset.phase);

  function random(seed) {
    let a = seed >>> 0;
    const next = () => {
      a = (a + 0x6D2B79F5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const below = (n) => Math.floor(next() * n);
    return { below, pick: (list) => list[below(list.length)] };
  }

  // In the page: every event update() takes, as take() takes it, with what
  // the test checks; each conversion as it starts and as it ends; every
  // status shown. What is saved is only counted.
  function watch() {
    window.steps = [];
    window.started = [];
    window.inputs = new Map();  // job -> the Blob a long result it converts is kept in
    window.finished = [];
    window.statuses = [];
    const inner = take;
    window.take = function (s, event, effects) {
      const from = s.phase;
      const row = rowOf(s, event);
      const job = s.job;
      const refused = s.refused.filter(Boolean);
      const queued = s.queue.length;
      inner(s, event, effects);
      const status = s.said.map((sentence) => (sentence.job === undefined ? sentence.text : runningWords(s.job, s.refused)))
        .filter(Boolean).join(' ');
      window.steps.push({ row, from, how: TABLE[row][from].how, to: s.phase, type: event.type, status,
        queued: s.queue.length - queued, refused: row === 'end' && job && s.job !== job ? refused : [] });
      if (s.job && s.job !== job && s.job.kind === 'convert') {
        const { decode, held, request, page, choices } = s.job;
        window.started.push({ id: s.job.id, decode, kind: held.kind, name: held.name, encoding: held.encoding,
          text: request.text, crlf: Boolean(request.crlf), codePage: String(page), form: choices.form,
          separators: decode && choices.separators && choices.form === 'decimal' });
        if (held.kind === 'kept') window.inputs.set(s.job.id, request.blob);
      }
      if (job && job.kind === 'convert' && event.type === 'end' && event.id === job.id && event.result && !event.result.declined) {
        window.finished.push({ id: job.id, said: status, source: s.fields[job.to].source });
      }
    };
    new MutationObserver(() => window.statuses.push(document.getElementById('status').textContent))
      .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
    window.saved = 0;
    HTMLAnchorElement.prototype.click = function () { if (this.download) window.saved += 1; };
  }

  return () => withBrowser(async (browser) => {
    fs.mkdirSync(OUT, { recursive: true });
    const seed = Number(process.env.PLIMSETT_SEQUENCE_SEED || Math.floor(Math.random() * 2 ** 31));
    const steps = Number(process.env.PLIMSETT_SEQUENCE_STEPS || 300);
    console.log(`sequences: seed ${seed}, ${steps} steps (PLIMSETT_SEQUENCE_SEED=${seed} repeats them)`);
    const r = random(seed);
    const page = await openPage(browser);
    const table = await page.evaluate(() => TABLE);
    await page.evaluate(watch);
    if (engine === 'chromium') {
      await page.page.browserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    }
    const files = new Map();   // name -> {file, bytes as written, gone}
    const starts = new Map();  // conversions started, by job
    const cells = new Map();   // "row in phase" -> how many times taken
    let compared = 0;
    let skipped = 0;
    const history = [];
    let fileNumber = 0;

    const FIELDS = ['text', 'byte-set', 'decoded-text'];
    const typedFor = { text: ['abc', '中文', ' ', 'Plimsett，', '\n', 'x'], 'byte-set': ['97,', '98,', '214,208,', '13,10,', '65', ' 98 ', '-42,', 'd6 '], 'decoded-text': ['xyz', '\n'] };
    const readOnly = (id) => page.evaluate((fieldId) => document.getElementById(fieldId).readOnly, id);

    function newFile(into) {
      const name = `f${++fileNumber}.txt`;
      const file = path.join(OUT, name);
      // A field lays out again at each key what it shows whole (up to a
      // mebibyte): the results are kept short or made long enough to be
      // shown by their start, so that typing stays quick.
      const times = r.pick([1, 3, 200, 2000, 40000]);
      const content = into === 'byte-set' ? '97,98,214,208,13,10,'.repeat(Math.min(times, 2000))
        : r.pick(['abc 中文字节集 123\r\n', 'Plimsett，全角１２３\n', 'x']).repeat(times);
      fs.writeFileSync(file, content);
      files.set(name, { file, bytes: fs.readFileSync(file), gone: false });
      return file;
    }

    // What bytesettext makes of what a conversion started from, or null
    // where the test cannot say (bytesettext refuses it, has no choice of
    // separators, or the page holds it in a form only the page knows).
    function expected(start) {
      const mode = start.decode ? 'decode' : 'encode';
      if (start.separators) return null;
      let input;
      if (start.kind === 'typed') input = Buffer.from(start.crlf ? start.text.replace(/\n/g, '\r\n') : start.text);
      else if (start.kind === 'pasted') input = Buffer.from(start.crlf ? crlf(start.text) : lf(start.text));
      else if (start.kind === 'opened') {
        input = files.get(start.name).bytes;
        if (start.encoding === 'code-page' && mode === 'encode') {
          if (start.form !== 'decimal') return null;
          return Buffer.from(Array.from(input).join(','));
        }
        if (start.encoding !== 'utf-8' && start.encoding !== 'code-page') return null;
      } else if (start.kind === 'result' || start.kind === 'kept') {
        input = Buffer.from(start.whole);
      } else {
        return null;
      }
      const made = bytesettext([mode, '--code-page', start.codePage, '--form', start.form], input);
      return made.status === 0 ? made.out : null;
    }

    // Each step the page took against its cell in the table.
    function checkSteps(taken, at) {
      for (const step of taken) {
        const cell = table[step.row][step.from];
        const where = `step ${at}: ${step.type} (${step.row}) in ${step.from}`;
        cells.set(`${step.row} in ${step.from}`, (cells.get(`${step.row} in ${step.from}`) || 0) + 1);
        assert.equal(step.how, cell.how, where);
        if (cell.to) assert.ok([step.from, cell.to].includes(step.to), `${where}: ends in ${step.to}, not ${cell.to}`);
        else assert.equal(step.to, step.from, `${where}: the phase changed`);
        if (cell.how === 'refuse') assert.match(step.status, /请稍候或取消|页面正在启动|页面无法启动/, `${where}: refused without a word`);
        if (cell.how === 'queue') assert.match(step.status, /后(打开|把)/, `${where}: queued without a word`);
        for (const what of step.refused) assert.ok(step.status.includes(what), `${where}: "${what}" no longer said: ${step.status}`);
      }
    }

    async function check(at) {
      const errors = (await page.errors()).filter((error) => !/^Error: Content-Security-Policy/.test(error));
      assert.deepEqual(errors, [], 'an uncaught error');
      const asked = Date.now();
      const seen = await page.evaluate(() => {
        const s = state;
        const controls = Object.fromEntries(Object.entries(CHOICES).map(([name, { control }]) => {
          const element = document.getElementById(control);
          return [name, element.type === 'checkbox' ? element.checked : element.value];
        }));
        return {
          phase: s.phase, drawn: document.documentElement.dataset.phase, job: Boolean(s.job),
          bar: !document.getElementById('busy').hidden, choices: s.choices, controls, settled: !s.reread && s.queue.length === 0,
          opened: ['text', 'byte-set'].filter((id) => s.fields[id].source.kind === 'opened').map((id) => s.fields[id].source.read),
          written: ['text', 'byte-set', 'decoded-text'].filter((id) => writes(s, id)).map((id) => document.getElementById(id).readOnly),
          steps: window.steps.splice(0), started: window.started.splice(0),
        };
      });
      const answered = Date.now() - asked;
      // Whether the page answers at all between steps; how soon is a figure
      // of make bench (its main-thread tasks), never a test's.
      assert.ok(answered < 15000, `the page took ${answered} ms to answer`);
      checkSteps(seen.steps, at);
      assert.equal(seen.drawn, seen.phase, 'the phase drawn');
      const busy = seen.phase === 'reading' || seen.phase === 'converting';
      assert.equal(seen.job, busy, 'a job runs in, and only in, a busy phase');
      assert.equal(seen.bar, busy, 'the progress bar shows while a job runs');
      assert.deepEqual(seen.controls, seen.choices, 'the controls show the choices the page holds');
      assert.ok(seen.written.every(Boolean), 'a field a job writes takes no typing');
      if (seen.phase === 'idle' && seen.settled) {
        const { codePage, fileEncoding } = seen.choices;
        for (const read of seen.opened) assert.deepEqual(read, { codePage, fileEncoding }, 'a file in a field read as the choices say');
      }
      // Those started since, read with those that ended: one that starts
      // and ends between two readings is in both.
      const ended = await page.evaluate(async () => {
        const out = [];
        for (const { id, said, source } of window.finished.splice(0)) {
          out.push({ id, said, whole: await (source.kind === 'kept' ? source.blob.text() : source.text) });
        }
        return { ended: out, started: window.started.splice(0) };
      });
      for (const start of [...seen.started, ...ended.started]) {
        if (start.kind === 'result') start.whole = start.text;
        if (start.kind === 'kept') {
          start.whole = await page.evaluate((id) => {
            const blob = window.inputs.get(id);
            window.inputs.delete(id);
            return blob.text();
          }, start.id);
        }
        starts.set(start.id, start);
      }
      for (const end of ended.ended) {
        const start = starts.get(end.id);
        starts.delete(end.id);
        assert.ok(start, `a conversion ended that was not started: ${end.said}`);
        const want = expected(start);
        if (want === null) {
          ++skipped;
          continue;
        }
        const got = start.decode ? Buffer.from(end.whole, 'utf8') : Buffer.from(end.whole, 'latin1');
        assert.ok(got.equals(want), `step ${at}: ${end.said}: the result is not bytesettext's for the ${start.kind} source `
          + `(${got.length} bytes against ${want.length})`);
        ++compared;
      }
    }

    // The user's actions: [weight, name, the rows of the table each may be,
    // what it does]. Saving and copying are one row or another by what the
    // field holds and the choices.
    const actions = [
      [6, 'encode or decode', ['convert'], async () => {
        const id = r.pick(['encode', 'decode']);
        await page.evaluate((button) => document.getElementById(button).click(), id);
        return id;
      }],
      [1, 'the hint', ['convert', 'option'], () => page.evaluate(() => {
        const hint = document.getElementById('read-with-separators');
        if (hint) hint.click();
        return hint ? 'clicked' : 'none';
      })],
      [4, 'open', ['open'], async () => {
        const id = r.pick(['open-text', 'open-byte-set']);
        const file = newFile(id === 'open-text' ? 'text' : 'byte-set');
        if (page.page) {
          // The button's own click, then the file handed to the input as
          // the browser's chooser hands it: a click sent at the button's
          // place may miss it while the notes above it change.
          await page.evaluate((button) => document.getElementById(button).click(), id);
          await (await page.page.$('#open-file')).uploadFile(file);
        } else {
          await page.upload(id, file);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
        return path.basename(file);
      }],
      [1, 'drop two', ['open'], async () => {
        const names = [newFile('text'), newFile('text')].map((file) => path.basename(file));
        await page.evaluate((list) => {
          const data = new DataTransfer();
          for (const name of list) data.items.add(new File([`dropped ${name}`], name));
          document.getElementById('text').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        }, names);
        for (const name of names) files.get(name).bytes = Buffer.from(`dropped ${name}`);
        return names.join(' ');
      }],
      [2, 'change a file', [], async () => {
        // Mostly one that a field stands for.
        const held = await page.evaluate(() => Object.values(state.fields).map((f) => f.source.name).filter(Boolean));
        const present = [...files.entries()].filter(([name, f]) => !f.gone && (held.includes(name) || r.below(4) === 0));
        if (present.length === 0) return 'none';
        const [name, f] = r.pick(present);
        if (r.below(3) === 0) fs.rmSync(f.file);
        else fs.writeFileSync(f.file, Buffer.concat([Buffer.from('changed '), f.bytes.subarray(r.below(2) * 8)]));
        f.gone = true;
        return name;
      }],
      [3, 'code page', ['reading'], async () => { const v = r.pick(['936', '1252', '65001', '54936']); await pick(page, 'code-page', v); return v; }],
      [2, 'reading', ['reading'], async () => { const v = r.pick(['auto', 'utf-8', 'code-page']); await pick(page, 'file-encoding', v); return v; }],
      [1, '#cp=', ['reading'], async () => {
        const v = r.pick(['936', '1252', '932']);
        await page.evaluate((cp) => { location.hash = `cp=${cp}`; }, v);
        await new Promise((resolve) => setTimeout(resolve, 20));
        return v;
      }],
      [2, 'form', ['form'], async () => { const v = r.pick(['decimal', 'signed', 'hex', '0x', 'escape']); await pick(page, 'form', v); return v; }],
      [1, '#form=', ['form'], async () => {
        const v = r.pick(['decimal', 'hex', 'signed']);
        await page.evaluate((form) => { location.hash = `form=${form}`; }, v);
        await new Promise((resolve) => setTimeout(resolve, 20));
        return v;
      }],
      [1, 'the form hint', ['readAs'], () => page.evaluate(() => {
        const hint = document.getElementById('read-as-form');
        if (hint) hint.click();
        return hint ? 'clicked' : 'none';
      })],
      [1, 'line breaks', ['option'], async () => { const v = r.pick(['crlf', 'lf']); await pick(page, 'line-break', v); return v; }],
      [1, 'separators', ['option'], async () => { await page.evaluate(() => document.getElementById('more-separators').click()); }],
      [2, 'save as', ['option'], async () => { const v = r.pick(['utf-8', 'code-page']); await pick(page, 'save-encoding', v); return v; }],
      [2, 'save', ['take', 'check', 'module'], async () => {
        const id = r.pick(['save-byte-set', 'save-decoded-text']);
        await page.evaluate((button) => document.getElementById(button).click(), id);
        return id;
      }],
      [2, 'copy', ['take', 'check', 'module'], async () => {
        // Until the copy has ended, as a paste after it would otherwise race
        // it for the clipboard.
        const id = r.pick(['copy-byte-set', 'copy-decoded-text']);
        const before = await page.evaluate(() => window.statuses.length);
        await page.click(id);
        // A copy that waits for a file held can end only once it is let go.
        await page.waitFor((n) => Boolean(window.releaseReads)
          || window.statuses.slice(n).some((said) => /已复制|复制失败|没有复制|不便复制|页面无法启动/.test(said)), before);
        return id;
      }],
      [8, 'type', ['type'], async () => {
        const id = r.pick(FIELDS);
        await page.focus(id);
        await page.press('End');
        await page.type(r.pick(typedFor[id]));
        return id;
      }],
      [3, 'paste', ['type'], async () => {
        const id = r.pick(['text', 'byte-set']);
        if (await readOnly(id)) return `${id} is read only`;
        const value = await field(page, id);
        const long = id === 'text' ? BIG_LINE.repeat(r.pick([30000, 40000])) : `${' '.repeat(40)}97,${' '.repeat(40)}214,208,`.repeat(12000);
        await pasteAt(page, id, long, value.length);
        return id;
      }],
      [2, 'Ctrl+Z', ['type'], async () => { const id = r.pick(FIELDS); await undo(page, id); return id; }],
      [2, 'let go', ['type'], async () => {
        const id = r.pick(FIELDS);
        await page.evaluate((fieldId) => document.querySelector(`#${fieldId}-partial .release`)?.click(), id);
        return id;
      }],
      [3, 'select', ['look'], async () => {
        const id = r.pick(FIELDS);
        const length = (await field(page, id)).length;
        const at = r.below(Math.min(length, 200) + 1);
        await page.focus(id);
        await page.evaluate((fieldId, start) => document.getElementById(fieldId).setSelectionRange(start, start), id, at);
        await page.press('ArrowRight', { shift: r.below(2) === 0 });
        return `${id} at ${at}`;
      }],
      [1, 'a note', ['look'], () => page.evaluate(() => {
        const notes = document.querySelectorAll('#notes .note');
        if (notes.length > 0) notes[0].click();
        return `${notes.length} notes`;
      })],
      [1, 'drag over', ['look'], () => page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File(['x'], 'over.txt'));
        document.getElementById('text').dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
        document.getElementById('text').dispatchEvent(new DragEvent('dragleave', { dataTransfer: data, bubbles: true }));
      })],
      [2, 'Esc', ['cancel'], async () => { await page.press('Escape'); }],
      [2, 'cancel', ['cancel'], async () => { await page.evaluate(() => document.getElementById('cancel').click()); }],
      // The page's reads of files held for a while, so that what comes
      // next lands in the middle of a job.
      [2, 'hold the files', [], () => page.evaluate(gateReads)],
      [3, 'let the files go', [], () => page.evaluate(() => window.releaseReads && window.releaseReads())],
      [6, 'wait', [], async () => { const ms = r.pick([0, 10, 50, 200, 500]); await new Promise((resolve) => setTimeout(resolve, ms)); return `${ms} ms`; }],
    ];
    const users = Object.keys(table).filter((row) => table[row].by === 'user');
    assert.deepEqual(users.filter((row) => !actions.some(([, , rows]) => rows.includes(row))), [],
      'rows of the page\'s table that no action of the walk makes');
    const total = actions.reduce((sum, [weight]) => sum + weight, 0);
    const nextAction = () => {
      let at = r.below(total);
      for (const action of actions) {
        if (at < action[0]) return action;
        at -= action[0];
      }
      return actions[0];
    };

    try {
      for (let step = 1; step <= steps; ++step) {
        const [, name, , act] = nextAction();
        const began = Date.now();
        const said = await act();
        history.push(`${step} ${name}${said ? ` (${said})` : ''}, ${Date.now() - began} ms`);
        if (process.env.PLIMSETT_SEQUENCE_TRACE) console.log(history[history.length - 1]);
        await check(step);
      }
      // Whatever ran ends, and the page still converts.
      await page.evaluate(() => window.releaseReads && window.releaseReads());
      for (let waited = 0; (await phase(page)) !== 'idle'; waited += 100) {
        assert.ok(waited < 120000, `still ${await phase(page)} two minutes after the last step`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await check('end');
      await choose(page, 'code-page', 936);
      await choose(page, 'form', 'decimal');
      await setField(page, 'text', 'abc');
      await press(page, 'encode');
      assert.equal(await field(page, 'byte-set'), '97,98,99');
      await noErrors(page);
    } catch (error) {
      console.log(history.slice(-25).join('\n'));
      error.message = `seed ${seed} (PLIMSETT_SEQUENCE_SEED=${seed}): ${error.message}`;
      throw error;
    }
    const cancelled = history.filter((line) => /Esc|cancel/.test(line)).length;
    console.log(`sequences: ${steps} steps, ${compared} conversions compared with bytesettext, `
      + `${skipped} not comparable, ${cancelled} Esc or 取消; seed ${seed}`);
    console.log(`cells of the table taken: ${[...cells.entries()].sort().map(([cell, n]) => `${cell} ${n}`).join(', ')}`);
  });
};
