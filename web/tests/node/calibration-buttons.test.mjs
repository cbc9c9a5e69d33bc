// The calibration buttons the page makes from the binding's list: the core's
// command table, each row once, in the order and with the texts the page shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { LANG_CHINESE, LANG_ENGLISH } from '../../site/core-api.js';
import { VirtualBench } from '../support/virtual-bench.mjs';

async function openBench() {
  const bench = await VirtualBench.create();
  bench.core.start(LANG_ENGLISH, 150);
  bench.attachDevice();
  assert.ok(bench.core.openPort());
  return bench;
}

const byName = (a, b) => a.command.localeCompare(b.command);

test('the list is the command table, a group at a time, the joystick in the guided order', async () => {
  const bench = await openBench();
  const shown = bench.core.calibrationCommands();
  const rows = JSON.parse(bench.m.UTF8ToString(bench.m._test_calibration_rows()));
  assert.deepEqual([...shown].sort(byName), [...rows].sort(byName));
  assert.equal(new Set(shown.map((c) => c.command)).size, shown.length);
  const groups = shown.map((c) => c.group);
  assert.deepEqual(groups, [...groups].sort(), 'attitude, then joystick, each together');
  const guided = bench.core.joystickSteps().filter((s) => s.command).map((s) => s.command);
  assert.deepEqual(shown.filter((c) => c.group === 'joystick').map((c) => c.command), guided);
});

// The ids the page's buttons carry as data-string, and their words.
const kButtons = [
  ['init-gyro', 130, 'attitude', 'Init Gyro', '初始化陀螺仪'],
  ['calibrate-acc', 131, 'attitude', 'Calibr Acc', '校准加速度'],
  ['read-acc', 132, 'attitude', 'Read Acc', '读加速度'],
  ['reset-params', 133, 'attitude', 'Reset Para', '复位参数'],
  ['save-all', 134, 'attitude', 'Save All', '保存所有'],
  ['read-version', 135, 'attitude', 'Read Ver.', '读版本号'],
  ['joystick-middle', 154, 'joystick', 'Middle', '中'],
  ['joystick-up', 150, 'joystick', 'Up', '上'],
  ['joystick-down', 151, 'joystick', 'Down', '下'],
  ['joystick-left', 152, 'joystick', 'Left', '左'],
  ['joystick-right', 153, 'joystick', 'Right', '右'],
  ['joystick-save', 155, 'joystick', 'Save', '保存'],
];

test('each button has its label in both languages, and its reply names its group', async () => {
  const bench = await openBench();
  const shown = new Map(bench.core.calibrationCommands().map((c) => [c.command, c]));
  assert.equal(shown.size, kButtons.length);
  for (const [command, string, group, english, chinese] of kButtons) {
    const button = shown.get(command);
    assert.deepEqual(button, { command, string, group });
    assert.equal(bench.core.text(string, LANG_ENGLISH), english, command);
    assert.equal(bench.core.text(string, LANG_CHINESE), chinese, command);
    const before = bench.events.length;
    assert.ok(bench.core.calibrate(command), command);
    const reply = () => bench.events.slice(before).find((e) => e.type === 'calibration');
    assert.ok(bench.runUntil(reply, 3_000), command);
    assert.equal(reply().command, command);
    assert.equal(reply().group, group, command);
  }
});
