'use strict';
// page_table.js PAGE_TABLE DOCUMENT [--write]: the table of phases and
// events that the page's update() follows (web/page_table.js), as the
// document (docs/page.md) shows it between its two marks. Fails where the
// two differ; --write puts the table into the document.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const [source, document, write] = process.argv.slice(2);
const scope = {};
vm.runInNewContext(`${fs.readFileSync(source, 'utf8')}\nthis.TABLE = TABLE; this.PHASES = PHASES;`, scope);
const { TABLE, PHASES } = scope;

const HOW = {
  now: 'at once', start: 'starts', queue: 'queued', keep: 'kept', refuse: 'refused', cancel: 'cancelled',
  end: 'ends', ignore: 'ignored',
};
const HEADS = { reading: 'reading files' };

function rendered() {
  const lines = [
    `| Event | ${PHASES.map((phase) => HEADS[phase] || phase).join(' | ')} |`,
    `|---|${PHASES.map(() => '---').join('|')}|`,
  ];
  for (const row of Object.values(TABLE)) {
    const cells = PHASES.map((phase) => {
      const { how, to, says } = row[phase];
      assert.ok(HOW[how], `a way of taking an event the document has no words for: ${how}`);
      return `${HOW[how]}${to ? ` → ${HEADS[to] || to}` : ''}${says ? `: ${says}` : ''}`;
    });
    lines.push(`| ${row.name}${row.by === 'page' ? ' (the page)' : ''} | ${cells.join(' | ')} |`);
  }
  return lines.join('\n');
}

const BEGIN = '<!-- The table of web/page_table.js; tests/page/page_table.js writes it. -->';
const END = '<!-- End of the table. -->';
const text = fs.readFileSync(document, 'utf8');
const begin = text.indexOf(BEGIN);
const end = text.indexOf(END);
assert.ok(begin >= 0 && end > begin, `${document} holds no table between its marks`);
const now = `${text.slice(0, begin + BEGIN.length)}\n${rendered()}\n${text.slice(end)}`;
if (write === '--write') {
  fs.writeFileSync(document, now);
} else {
  assert.equal(text, now, `${document} does not show the page's table as it is: run node ${process.argv[1]} ${source} ${document} --write`);
  console.log(`page table: the document shows all ${Object.keys(TABLE).length} events in ${PHASES.length} phases`);
}
