// Lints the project's JavaScript with the ESLint of the lock file and eslint.config.mjs: the
// page's modules and their unit tests, these tests, the language server's tests and the page
// benchmark. Any error or warning fails; without
// ESLint installed the test is skipped, or fails under CI (see missing.mjs).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { missing } from './missing.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const eslint = join(here, 'node_modules', 'eslint', 'bin', 'eslint.js');

if (!existsSync(eslint)) missing(`eslint is not installed (run \`npm ci\` in ${here})`);
// From the top of the tree: the config's file patterns are relative to it.
const run = spawnSync(
  process.execPath,
  [
    eslint,
    '--config',
    join(here, 'eslint.config.mjs'),
    '--max-warnings',
    '0',
    'web/*.js',
    'tests/browser/*.mjs',
    'tests/web/*.mjs',
    'tests/lsp/*.mjs',
    'bench/*.mjs',
  ],
  { cwd: root, stdio: 'inherit' },
);
if (run.status === 0) console.log(
    'eslint: no problems in web/*.js, tests/browser/*.mjs, tests/web/*.mjs, tests/lsp/*.mjs, bench/*.mjs',
  );
process.exit(run.status ?? 1);
