// The binding's view of a release catalogue: what the page offers, and a
// clear refusal for a list it cannot use.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { VirtualBench } from '../support/virtual-bench.mjs';

const { core } = await VirtualBench.create();

const release = (file, hardware, firmware) => ({
  file, size: 6885, sha256: 'ab'.repeat(32), kind: '0x13', hardware, firmware,
  date: '2026-12-18', notes: { en: `notes ${firmware}`, zh: `说明 ${firmware}` },
});
const CATALOGUE = JSON.stringify({
  format: 1,
  releases: [release('a.bin', '1.005', '2.010'), release('b.bin', '1.005', '2.020'),
             release('c.bin', '1.004', '2.010')],
});

test('the page is offered what the core chooses, or told why the list is refused', () => {
  const cases = [
    { versions: ['1.005', '2.010'], outcome: 'update', file: 'b.bin' },
    { versions: ['1.004', '2.010'], outcome: 'up-to-date', file: 'c.bin' },
    { versions: ['1.006', '2.010'], outcome: 'no-release' },
    { text: CATALOGUE.replace('"format":1', '"format":2'), error: /format/ },
    { text: '{"format": 1, "releases": [', error: /./ },
    { text: CATALOGUE.replace('a.bin', '../a.bin'), error: /./ },
    { versions: ['1.5', '2.010'], error: /1\.005 expected, not '1\.5'/ },
  ];
  for (const c of cases) {
    const [hardware, firmware] = c.versions ?? ['1.005', '2.010'];
    const choice = core.catalogueChoice(c.text ?? CATALOGUE, hardware, firmware);
    const name = JSON.stringify(c);
    if (c.error) {
      assert.match(choice.error ?? '', c.error, name);
      assert.equal(choice.outcome, undefined, name);
      continue;
    }
    assert.equal(choice.outcome, c.outcome, name);
    assert.deepEqual([choice.hardware, choice.firmware], [hardware, firmware]);
    assert.equal(choice.release?.file, c.file, name);
    if (c.file) assert.equal(choice.release.notes.zh, `说明 ${choice.release.firmware}`);
  }
});
