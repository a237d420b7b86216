// Makes doc/page.png (and doc/page-dark.png): the page of the bundled example, opened on
// `main` with its callees open down to a recursion, and a search under way; and, when the
// page holds the sources, doc/page-source.png: parse_factor with its source beside the trees.
//
//   node tools/screenshot.mjs PAGE.html [OUT_DIR]
//
// PAGE.html is the example's page, e.g. from
//   corvane-graph --format html --embed-sources -o calc.html examples/calc
// Needs `npm ci` in tests/browser (playwright-core) and Debian's chromium.
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch } from '../tests/browser/browser.mjs';

const docDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'doc');
const [pagePath, outDir = docDir] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: node tools/screenshot.mjs PAGE.html [OUT_DIR]');
  process.exit(2);
}

const browser = await launch();
try {
  for (const [scheme, file] of [
    ['light', 'page.png'],
    ['dark', 'page-dark.png'],
  ]) {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 780 },
      deviceScaleFactor: 1,
      colorScheme: scheme,
    });
    const page = await context.newPage();
    await page.goto(`${pathToFileURL(resolve(pagePath)).href}#main`);
    await page.waitForSelector('body[data-ready="true"]');
    // Open main > evaluate > parse_expr > parse_term > parse_factor in the callees tree.
    const callees = page.locator('#callees');
    for (const name of ['evaluate', 'parse_expr', 'parse_term', 'parse_factor']) {
      await callees
        .locator('[role=treeitem][aria-expanded=false] > .row > .twisty')
        .filter({ has: page.locator('xpath=following-sibling::a[1]', { hasText: name }) })
        .first()
        .click();
    }
    await page.locator('#search').fill('blank');
    await page.locator('#search').focus();
    await page.screenshot({ path: resolve(outDir, file) });
    console.log(`wrote ${resolve(outDir, file)}`);
    await context.close();
  }
  const context = await browser.newContext({
    viewport: { width: 1500, height: 760 },
    deviceScaleFactor: 1,
    colorScheme: 'light',
  });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(resolve(pagePath)).href}#parse_factor`);
  await page.waitForSelector('body[data-ready="true"]');
  if (await page.locator('#source-panel').isVisible()) {
    await page.waitForSelector('#source .line');
    await page.locator('#callers .twisty').nth(1).click();
    await page.screenshot({ path: resolve(outDir, 'page-source.png') });
    console.log(`wrote ${resolve(outDir, 'page-source.png')}`);
  }
  await context.close();
} finally {
  await browser.close();
}
