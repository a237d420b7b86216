// ESLint's recommended rules for the project's JavaScript: the page's script (ES modules,
// joined into one classic script of the page by web/assemble.cmake), the page's unit tests,
// the browser tests and the page benchmark (ES modules under node).
// Run from the top of the source tree (tests/browser/lint.mjs does), as the paths below are
// relative to it.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  {
    files: ['web/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: globals.browser,
    },
  },
  {
    files: ['tests/browser/*.mjs', 'tests/web/*.mjs', 'tests/lsp/*.mjs', 'bench/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: globals.node,
    },
  },
  {
    // The functions these hand to page.evaluate() run inside the page, on its globals.
    files: ['tests/browser/page.test.mjs', 'bench/page_bench.mjs'],
    languageOptions: {
      globals: {
        document: 'readonly',
        location: 'readonly',
        requestAnimationFrame: 'readonly',
        KeyboardEvent: 'readonly',
      },
    },
  },
];
