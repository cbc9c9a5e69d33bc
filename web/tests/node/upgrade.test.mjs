// The upgrade and the calibration commands through the module's host calls,
// on a virtual clock against the simulated gimbal.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { LANG_CHINESE, LANG_ENGLISH } from '../../site/core-api.js';
import { makeSample, VirtualBench } from '../support/virtual-bench.mjs';

async function benchWith(pauseMs, language = LANG_ENGLISH) {
  const bench = await VirtualBench.create();
  bench.core.start(language, pauseMs);
  bench.attachDevice();
  assert.ok(bench.core.openPort());
  return bench;
}

test('downloads reach every board intact, at the pause and without it', async () => {
  for (const [kind, pause] of [[3, 150], [0x13, 150], [0x12, 0], [2, 0]]) {
    const bench = await benchWith(pause);
    const sample = makeSample(bench.m, kind);
    assert.equal(bench.core.load(sample.name, sample.file).legal, true);
    assert.ok(bench.core.download());
    assert.ok(bench.runUntil(() => bench.ended(), 120_000), `kind ${kind} ended`);
    assert.equal(bench.ended().outcome, 'complete', `kind ${kind}`);
    for (const board of kind === 2 ? [1, 2] : [1, 2, 3])
      assert.deepEqual(bench.stored(board), sample.expected[board], `kind ${kind} ID${board}`);
    const progress = bench.events.filter((e) => e.type === 'progress');
    const last = progress[progress.length - 1];
    assert.ok(last.position >= last.upper, `kind ${kind} ends at the full bar`);
    assert.ok(bench.logText().includes(bench.core.text(113, LANG_ENGLISH)));
  }
});

test('the pause after a served packet sets the pace of the wire', async () => {
  const took = {};
  for (const pause of [150, 0]) {
    const bench = await benchWith(pause);
    const sample = makeSample(bench.m, 0x13);
    bench.core.load(sample.name, sample.file);
    bench.core.download();
    bench.runUntil(() => bench.ended(), 120_000);
    took[pause] = bench.now;
  }
  // 8 packets; the device's own 60 ms gap between frames hides part of each pause.
  assert.ok(took[150] - took[0] >= 8 * 100_000, JSON.stringify(took));
});

test('a second Download while one runs is refused and sends nothing', async () => {
  const bench = await benchWith(150);
  const sample = makeSample(bench.m, 3);
  bench.core.load(sample.name, sample.file);
  assert.ok(bench.core.download());
  bench.runUntil(() => bench.events.some((e) => e.type === 'progress'), 10_000);
  const writes = bench.writes;
  assert.equal(bench.core.download(), false);
  assert.equal(bench.core.start(LANG_ENGLISH, 0), false, 'no new session under a run');
  assert.equal(bench.writes, writes);
  bench.runUntil(() => bench.ended(), 120_000);
  assert.equal(bench.ended().outcome, 'complete');
});

test('a hang-up mid-transfer ends the upgrade at once as device lost', async () => {
  const bench = await benchWith(150);
  const sample = makeSample(bench.m, 0x13);
  bench.core.load(sample.name, sample.file);
  bench.core.download();
  bench.runUntil(() => bench.events.filter((e) => e.type === 'progress').length >= 2, 10_000);
  bench.unplugged = true;
  const at = bench.now;
  bench.core.hangUp('the serial port was lost');
  assert.equal(bench.ended()?.outcome, 'device-lost');
  assert.equal(bench.now, at);
  assert.ok(bench.events.some((e) => e.type === 'device-lost'));
  assert.equal(bench.core.running(), false);
});

test('an ended event names an outcome the binding has a headline for in both languages', async () => {
  const bench = await benchWith(0);
  const cases = [
    ['complete', 'Upgrade complete', '升级完成'],
    ['device-lost', 'The gimbal went away during the upgrade', '升级过程中云台已断开'],
    ['no-progress', 'The upgrade stopped: the gimbal went no further for 60 s', '升级停止：云台 60 秒无进展'],
    ['no-such-outcome', '', ''],
  ];
  for (const [name, english, chinese] of cases) {
    assert.equal(bench.core.outcomeText(name, LANG_ENGLISH), english, name);
    assert.equal(bench.core.outcomeText(name, LANG_CHINESE), chinese, name);
  }
});

test('an illegal file is refused before a byte is sent', async () => {
  const bench = await benchWith(150);
  bench.core.load('junk.bin', new Uint8Array(64));
  bench.core.download();
  bench.runUntil(() => bench.ended(), 1_000);
  // The refused load emptied the path, so Download asks for a file first.
  assert.equal(bench.ended().outcome, 'no-file');
  assert.ok(bench.events.some((e) => e.type === 'message' &&
                                     e.text === bench.core.text(108, LANG_ENGLISH)));
  assert.equal(bench.writes, 0);
});

test('Read Acc gives green and red readings, and its status in the chosen language', async () => {
  const cases = [
    { acc: [4, -12, 1000], ok: [true, true, true], language: LANG_ENGLISH },
    { acc: [4, -12, 1010], ok: [true, true, false], language: LANG_CHINESE },
    { acc: [300, 0, 1000], ok: [false, true, true], language: LANG_ENGLISH },
  ];
  for (const c of cases) {
    const bench = await benchWith(150, c.language);
    bench.m._device_set_acc(...c.acc);
    assert.ok(bench.core.calibrate('read-acc'));
    const reply = () => bench.events.find((e) => e.type === 'calibration');
    assert.ok(bench.runUntil(reply, 3_000));
    assert.deepEqual(reply().readings.map((r) => [r.name, r.value, r.ok]),
                     ['acc-x', 'acc-y', 'acc-z'].map((n, i) => [n, c.acc[i], c.ok[i]]));
    assert.equal(reply().status, bench.core.text(141, c.language));
  }
});

test('the joystick steps run in the help text order and each reading is judged', async () => {
  const bench = await benchWith(150);
  const steps = bench.core.joystickSteps();
  assert.deepEqual(steps.map((s) => s.command),
                   [null, 'joystick-middle', 'joystick-up', 'joystick-down', 'joystick-left',
                    'joystick-right', 'joystick-save']);
  // Each its numbered step of the help text, in both languages.
  for (const language of [LANG_ENGLISH, LANG_CHINESE])
    steps.forEach((s, i) =>
      assert.match(bench.core.text(s.string, language), RegExp(`^${i + 1}\\D`)));
  for (const step of steps.filter((s) => s.command)) {
    const before = bench.events.length;
    assert.ok(bench.core.calibrate(step.command));
    const reply = () => bench.events.slice(before).find((e) => e.type === 'calibration');
    assert.ok(bench.runUntil(reply, 3_000), step.command);
    assert.ok(reply().readings.every((r) => r.ok), step.command);
  }
});

test('the log reads as the firmware page, and a command on a closed port asks for the port', async () => {
  for (const language of [LANG_ENGLISH, LANG_CHINESE]) {
    const bench = await VirtualBench.create();
    bench.core.start(language, 150);
    bench.attachDevice();
    const logs = () => bench.events.filter((e) => e.type === 'log').map((e) => e.text);
    assert.deepEqual(logs(), [102, 103, 104].map((id) => bench.core.text(id, language)));

    const loaded = bench.core.load('sample.bin', makeSample(bench.m, 3).file);
    const versions = bench.core.text(143, language)
      .replace('%.3f', loaded.hardware).replace('%.3f', loaded.firmware);
    assert.equal(logs().at(-1), versions);

    assert.ok(bench.core.calibrate('read-acc'));
    assert.ok(bench.events.some((e) => e.type === 'message' && e.text === '请先打开串口!'));
    assert.ok(bench.events.some((e) => e.type === 'calibration-failed' &&
                                       e.outcome === 'port-closed' && e.group === 'attitude'));
  }
});
