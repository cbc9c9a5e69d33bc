// The loader inside the WebAssembly module: what the page shows of a file.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { LANG_CHINESE, LANG_ENGLISH } from '../../site/core-api.js';
import { makeSample, VirtualBench } from '../support/virtual-bench.mjs';

const bench = await VirtualBench.create();
const { core, m } = bench;
core.start(LANG_ENGLISH, 150);

test('legal files of every kind are described as the command line describes them', () => {
  const cases = [
    { kind: 3, hex: '0x03', text: 'one image for ID3, ID2 and ID1', images: ['ID3'], packets: [6] },
    { kind: 2, hex: '0x02', text: 'one image for ID2 and ID1', images: ['ID2'], packets: [6] },
    { kind: 0x11, hex: '0x11', text: 'three images, board count 1', images: ['ID1', 'ID2', 'ID3'],
      packets: [3, 1, 4] },
    { kind: 0x13, hex: '0x13', text: 'three images, board count 3', images: ['ID1', 'ID2', 'ID3'],
      packets: [3, 1, 4] },
  ];
  for (const c of cases) {
    const sample = makeSample(m, c.kind);
    const info = core.load(sample.name, sample.file);
    assert.equal(info.legal, true, `kind ${c.hex}`);
    assert.equal(info.kind, c.hex);
    assert.equal(info.kind_text, c.text);
    assert.deepEqual(info.images.map((i) => i.board), c.images);
    assert.deepEqual(info.images.map((i) => i.packets), c.packets, `kind ${c.hex}`);
    assert.equal(info.hardware, '1.005');
    assert.equal(info.firmware, '2.010');
  }
});

test('a three-image file gives each board its offset and a short last packet', () => {
  const sample = makeSample(m, 0x12, { id1: 1056 + 5, id2: 2 * 1056, id3: 100 });
  const info = core.load(sample.name, sample.file);
  assert.deepEqual(info.images.map((i) => [i.offset, i.size, i.last_packet]),
                   [[0, 1061, 5], [1061, 2112, 1056], [3173, 100, 100]]);
  assert.deepEqual(info.fetched_by, ['ID3', 'ID2', 'ID1']);
});

test('files the tool refuses say why, in the language of the session', () => {
  const good = makeSample(m, 3).file;
  const noBrand = good.slice();
  noBrand.fill(0, noBrand.length - 16);
  const cases = [
    { what: 'a few bytes', name: 'short.bin', bytes: new Uint8Array(7), error: 107 },
    { what: 'no brand in the trailer', name: 'x.tuvo', bytes: noBrand, error: 107 },
    { what: 'a two-board image under .bin', name: 'two.bin', bytes: makeSample(m, 2).file,
      error: 107 },
    {
      what: 'more than 255 packets', name: 'big.tuvo',
      bytes: makeSample(m, 3, { image: 256 * 1056 }).file, error: 116,
    },
  ];
  for (const language of [LANG_ENGLISH, LANG_CHINESE]) {
    core.setLanguage(language);
    for (const c of cases) {
      const info = core.load(c.name, c.bytes);
      assert.equal(info.legal, false, c.what);
      assert.equal(info.error, core.text(c.error, language), c.what);
    }
  }
  core.setLanguage(LANG_ENGLISH);
});
