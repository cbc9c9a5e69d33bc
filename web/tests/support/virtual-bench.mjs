// The core's module on a virtual clock with the simulated gimbal of the Node
// module: timers and device wake-ups stepped in time order, no sleeping.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { CoreApi } from '../../site/core-api.js';

const require = createRequire(import.meta.url);

export async function loadNodeModule(host = {}) {
  const path = process.env.GIMBAL_WEB_NODE_MODULE;
  if (!path) throw new Error('GIMBAL_WEB_NODE_MODULE names no module');
  const create = require(resolve(path));
  return create({ host, print: () => {}, printErr: (line) => process.stderr.write(line + '\n') });
}

// A sample firmware file and each board's expected image.
export function makeSample(m, kind, sizes = {}) {
  // Versions in thousandths (1005 is 1.005); the sample tool's own by default.
  m._sample_set_versions(sizes.hardware ?? 1005, sizes.firmware ?? 2010);
  const n = m._sample_make(kind, sizes.image ?? 0, sizes.id1 ?? 0, sizes.id2 ?? 0,
                           sizes.id3 ?? 0, sizes.seed ?? 1);
  const file = m.HEAPU8.slice(m._sample_bytes(), m._sample_bytes() + n);
  const expected = {};
  for (const board of [1, 2, 3]) {
    const size = m._sample_expected(board);
    expected[board] = m.HEAPU8.slice(m._sample_expected_bytes(), m._sample_expected_bytes() + size);
  }
  return { file, expected, name: kind === 2 || kind === 3 ? 'sample.tuvo' : 'sample.bin' };
}

export class VirtualBench {
  static async create() {
    const bench = new VirtualBench();
    bench.m = await loadNodeModule(bench.host);
    bench.core = new CoreApi(bench.m);
    return bench;
  }

  constructor() {
    this.now = 0;  // microseconds
    this.timers = new Map();  // id -> {period, due}
    this.events = [];
    this.writes = 0;
    this.portIsOpen = true;
    this.unplugged = false;
    this.host = {
      write: (bytes) => {
        ++this.writes;
        if (this.unplugged) return;
        const at = this.m._device_input_buffer();
        this.m.HEAPU8.set(bytes, at);
        this.m._device_receive(bytes.length, this.now);
      },
      setTimer: (id, ms) => this.timers.set(id, { period: ms * 1000, due: this.now + ms * 1000 }),
      killTimer: (id) => this.timers.delete(id),
      event: (e) => this.events.push(e),
      portOpen: () => this.portIsOpen,
    };
  }

  attachDevice() {
    this.m._device_new();
  }

  // What the device sent reaches the port, as the serial reader delivers it.
  deliver() {
    if (this.unplugged) return;
    const n = this.m._device_take();
    if (n > 0) {
      const at = this.m._device_taken_bytes();
      this.core.feed(this.m.HEAPU8.slice(at, at + n));
    }
  }

  // Steps until done() holds or limitMs of virtual time passed.
  runUntil(done, limitMs) {
    const end = this.now + limitMs * 1000;
    for (;;) {
      this.deliver();
      if (done()) return true;
      let id = 0;
      let due = Infinity;
      for (const [timer, t] of this.timers) {
        if (t.due < due) [id, due] = [timer, t.due];
      }
      const wake = this.m._device_next_wakeup();
      const next = Math.min(due, wake);
      if (next > end) {
        this.now = end;
        return done();
      }
      this.now = Math.max(this.now, next);
      if (wake <= due) {
        this.m._device_advance(this.now);
      } else {
        this.timers.get(id).due += this.timers.get(id).period;
        this.core.timer(id);
      }
    }
  }

  stored(board) {
    const n = this.m._device_stored(board);
    const at = this.m._device_stored_bytes(board);
    return this.m.HEAPU8.slice(at, at + n);
  }

  ended() {
    return this.events.find((e) => e.type === 'ended');
  }
  logText() {
    return this.events.filter((e) => e.type === 'log').map((e) => e.text).join('');
  }
}
