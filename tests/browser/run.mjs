// Runs the browser tests under node's test runner, or reports them skipped (exit status 77,
// which ctest shows as "Skipped") when chromium or playwright-core is missing.
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium } from './browser.mjs';

const SKIP = 77;
const here = dirname(fileURLToPath(import.meta.url));

if (findChromium() === null) {
  console.log("SKIPPED: no chromium found (install Debian's chromium or set CORVANE_CHROMIUM)");
  process.exit(SKIP);
}
try {
  await import('playwright-core');
} catch {
  console.log(`SKIPPED: playwright-core is not installed (run \`npm ci\` in ${here})`);
  process.exit(SKIP);
}
const run = spawnSync(process.execPath, ['--test', join(here, 'page.test.mjs')], {
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
