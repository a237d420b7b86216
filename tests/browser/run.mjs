// Runs the browser tests under node's test runner; without chromium or playwright-core they
// are skipped, or fail under CI (see missing.mjs).
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium } from './browser.mjs';
import { missing } from './missing.mjs';

const here = dirname(fileURLToPath(import.meta.url));

if (findChromium() === null) {
  missing("no chromium found (install Debian's chromium or set CORVANE_CHROMIUM)");
}
try {
  await import('playwright-core');
} catch {
  missing(`playwright-core is not installed (run \`npm ci\` in ${here})`);
}
const run = spawnSync(process.execPath, ['--test', join(here, 'page.test.mjs')], {
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
