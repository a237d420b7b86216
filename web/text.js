// Names and paths as text: isolated from the text around them, and counts in words. Pure:
// no document, so that node's tests import it as the page does.

// Names and paths of the data are isolated from the text around them, so that a direction
// one sets (a right-to-left override, say) ends with it: in the document each is an
// element of its own (class iso, name or path, isolated by the style sheet); in a string
// (a title, a tooltip) it stands between a left-to-right isolate and its end.

// Returns `text`, a name or a path, as it is put into its isolate: a pop of an isolate
// (U+2069) that no initiator in it opened gets one at its start, and an initiator left
// open is closed at its end, so that the isolate around it ends where it ends.
export function balanced(text) {
  if (!/[\u2066-\u2069]/.test(text)) return text;
  let open = 0;
  let unopened = 0;
  for (const c of text) {
    if (c === '\u2069') {
      if (open > 0) open--;
      else unopened++;
    } else if (c >= '\u2066' && c <= '\u2068') {
      open++;
    }
  }
  return '\u2066'.repeat(unopened) + text + '\u2069'.repeat(open);
}

// Returns `text`, a name or a path, isolated for a string.
export const isolate = (text) => `\u2066${balanced(text)}\u2069`;

export const plural = (k, one, many) => `${k.toLocaleString('en')} ${k === 1 ? one : many}`;
