// Runs the protocol tests under node's test runner, or reports them skipped (exit status 77,
// which ctest shows as "Skipped") when the client library is not installed; under CI (see
// tests/browser/missing.mjs) a missing library fails instead.
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing } from '../browser/missing.mjs';

const here = dirname(fileURLToPath(import.meta.url));

try {
  await import('vscode-languageserver-protocol/node');
} catch {
  missing(`vscode-languageserver-protocol is not installed (run \`npm ci\` in ${here})`);
}
const run = spawnSync(process.execPath, ['--test', join(here, 'protocol.test.mjs'),
                                          join(here, 'differential.test.mjs')], {
  stdio: 'inherit',
});
process.exit(run.status ?? 1);
