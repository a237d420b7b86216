// Decoding of the page's data: the columns of numbers, folded signed numbers, the link
// template and the embedded sources (one line of base64 per file, each a gzip member). Pure:
// what it uses (Blob, DecompressionStream, Response, TextDecoder) node has as well.

// The digits of the data's columns: base64's alphabet, each digit five bits of a number,
// lowest first; a digit from the upper half says more digits follow.
const DIGIT = (() => {
  const t = new Int8Array(128);
  const a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let i = 0; i < a.length; i++) t[a.charCodeAt(i)] = i;
  return t;
})();

// Returns the numbers of a column; `count` of them when it is known beforehand.
export function column(text, count) {
  if (count === undefined) {
    count = 0;
    for (let i = 0; i < text.length; i++) if (DIGIT[text.charCodeAt(i) & 127] < 32) count++;
  }
  const out = new Int32Array(count);
  let k = 0;
  let v = 0;
  let shift = 0;
  for (let i = 0; i < text.length; i++) {
    const d = DIGIT[text.charCodeAt(i) & 127];
    v |= (d & 31) << shift;
    if (d < 32) {
      out[k++] = v;
      v = 0;
      shift = 0;
    } else {
      shift += 5;
    }
  }
  return out;
}

// Returns the number that `z` holds folded (0, 1, 2, 3 ... for 0, -1, 1, -2 ...).
export const unfold = (z) => (z >>> 1) ^ -(z & 1);

// Schemes a link template may use: editors and web sites, never one that runs script.
const SCHEMES = new Set([
  'http',
  'https',
  'file',
  'vscode',
  'vscode-insiders',
  'vscodium',
  'idea',
  'subl',
  'txmt',
]);

// Returns `template` when it is a usable link template: a scheme of SCHEMES before any
// placeholder, and no placeholder but {path}, {abspath} and {line}; else null.
export function linkTemplate(template) {
  if (typeof template !== 'string' || template === '') return null;
  const m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(template);
  if (m === null || !SCHEMES.has(m[1].toLowerCase())) return null;
  if (/\{(?!(?:path|abspath|line)\})/.test(template)) return null;
  return template;
}

// Returns a promise of the lines (without their line ends) of the source that `base64`
// holds, a gzip member in base64.
export async function decodeSource(base64) {
  let bytes;
  if (typeof Uint8Array.fromBase64 === 'function') {
    bytes = Uint8Array.fromBase64(base64);
  } else {
    const binary = atob(base64);
    bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  }
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  const buffer = await new Response(stream).arrayBuffer();
  // Bytes that are no UTF-8 are shown as U+FFFD; a NUL as the sign for it.
  const text = new TextDecoder('utf-8').decode(buffer).replace(/\0/g, '\u2400');
  const lines = text.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
}
