// Runs the protocol tests under node's test runner, or reports them skipped (exit status 77,
// which ctest shows as "Skipped") when the client library is not installed; with CI=true a
// missing library fails instead.
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = dirname(fileURLToPath(import.meta.url));

try {
  await import('vscode-languageserver-protocol/node');
} catch {
  const why = `vscode-languageserver-protocol is not installed (run \`npm ci\` in ${here})`;
  if (process.env.CI === 'true') {
    console.log(`FAILED: ${why}`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${why}`);
  process.exit(SKIP);
}
const run = spawnSync(process.execPath, ['--test', join(here, 'protocol.test.mjs'),
                                          join(here, 'differential.test.mjs')], {
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
