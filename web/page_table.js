// What the page does with each event in each of its phases: the table that
// update() (page_state.js) follows, docs/page.md shows and the random
// sequences of the tests take their actions and checks from.
//
// A row is one kind of event; `by` says who makes it: the user, or the page
// (its worker and its jobs). A cell says how the event is taken (`how`),
// the phase it leaves the page in (`to`, where it changes), and in a few
// words what happens (`says`, for the documents):
//   now     done at once
//   start   a job starts, and the page is in `to` until it ends
//   queue   kept, and done in order once the page is idle
//   keep    taken at once; what it changes for the job that runs is done
//           again when that job ends
//   refuse  not done, and the page says so; what it says stays until the
//           user's next action, the end of the job included
//   cancel  what runs ends, and what was queued with it
//   end     what the job made is taken; then what was kept and queued
//   ignore  nothing: no such event means anything in this phase
const PHASES = ['starting', 'idle', 'reading', 'converting', 'broken'];

const cell = (how, to, says) => ({ how, to, says });

const TABLE = {
  convert: {
    by: 'user',
    name: 'Encode, Decode, the hint\'s button',
    starting: cell('queue', null, 'converts once the page is ready'),
    idle: cell('start', 'converting'),
    reading: cell('queue', null, 'converts when the files are read'),
    converting: cell('refuse', null, 'one conversion at a time'),
    broken: cell('refuse', null, 'says again why the page cannot start'),
  },
  open: {
    by: 'user',
    name: 'open or drop a file',
    starting: cell('queue', null, 'opens it once the page is ready'),
    idle: cell('start', 'reading', 'the first file; the others are named, not opened'),
    reading: cell('refuse', null, 'names the file not opened'),
    converting: cell('refuse', null, 'names the file not opened'),
    broken: cell('refuse', null, 'says again why the page cannot start'),
  },
  reading: {
    by: 'user',
    name: 'code page, 打开的文件按, `#cp=`',
    starting: cell('now'),
    idle: cell('start', 'reading', 'where a field holds a file, it is read again; else done at once'),
    reading: cell('keep', null, 'the files are read again when it ends'),
    converting: cell('keep', null, 'the files are read again when it ends'),
    broken: cell('now'),
  },
  form: {
    by: 'user',
    name: 'form, `#form=`',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now', null, 'the conversions queued take it'),
    converting: cell('keep', null, 'the conversion runs again in it when it ends'),
    broken: cell('now'),
  },
  readAs: {
    by: 'user',
    name: 'the hint\'s button that reads the byte-set field in another form',
    starting: cell('refuse'),
    idle: cell('start', 'converting', 'the form chosen, and the field decoded in it'),
    reading: cell('queue', null, 'chooses and decodes when the files are read'),
    converting: cell('refuse', null, 'one conversion at a time'),
    broken: cell('refuse', null, 'says again why the page cannot start'),
  },
  option: {
    by: 'user',
    name: 'separators, line breaks, 文本保存为',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now', null, 'the conversions queued take it'),
    converting: cell('keep', null, 'a conversion that used the choice runs again when it ends'),
    broken: cell('now'),
  },
  take: {
    by: 'user',
    name: 'save or copy a text the page holds',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now', null, 'the field a job writes: refused'),
    converting: cell('now', null, 'the field a job writes: refused'),
    broken: cell('now'),
  },
  check: {
    by: 'user',
    name: 'save or copy a file opened into a field (checked against what was opened)',
    starting: cell('refuse'),
    idle: cell('start', 'reading'),
    reading: cell('refuse'),
    converting: cell('refuse'),
    broken: cell('refuse'),
  },
  module: {
    by: 'user',
    name: 'save a text in the code page, copy a file read in it',
    starting: cell('refuse'),
    idle: cell('start', 'converting'),
    reading: cell('refuse'),
    converting: cell('refuse'),
    broken: cell('refuse', null, 'says again why the page cannot start'),
  },
  type: {
    by: 'user',
    name: 'type, paste, 清空后输入, Ctrl+Z',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now', null, 'the field a job writes takes nothing, and says why'),
    converting: cell('now', null, 'the field a job writes takes nothing, and says why'),
    broken: cell('now'),
  },
  look: {
    by: 'user',
    name: 'select in a field, click a note, drag a file over a field, scroll a field',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now'),
    converting: cell('now'),
    broken: cell('now'),
  },
  cancel: {
    by: 'user',
    name: 'Esc, 取消',
    starting: cell('cancel', null, 'what was queued'),
    idle: cell('ignore'),
    reading: cell('cancel', 'idle', 'a choice that started a re-reading is put back'),
    converting: cell('cancel', 'idle', 'the focus goes back to the button'),
    broken: cell('ignore'),
  },
  ready: {
    by: 'page',
    name: 'the worker started',
    starting: cell('end', 'idle', 'then what was queued'),
    idle: cell('ignore'),
    reading: cell('ignore'),
    converting: cell('ignore'),
    broken: cell('ignore'),
  },
  unable: {
    by: 'page',
    name: 'the page cannot start',
    starting: cell('now', 'broken', 'says why, and what to do'),
    idle: cell('now', 'broken', 'says why, and what to do'),
    reading: cell('now', 'broken', 'says why, and what to do'),
    converting: cell('now', 'broken', 'says why, and what to do'),
    broken: cell('ignore'),
  },
  progress: {
    by: 'page',
    name: 'a job moved on',
    starting: cell('ignore'),
    idle: cell('ignore'),
    reading: cell('now'),
    converting: cell('now'),
    broken: cell('ignore'),
  },
  end: {
    by: 'page',
    name: 'a job ended: done, failed or refused',
    starting: cell('ignore'),
    idle: cell('ignore', null, 'one cancelled before'),
    reading: cell('end', 'idle'),
    converting: cell('end', 'idle'),
    broken: cell('ignore'),
  },
  said: {
    by: 'page',
    name: 'what an action done at once found (a copy)',
    starting: cell('now'),
    idle: cell('now'),
    reading: cell('now'),
    converting: cell('now'),
    broken: cell('now'),
  },
};
