// The decoding of the page's data: columns of numbers, folded numbers, link templates and
// the embedded sources.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { column, decodeSource, linkTemplate, unfold } from '../../web/decode.js';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

// The writer's encoding, written again from its description: five bits a digit, lowest
// first, a digit of the upper half when more follow.
function encode(numbers) {
  let out = '';
  for (let v of numbers) {
    while (v >= 32) {
      out += ALPHABET[32 + (v & 31)];
      v = Math.floor(v / 32);
    }
    out += ALPHABET[v];
  }
  return out;
}

test('a column reads back the numbers written, with or without their count', () => {
  const numbers = [0, 1, 31, 32, 33, 1023, 1024, 65535, 1 << 20, 2 ** 31 - 1];
  const text = encode(numbers);
  assert.deepEqual([...column(text)], numbers);
  assert.deepEqual([...column(text, numbers.length)], numbers);
  assert.deepEqual([...column('')], []);
});

test('a folded number unfolds to its sign', () => {
  const cases = [
    [0, 0],
    [1, -1],
    [2, 1],
    [3, -2],
    [4, 2],
    [4294967294, 2147483647],
  ];
  for (const [folded, value] of cases) assert.equal(unfold(folded), value, `unfold(${folded})`);
});

test('a link template is kept only with an allowed scheme and known placeholders', () => {
  const kept = [
    'vscode://file/{abspath}:{line}',
    'https://example.org/blob/main/{path}#L{line}',
    'FILE:///{abspath}',
    'txmt://open?url=file://{abspath}&line={line}',
  ];
  const refused = [
    '',
    'javascript:alert(1)//{path}',
    'data:text/html,{path}',
    '{path}',
    'https://x/{file}',
    'https://x/{path',
    undefined,
    42,
  ];
  for (const t of kept) assert.equal(linkTemplate(t), t);
  for (const t of refused) assert.equal(linkTemplate(t), null, String(t));
});

test('an embedded source reads as its lines, line ends and odd bytes made visible text', async () => {
  const source = Buffer.concat([
    Buffer.from('int main(void)\r\n{\n\treturn 0;\0\n'),
    Buffer.from([0x2f, 0x2f, 0x20, 0xff, 0xfe, 0x0a]),
    Buffer.from('caf\u00e9\n'),
  ]);
  const lines = await decodeSource(gzipSync(source).toString('base64'));
  assert.deepEqual(lines, ['int main(void)', '{', '\treturn 0;\u2400', '// \ufffd\ufffd', 'caf\u00e9']);
  assert.deepEqual(await decodeSource(gzipSync('no end').toString('base64')), ['no end']);
  assert.deepEqual(await decodeSource(gzipSync('').toString('base64')), []);
});
