// Names as text: isolated so that a direction set inside one ends with it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { balanced, isolate, plural } from '../../web/text.js';

test('an isolate in a name is balanced so that the one around it ends where it ends', () => {
  const cases = [
    ['plain', 'plain'],
    ['\u202Eescape', '\u202Eescape'], // an override alone ends with the isolate around it
    ['\u2069x', '\u2066\u2069x'],
    ['\u2067x', '\u2067x\u2069'],
    ['\u2066a\u2069\u2069b\u2068', '\u2066\u2066a\u2069\u2069b\u2068\u2069'],
  ];
  for (const [text, expected] of cases) assert.equal(balanced(text), expected, JSON.stringify(text));
  assert.equal(isolate('\u2069'), '\u2066\u2066\u2069\u2069');
});

test('a count in words', () => {
  assert.equal(plural(1, 'file', 'files'), '1 file');
  assert.equal(plural(0, 'file', 'files'), '0 files');
  assert.equal(plural(12345, 'call', 'calls'), '12,345 calls');
});
