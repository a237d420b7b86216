// Shared by the browser tests, the screenshot script and the page benchmark: starts Debian's
// chromium through playwright-core (no browser is downloaded) and makes pages from JSON.
import { execFileSync } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

// Returns the path of the chromium to drive: $CORVANE_CHROMIUM, else the first of the usual
// names on PATH; null when there is none.
export function findChromium() {
  const candidates = [];
  if (process.env.CORVANE_CHROMIUM) candidates.push(process.env.CORVANE_CHROMIUM);
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      if (dir) candidates.push(join(dir, name));
    }
  }
  for (const path of candidates) {
    try {
      accessSync(path, constants.X_OK);
      return path;
    } catch {
      // try the next one
    }
  }
  return null;
}

// Starts a headless chromium; quiet on the network (no updates, no sync, no first-run).
export async function launch() {
  const { chromium } = await import('playwright-core');
  const executablePath = findChromium();
  if (executablePath === null) throw new Error('no chromium found (set CORVANE_CHROMIUM)');
  const args = [
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-gpu',
    '--disable-quic',
  ];
  // Chromium's sandbox cannot start as root; only then is it turned off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath, headless: true, args });
}

// Writes the page of the graph in `jsonPath` to `htmlPath` with the test tool that makes
// the page of a graph given as JSON ($CORVANE_MAKE_PAGE), with its `options` (--title=,
// --link=).
export function makePage(jsonPath, htmlPath, options = []) {
  const tool = process.env.CORVANE_MAKE_PAGE;
  if (!tool) throw new Error('CORVANE_MAKE_PAGE is not set');
  execFileSync(tool, [jsonPath, htmlPath, ...options], { stdio: 'inherit' });
}
