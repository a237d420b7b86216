// The call graph page in a real browser, checked as a user would: what is listed, what the
// search finds, what opens, where the address goes, and that hostile names stay text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, makePage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = mkdtempSync(join(process.env.CORVANE_BROWSER_OUT ?? tmpdir(), 'pages-'));

// The pages under test: the example's graph as a fixture, and, once the program is there, the
// page it makes of examples/calc (which must behave the same).
const calcPages = { fixture: join(out, 'calc-fixture.html') };
const hostilePage = join(out, 'hostile.html');
makePage(join(here, 'fixtures', 'calc.json'), calcPages.fixture);
makePage(join(here, 'fixtures', 'hostile.json'), hostilePage);
// A function with 250 callers, one a file: its callers tree lays them out 100 at a time.
const widePage = join(out, 'wide.html');
{
  const n = 250;
  const graph = {
    schema: 'corvane-graph',
    version: 1,
    generator: 'test',
    options: {},
    files: Array.from({ length: n + 1 }, (_, i) => ({
      path: `f${i}.c`,
      status: 'scanned',
      lines: 9,
    })),
    functions: [
      {
        id: 0,
        name: 'hub',
        file: 0,
        line: 1,
        calls: [],
        callers: Array.from({ length: n }, (_, i) => i + 1),
      },
      ...Array.from({ length: n }, (_, i) => ({
        id: i + 1,
        name: `caller${i + 1}`,
        file: i + 1,
        line: 2,
        calls: [{ name: 'hub', to: 0, lines: [3] }],
        callers: [],
      })),
    ],
    undefined: [],
    roots: Array.from({ length: n }, (_, i) => i + 1),
    duplicates: [],
    summary: { files: n + 1, skipped: 0, functions: n + 1, calls: n, undefined: 0 },
  };
  writeFileSync(join(out, 'wide.json'), JSON.stringify(graph));
  makePage(join(out, 'wide.json'), widePage);
}
if (process.env.CORVANE_GRAPH) {
  calcPages.program = join(out, 'calc.html');
  execFileSync(
    process.env.CORVANE_GRAPH,
    ['--format', 'html', '-o', calcPages.program, 'examples/calc'],
    {
      cwd: join(here, '..', '..'),
      stdio: 'inherit',
    },
  );
}

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Opens `path` (at `hash`) in a fresh context and records everything that should not happen:
// dialogs, errors, messages on the console and Content-Security-Policy violations.
async function open(path, hash = '', contextOptions = {}) {
  const context = await browser.newContext(contextOptions);
  const page = await context.newPage();
  const trouble = [];
  page.on('dialog', (d) => {
    trouble.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  page.on('pageerror', (e) => trouble.push(`page error: ${e.message}`));
  page.on('console', (m) => trouble.push(`console ${m.type()}: ${m.text()}`));
  // A request the policy blocks is still announced, then fails; only one that goes through
  // counts.
  page.on('requestfinished', (r) => {
    if (!r.url().startsWith('file:')) trouble.push(`request: ${r.url()}`);
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
    // Registered before the page's own listener: once its timer fires, every listener of
    // the change has run, so the page has drawn this address.
    globalThis.cvDrawn = location.hash;
    globalThis.addEventListener('hashchange', () => {
      setTimeout(() => {
        globalThis.cvDrawn = location.hash;
      });
    });
  });
  await page.goto(pathToFileURL(path).href + hash);
  await page.waitForSelector('body[data-ready="true"]');
  return { page, context, trouble };
}

// Returns once the page has drawn its address: a link followed, Back or a new fragment
// changes the address at once and the page draws it when the change event comes.
async function shown(page) {
  await page.waitForFunction(() => globalThis.cvDrawn === location.hash);
}

// Returns the selected function's title once it reads `expected`, or after 5 s whatever it
// reads then: a selection is drawn when the address has changed, a moment after the key.
async function selectedTitle(page, expected) {
  await page
    .waitForFunction((text) => document.querySelector('#sel-title')?.textContent === text, expected, {
      timeout: 5000,
    })
    .catch(() => {});
  return page.locator('#sel-title').textContent();
}

// The items below an open item: in batches, then the "show more" item.
const KIDS = ':scope > [role=group] > .batch > [role=treeitem]';
async function childNames(item) {
  return item.locator(KIDS + ' > .row > a.name').allTextContents();
}

const treeItem = (tree, name) =>
  tree.locator('[role=treeitem]').filter({
    has: tree.page().locator(':scope > .row > a.name', { hasText: new RegExp(`^${name}$`) }),
  });

for (const [kind, path] of Object.entries(calcPages)) {
  describe(`the example's page (${kind})`, () => {
    test('shows the summary and the roots in order', async () => {
      const { page, context, trouble } = await open(path);
      assert.equal(
        await page.locator('#summary').textContent(),
        '4 files scanned · 0 skipped · 9 functions · 18 calls · 6 undefined names',
      );
      // dump_tree calls only itself, so it is no root: as in corvane's tree.
      assert.deepEqual(await page.locator('#roots > li').allTextContents(), [
        'main() examples/calc/main.c:13',
      ]);
      assert.equal(await page.locator('#skipped').isHidden(), true);
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('search finds any part of a name as you type; / arrows and Enter pick', async () => {
      const { page, context, trouble } = await open(path);
      await page.keyboard.press('/');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
      await page.keyboard.type('BLANK');
      assert.deepEqual(await page.locator('#results [role=option] .name').allTextContents(), [
        'skip_blanks',
      ]);
      await page.locator('#search').fill('');
      await page.keyboard.type('parse');
      assert.deepEqual(await page.locator('#results [role=option] .name').allTextContents(), [
        'parse_factor',
        'parse_term',
        'parse_expr',
      ]);
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.locator('#search').getAttribute('aria-activedescendant'), 'result-1');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => location.hash), '#parse_term');
      assert.equal(await selectedTitle(page, 'parse_term()'), 'parse_term()');
      await page.locator('#search').fill('printf');
      await page.locator('#results [role=option]').first().click();
      assert.equal(await selectedTitle(page, 'printf(*)'), 'printf(*)');
      await page.locator('#search').fill('nothing_is_called_this');
      assert.equal(await page.locator('#result-count').textContent(), 'No name matches.');
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('callees open one level at a time, down to a recursion mark', async () => {
      const { page, context, trouble } = await open(path, '#main');
      const tree = page.locator('#callees');
      const root = tree.locator(':scope > [role=treeitem]');
      assert.equal(await root.getAttribute('aria-expanded'), 'true');
      assert.deepEqual(await childNames(root), [
        'read_line',
        'evaluate',
        'report_error',
        'printf',
        'exit',
      ]);
      // Nothing below the first level is laid out before it is opened.
      assert.equal(await tree.locator('[role=treeitem]').count(), 6);
      const printf = treeItem(tree, 'printf');
      assert.equal(
        await printf.locator('.row').textContent(),
        'printf(*) ↑2 ↓0 called at line 22',
      );
      assert.equal(await printf.getAttribute('aria-expanded'), null);

      // By keyboard: Down to evaluate, Right opens it, Right again goes to its first child.
      await root.focus();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      const evaluate = treeItem(tree, 'evaluate');
      assert.equal(await evaluate.evaluate((e) => e === document.activeElement), true);
      await page.keyboard.press('ArrowRight');
      assert.equal(await evaluate.getAttribute('aria-expanded'), 'true');
      assert.deepEqual(await childNames(evaluate), ['parse_expr']);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight'); // opens parse_expr
      const parseExpr = evaluate.locator(KIDS);
      assert.deepEqual(await childNames(parseExpr), ['parse_term', 'skip_blanks']);
      // By clicking: parse_term, then parse_factor, whose parse_expr is already on the path.
      const parseTerm = parseExpr.locator(KIDS).first();
      await parseTerm.locator(':scope > .row > .twisty').click();
      const parseFactor = parseTerm.locator(KIDS).first();
      await parseFactor.locator(':scope > .row').click({ position: { x: 2, y: 5 } });
      assert.deepEqual(await childNames(parseFactor), ['skip_blanks', 'parse_expr', 'strtol']);
      const again = parseFactor.locator(KIDS).nth(1);
      assert.equal(
        await again.locator('.row').textContent(),
        'parse_expr() (recursion) ↑2 ↓2 examples/calc/parse.c:42 called at line 21',
      );
      assert.equal(await again.getAttribute('aria-expanded'), null);

      // Left closes an open item, then moves to the parent; Home and End go to the ends.
      await parseFactor.focus();
      await page.keyboard.press('ArrowLeft');
      assert.equal(await parseFactor.getAttribute('aria-expanded'), 'false');
      await page.keyboard.press('ArrowLeft');
      assert.equal(await parseTerm.evaluate((e) => e === document.activeElement), true);
      await page.keyboard.press('End');
      assert.equal(
        await treeItem(tree, 'exit').evaluate((e) => e === document.activeElement),
        true,
      );
      await page.keyboard.press('Home');
      assert.equal(await root.evaluate((e) => e === document.activeElement), true);
      assert.equal(await tree.locator('[role=treeitem][tabindex="0"]').count(), 1);
      // Enter selects the focused function.
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await shown(page);
      assert.equal(await page.evaluate(() => location.hash), '#read_line');
      assert.equal(
        await page.evaluate(() => document.activeElement.querySelector('.name')?.textContent),
        'read_line',
      );
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('callers show who reaches a function, with the lines of the calls', async () => {
      const statics = kind === 'program' ? ' static' : '';
      const { page, context, trouble } = await open(path, '#skip_blanks');
      const tree = page.locator('#callers');
      const root = tree.locator(':scope > [role=treeitem]');
      assert.deepEqual(
        await root.locator(KIDS + ' > .row').allTextContents(),
        [
          // The program reads parse.c as C and knows its static functions; the fixture not.
          `parse_factor()${statics} ↑1 ↓3 calls it at examples/calc/parse.c:18, 22`,
          `parse_term()${statics} ↑1 ↓2 calls it at examples/calc/parse.c:35`,
          'parse_expr() ↑2 ↓2 calls it at examples/calc/parse.c:47',
        ],
      );
      const parseExpr = treeItem(tree, 'parse_expr');
      await parseExpr.locator(':scope > .row > .twisty').click();
      assert.deepEqual(await childNames(parseExpr), ['evaluate', 'parse_factor']);
      await page.goto(pathToFileURL(path).href + '#dump_tree');
      await shown(page);
      assert.deepEqual(
        await page.locator('#callers [role=treeitem] [role=treeitem] > .row').allTextContents(),
        ['dump_tree() (recursion) ↑1 ↓2 calls it at examples/calc/eval.c:26, 27'],
      );
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('shows where a function is defined', async () => {
      const { page, context, trouble } = await open(path, '#parse_factor');
      assert.equal(
        await page.locator('#sel-where').textContent(),
        'Defined at examples/calc/parse.c:14',
      );
      assert.equal(
        await page.locator('#sel-counts').textContent(),
        'Calls 3 functions; called by 1.',
      );
      await page.goto(pathToFileURL(path).href + '#fgets');
      await shown(page);
      assert.match(await page.locator('#sel-where').textContent(), /^Defined in no input file/);
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('keeps the selection in the address; Back goes to the previous one', async () => {
      const { page, context, trouble } = await open(path);
      assert.equal(await page.locator('#empty h2').textContent(), 'No function selected');
      await page.locator('#roots a', { hasText: 'main' }).click();
      await shown(page);
      assert.equal(await page.evaluate(() => location.hash), '#main');
      await treeItem(page.locator('#callees'), 'evaluate').locator(':scope > .row > a').click();
      await shown(page);
      assert.equal(await page.evaluate(() => location.hash), '#evaluate');
      assert.equal(await page.title(), '\u2066evaluate\u2069 — \u2066examples/calc\u2069');
      await page.goBack();
      await shown(page);
      assert.equal(await page.evaluate(() => location.hash), '#main');
      assert.equal(await selectedTitle(page, 'main()'), 'main()');
      await page.goBack();
      await shown(page);
      assert.equal(await page.locator('#empty').isVisible(), true);
      await page.goto(pathToFileURL(path).href + '#no_such_name');
      await shown(page);
      assert.equal(await page.locator('#empty h2').textContent(), 'No such function');
      assert.deepEqual(trouble, []);
      await context.close();
    });

    test('reads at 200% zoom without sideways scrolling', async () => {
      const { page, context, trouble } = await open(path, '#main', {
        viewport: { width: 640, height: 480 },
        deviceScaleFactor: 2,
      });
      await treeItem(page.locator('#callees'), 'evaluate')
        .locator(':scope > .row > .twisty')
        .click();
      const overflow = await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
      );
      assert.equal(overflow, 0);
      assert.deepEqual(trouble, []);
      await context.close();
    });
  });
}

test('a node of many callers lays them out a hundred at a time', async () => {
  const { page, context, trouble } = await open(widePage, '#hub');
  const rows = page.locator(
    '#callers > [role=treeitem] > [role=group] > .batch > [role=treeitem], #callers > [role=treeitem] > [role=group] > .more',
  );
  assert.equal(await rows.count(), 101);
  assert.equal(await rows.last().textContent(), 'Show more (150 left)');
  assert.equal(
    await rows.nth(99).locator('.row').textContent(),
    'caller100() ↑0 ↓1 calls it at f100.c:3',
  );
  await rows.last().focus();
  await page.keyboard.press('Enter');
  assert.equal(await rows.count(), 201);
  assert.equal(await rows.nth(100).evaluate((e) => e === document.activeElement), true);
  await rows.last().click();
  assert.equal(await rows.count(), 250);
  assert.equal(await page.locator('#roots > li').count(), 200);
  await page.locator('#roots-more').click();
  assert.equal(await page.locator('#roots > li').count(), 250);
  assert.equal(await page.locator('#roots-more').isHidden(), true);
  assert.deepEqual(trouble, []);
  await context.close();
});

describe('hostile names and paths', () => {
  // With the page's Content-Security-Policy, and once more without it, so that the script
  // itself is shown to treat data as text, not only the policy to stop what it might do.
  for (const bypassCSP of [false, true]) {
    test(`are shown as text and run nothing${bypassCSP ? ' (policy bypassed)' : ''}`, async () => {
      const { page, context, trouble } = await open(hostilePage, '', { bypassCSP });
      assert.equal(
        await page.locator('#skipped-list').textContent(),
        '</script><script>alert(2)</script>.c: Permission denied',
      );
      assert.deepEqual(await page.locator('#roots > li').allTextContents(), [
        'main() <img src=x onerror=alert(1)>.c:2',
        'init() dir#1/a@b%20c.c:1',
        'bad\ufffd() <!--<script>.c:2',
      ]);
      await page.locator('#search').fill('<img');
      const option = page.locator('#results [role=option]:not(.file)');
      assert.deepEqual(await option.allTextContents(), [
        '</script><img src=x onerror=alert(3)>() <img src=x onerror=alert(1)>.c:6',
      ]);
      await option.click();
      await shown(page);
      assert.equal(
        await page.locator('#sel-name').textContent(),
        '</script><img src=x onerror=alert(3)>',
      );
      assert.equal(
        await page.locator('#sel-where').textContent(),
        'Defined at <img src=x onerror=alert(1)>.c:6',
      );
      await page.goto(pathToFileURL(hostilePage).href + '#main');
      await shown(page);
      assert.deepEqual(await childNames(page.locator('#callees > [role=treeitem]')), [
        '</script><img src=x onerror=alert(3)>',
        'init',
        '&amp;<b>x</b>',
      ]);
      assert.equal(await page.locator('img, b').count(), 0);
      assert.equal(await page.locator('script').count(), 3);
      assert.deepEqual(trouble, []);
      await context.close();
    });
  }

  test('a name defined in two files is kept apart in the address', async () => {
    const { page, context, trouble } = await open(hostilePage, '#main');
    await treeItem(page.locator('#callees'), 'init').locator(':scope > .row > a').click();
    await shown(page);
    assert.equal(
      await page.evaluate(() => location.hash),
      '#init@%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E.c',
    );
    assert.match(
      await page.locator('#sel-where').textContent(),
      /^Defined in 2 places; this is the one at <img src=x onerror=alert\(1\)>\.c:8:/,
    );
    await page.locator('#sel-where a').click();
    await shown(page);
    assert.equal(await page.evaluate(() => location.hash), '#init@dir%231%2Fa%40b%2520c.c');
    assert.equal(await page.locator('#sel-where strong').textContent(), 'dir#1/a@b%20c.c:1');
    assert.deepEqual(await childNames(page.locator('#callees > [role=treeitem]')), [
      'helper\u2028<!--',
    ]);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.locator('#sel-where strong').textContent(), 'dir#1/a@b%20c.c:1');
    await page.goto(pathToFileURL(hostilePage).href + '#bad%EF%BF%BD');
    await shown(page);
    assert.equal(
      await page.locator('#sel-bytes').textContent(),
      "The name's bytes, in hexadecimal: 626164ff",
    );
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('the policy forbids loading anything', async () => {
    const { page, context, trouble } = await open(hostilePage);
    const policy = await page
      .locator('meta[http-equiv="Content-Security-Policy"]')
      .getAttribute('content');
    assert.match(
      policy,
      /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]{43}='; style-src 'sha256-[A-Za-z0-9+/]{43}=';/,
    );
    // Something put into the page (as a bug in it might) can neither load nor run.
    await page.evaluate(() => {
      const img = document.createElement('img');
      img.src = 'https://example.invalid/x.png';
      document.body.append(img);
      const s = document.createElement('script');
      s.textContent = 'alert(4)';
      document.body.append(s);
    });
    // The reports come asynchronously: wait for both (a busy machine may take a while).
    const violations = () => trouble.filter((t) => t.includes('CSP violation')).length;
    for (let i = 0; i < 100 && violations() < 2; ++i) await page.waitForTimeout(50);
    assert.equal(violations(), 2, trouble.join('\n'));
    assert.equal(
      trouble.filter((t) => t.startsWith('dialog') || t.startsWith('request')).length,
      0,
      trouble.join('\n'),
    );
    await context.close();
  });
});

// ---- The page as a code browser ------------------------------------------------------------

const repo = join(here, '..', '..');
const graphProgram = process.env.CORVANE_GRAPH;

// Makes the program's page of `inputs` (run in `cwd`) with `options`; returns its path.
function programPage(name, cwd, options, inputs) {
  const path = join(out, name);
  execFileSync(graphProgram, ['--format', 'html', '-o', path, ...options, ...inputs], {
    cwd,
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  return path;
}

// Returns the texts of the lines of the source panel, without their numbers.
const sourceLines = (page, box = '#source') =>
  page.locator(`${box} .line .code`).allTextContents();

describe('the source beside the graph', { skip: !graphProgram }, () => {
  let calcSource;
  before(() => {
    calcSource = programPage(
      'calc-source.html',
      repo,
      ['--embed-sources', '--link=vscode://file/{abspath}:{line}'],
      ['examples/calc'],
    );
  });

  test('a selected function shows its source, its calls as links', async () => {
    const { page, context, trouble } = await open(calcSource, '#main');
    await page.waitForSelector('#source .line', { state: 'attached' });
    const lines = await sourceLines(page);
    assert.match(lines[0], /main\(/);
    assert.equal(lines.at(-1), '}');
    const calls = page.locator('#source a.call');
    const names = await calls.allTextContents();
    for (const name of ['read_line', 'evaluate', 'report_error', 'printf', 'exit'])
      assert.ok(names.includes(name), names.join(' '));
    assert.equal(
      await calls.filter({ hasText: /^evaluate$/ }).first().getAttribute('href'),
      '#evaluate',
    );
    // The line numbers link to the editor, every part of the path encoded.
    const abs = join(repo, 'examples', 'calc', 'main.c').split('/').map(encodeURIComponent).join('/');
    assert.equal(
      await page.locator('#source .line[data-line="13"] a.ln').getAttribute('href'),
      `vscode://file/${abs}:13`,
    );
    assert.equal(await page.locator('#sel-where a.editor').getAttribute('href'), `vscode://file/${abs}:13`);
    // A call followed: its function's source comes up.
    await calls.filter({ hasText: /^evaluate$/ }).first().click();
    assert.equal(await selectedTitle(page, 'evaluate()'), 'evaluate()');
    await page.waitForFunction(() => document.querySelector('#source .line .code')?.textContent.includes('evaluate'));
    assert.match((await sourceLines(page))[0], /evaluate/);
    // A caller's line: the line of the call, in the caller's source.
    await page.goto(pathToFileURL(calcSource).href + '#skip_blanks');
    await shown(page);
    await page.waitForSelector('body[data-ready="true"]');
    const site = page.locator('#callers .call-line').first();
    assert.equal(await site.getAttribute('href'), `vscode://file/${join(repo, 'examples/calc/parse.c').split('/').map(encodeURIComponent).join('/')}:18`);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test("a caller's line of a call shows that line in the caller's source", async () => {
    const plain = programPage('calc-plain-source.html', repo, ['--embed-sources'], ['examples/calc']);
    const { page, context, trouble } = await open(plain, '#skip_blanks');
    await page.waitForSelector('#source .line', { state: 'attached' });
    const line = page.locator('#callers .call-line', { hasText: /^22$/ }).first();
    assert.equal(await line.evaluate((e) => e.tagName), 'SPAN');
    await line.click();
    await page.waitForFunction(() => document.querySelector('#source-title').textContent !== 'Source');
    assert.equal(await page.locator('#source-title').textContent(), 'Source of parse_factor');
    assert.equal(await page.locator('#source .mark-line').getAttribute('data-line'), '22');
    assert.match(await page.locator('#source .mark-line .code').textContent(), /skip_blanks\(s\)/);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('a file is found by its path and lists its functions, with its source', async () => {
    const { page, context, trouble } = await open(calcSource);
    await page.locator('#search').fill('parse.c');
    const option = page.locator('#results [role=option].file');
    assert.deepEqual(await option.allTextContents(), ['examples/calc/parse.c file, 4 functions']);
    await page.keyboard.press('Enter');
    await shown(page);
    assert.equal(await page.evaluate(() => location.hash), '#@examples%2Fcalc%2Fparse.c');
    assert.deepEqual(await page.locator('#file-functions a.name').allTextContents(), [
      'skip_blanks',
      'parse_factor',
      'parse_term',
      'parse_expr',
    ]);
    await page.waitForSelector('#file-source .line', { state: 'attached' });
    assert.equal(await page.title(), '\u2066examples/calc/parse.c\u2069 — \u2066examples/calc\u2069');
    assert.equal(await page.locator('#file-source a.call', { hasText: 'parse_term' }).getAttribute('href'), '#parse_term');
    await page.goto(pathToFileURL(calcSource).href + '#@no%2Fsuch.c');
    await shown(page);
    assert.equal(await page.locator('#empty h2').textContent(), 'No such file');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('a hostile link template is refused by the program', () => {
    for (const link of ['javascript:alert(1)//{path}', 'data:text/html,x', 'https://h/{file}']) {
      let status = 0;
      let stderr = '';
      try {
        execFileSync(graphProgram, ['--format', 'html', `--link=${link}`, 'examples/calc'], {
          cwd: repo,
          stdio: ['ignore', 'ignore', 'pipe'],
        });
      } catch (e) {
        status = e.status;
        stderr = e.stderr.toString();
      }
      assert.equal(status, 2, link);
      assert.match(stderr, /invalid --link/);
    }
  });

  // Bytes a source may hold that must stay text: markup, a line separator, NUL, bytes
  // that are no UTF-8.
  for (const bypassCSP of [false, true]) {
    test(`hostile source bytes are shown as text${bypassCSP ? ' (policy bypassed)' : ''}`, async () => {
      const dir = mkdtempSync(join(out, 'src-'));
      writeFileSync(
        join(dir, 'evil.c'),
        Buffer.concat([
          Buffer.from('int evil(void)\n{\n  s = "</script><script>alert(1)</script>";\n'),
          Buffer.from('  t = "<img src=x onerror=alert(2)>\u2028";\n  n = "'),
          Buffer.from([0xff, 0xfe]),
          Buffer.from('";\n  helper();\n}\nint helper(void) { return 0; }\n/* '),
          // The scan stops at a NUL; the page shows it as a sign.
          Buffer.from([0x00]),
          Buffer.from(' */\n'),
        ]),
      );
      const path = programPage(`evil${bypassCSP}.html`, dir, ['--embed-sources'], ['evil.c']);
      const { page, context, trouble } = await open(path, '#evil', { bypassCSP });
      await page.waitForSelector('#source .line', { state: 'attached' });
      assert.deepEqual(await sourceLines(page), [
        'int evil(void)',
        '{',
        '  s = "</script><script>alert(1)</script>";',
        '  t = "<img src=x onerror=alert(2)>\u2028";',
        '  n = "\ufffd\ufffd";',
        '  helper();',
        '}',
      ]);
      await page.goto(pathToFileURL(path).href + '#@evil.c');
      await shown(page);
      await page.waitForSelector('#file-source .line', { state: 'attached' });
      assert.equal((await sourceLines(page, '#file-source')).at(-1), '/* \u2400 */');
      assert.equal(await page.locator('#source a.call').textContent(), 'helper');
      assert.equal(await page.locator('img, #source script, #source b').count(), 0);
      assert.deepEqual(trouble, []);
      await context.close();
    });
  }
});

describe('links to an editor or a repository', () => {
  const linked = join(out, 'hostile-linked.html');
  const refused = join(out, 'hostile-refused.html');
  makePage(join(here, 'fixtures', 'hostile.json'), linked, [
    '--link=https://host/repo/blob/REV/{path}#L{line}',
  ]);
  makePage(join(here, 'fixtures', 'hostile.json'), refused, ['--link=javascript:alert(5)//{path}']);

  test('fill the template with each value URL-encoded', async () => {
    const { page, context, trouble } = await open(linked, '#init@dir%231%2Fa%40b%2520c.c');
    assert.equal(
      await page.locator('#sel-where a.editor').getAttribute('href'),
      'https://host/repo/blob/REV/dir%231/a%40b%2520c.c#L1',
    );
    await page.goto(pathToFileURL(linked).href + '#main');
    await shown(page);
    assert.equal(
      await page.locator('#callees .call-line').first().getAttribute('href'),
      'https://host/repo/blob/REV/%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E.c#L3',
    );
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('a template of another scheme is refused by the page too', async () => {
    const { page, context, trouble } = await open(refused, '#main');
    assert.equal(await page.locator('a[href^="javascript" i]').count(), 0);
    assert.equal(await page.locator('a.editor').count(), 0);
    assert.match(await page.locator('#generator').textContent(), /link template was refused/);
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe('state, window sizes and ways in', () => {
  test('Back restores the opened trees; reload keeps them and the selection', async () => {
    const { page, context, trouble } = await open(calcPages.fixture, '#main');
    const tree = page.locator('#callees');
    for (const name of ['evaluate', 'parse_expr', 'parse_term']) {
      await treeItem(tree, name).first().locator(':scope > .row > .twisty').click();
    }
    const openRows = await tree.locator('[role=treeitem]').count();
    assert.ok(openRows > 6, String(openRows));
    await treeItem(tree, 'parse_factor').first().locator(':scope > .row > a').click();
    assert.equal(await selectedTitle(page, 'parse_factor()'), 'parse_factor()');
    await page.goBack();
    assert.equal(await selectedTitle(page, 'main()'), 'main()');
    assert.equal(await tree.locator('[role=treeitem]').count(), openRows);
    assert.equal(await treeItem(tree, 'parse_term').first().getAttribute('aria-expanded'), 'true');
    await page.waitForTimeout(400); // what is open is kept a moment after it changes
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.locator('#sel-title').textContent(), 'main()');
    assert.equal(await tree.locator('[role=treeitem]').count(), openRows);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('in a window 700 px wide the selection comes into sight', async () => {
    const { page, context, trouble } = await open(widePage, '', {
      viewport: { width: 700, height: 600 },
    });
    await page.locator('#roots a', { hasText: /^caller190$/ }).click();
    assert.equal(await selectedTitle(page, 'caller190()'), 'caller190()');
    const box = await page.locator('#sel-title').boundingBox();
    assert.ok(box.y >= 0 && box.y < 600, JSON.stringify(box));
    assert.equal(
      await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth),
      0,
    );
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('the children of a node can be filtered', async () => {
    const { page, context, trouble } = await open(widePage, '#hub');
    const filter = page.locator('#callers-filter');
    assert.equal(await filter.isVisible(), true);
    await filter.fill('caller25');
    assert.deepEqual(await childNames(page.locator('#callers > [role=treeitem]')), [
      'caller25',
      'caller250',
    ]);
    await filter.fill('f17.c');
    assert.deepEqual(await childNames(page.locator('#callers > [role=treeitem]')), ['caller17']);
    await filter.fill('nothing');
    assert.equal(await page.locator('#callers-none').textContent(), 'Nothing matches the filter.');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('many roots in many directories are grouped by directory', async () => {
    const n = 300;
    const graph = {
      schema: 'corvane-graph',
      version: 1,
      generator: 'test',
      options: {},
      files: Array.from({ length: 3 }, (_, i) => ({ path: `d${i}/x.c`, status: 'scanned', lines: 999 })),
      functions: Array.from({ length: n }, (_, i) => ({
        id: i,
        name: `r${i}`,
        file: Math.floor(i / 100),
        line: 1 + (i % 100),
        calls: [],
        callers: [],
      })),
      undefined: [],
      roots: Array.from({ length: n }, (_, i) => i),
      duplicates: [],
      summary: { files: 3, skipped: 0, functions: n, calls: 0, undefined: 0 },
    };
    writeFileSync(join(out, 'groups.json'), JSON.stringify(graph));
    makePage(join(out, 'groups.json'), join(out, 'groups.html'), ['--title=<b>three</b>']);
    const { page, context, trouble } = await open(join(out, 'groups.html'));
    assert.equal(await page.title(), '\u2066<b>three</b>\u2069 — corvane-graph');
    assert.equal(await page.locator('h1').textContent(), '<b>three</b>');
    assert.deepEqual(await page.locator('#roots > li > details > summary').allTextContents(), [
      'd0/ (100)',
      'd1/ (100)',
      'd2/ (100)',
    ]);
    await page.locator('#roots > li > details > summary').nth(1).click();
    // A group is laid out when its toggle event comes, a moment after the click.
    await page.locator('#roots > li details[open] li').first().waitFor();
    assert.equal(await page.locator('#roots > li details[open] li').count(), 100);
    assert.equal(await page.locator('#roots > li details[open] li a').first().textContent(), 'r100');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

// ---- The overview of groups and the facts of the reader of C --------------------------------

describe('the overview of files and directories', () => {
  const grouped = join(out, 'groups-dir2.html');
  const plain = join(out, 'groups-plain.html');
  makePage(join(here, 'fixtures', 'groups.json'), grouped, ['--group=dir:2']);
  makePage(join(here, 'fixtures', 'groups.json'), plain);
  const rows = (page, table) =>
    page.locator(`#${table} tbody tr`).evaluateAll((trs) =>
      trs.map((tr) => [...tr.cells].map((td) => td.textContent)),
    );

  for (const bypassCSP of [false, true]) {
    test(`opens on the grouping the page was made with${bypassCSP ? ' (policy bypassed)' : ''}`, async () => {
      const { page, context, trouble } = await open(grouped, '', { bypassCSP });
      assert.equal(await page.locator('#overview').isVisible(), true);
      assert.equal(await page.locator('#ov-title').textContent(), 'Overview by directory, 2 names deep');
      assert.equal(await page.locator('#ov-grouping').inputValue(), 'dir:2');
      // The most functions first; include/ holds none and is left out.
      assert.deepEqual(await rows(page, 'ov-groups'), [
        ['src/core', '2', '2', '3', '1'],
        ['src/util', '2', '1', '0', '3'],
        ['<img src=x onerror=alert(1)>', '1', '0', '2', '1'],
      ]);
      assert.deepEqual(await rows(page, 'ov-edges'), [
        ['src/core', 'src/util', '2'],
        ['src/core', '<img src=x onerror=alert(1)>', '1'],
        ['<img src=x onerror=alert(1)>', 'src/core', '1'],
        ['<img src=x onerror=alert(1)>', 'src/util', '1'],
      ]);
      // A group lists its functions, each a link to its entry.
      await page.locator('#ov-groups a.group', { hasText: 'src/core' }).click();
      await shown(page);
      assert.equal(await page.evaluate(() => location.hash), '#@@dir:2@src%2Fcore');
      assert.equal(await page.locator('#ov-detail-title').textContent(), 'src/core');
      assert.deepEqual(await page.locator('#ov-detail-list > li').allTextContents(), [
        'main() ./src/core/a.c:1',
        'helper() src//core/b.c:1',
      ]);
      // A pair of groups lists the calls that make it.
      await page.locator('#ov-edges tbody tr').nth(0).locator('a.calls').click();
      await shown(page);
      assert.equal(await page.locator('#ov-detail-title').textContent(), 'Calls from src/core into src/util');
      assert.equal(await page.locator('#ov-detail-note').textContent(), '2 calls, from 2 functions:');
      assert.deepEqual(await page.locator('#ov-detail-list > li').allTextContents(), [
        'main() → ustr() ./src/core/a.c:4',
        'helper() → ustr() src//core/b.c:2',
      ]);
      await page.locator('#ov-edges tbody tr').nth(2).locator('a.calls').click();
      await shown(page);
      assert.deepEqual(await page.locator('#ov-detail-list > li').allTextContents(), [
        '<b>evil</b>() → helper() <img src=x onerror=alert(1)>/h.c:3',
      ]);
      await page.locator('#ov-detail-list a.name', { hasText: 'helper' }).click();
      assert.equal(await selectedTitle(page, 'helper()'), 'helper()');
      await page.goBack();
      await shown(page);
      assert.equal(await page.locator('#ov-detail-title').textContent(), 'Calls from <img src=x onerror=alert(1)> into src/core');
      // The filter keeps the groups whose name holds it, and the pairs with one of them.
      await page.locator('#ov-filter').fill('UTIL');
      assert.equal(await page.locator('#ov-groups tbody tr').count(), 1);
      assert.equal(await page.locator('#ov-edges tbody tr').count(), 2);
      assert.equal(await page.locator('img, b').count(), 0);
      assert.deepEqual(trouble, []);
      await context.close();
    });
  }

  test('reads at 200% zoom without sideways scrolling', async () => {
    const { page, context, trouble } = await open(grouped, '#@@dir:2@src%2Fcore@src%2Futil', {
      viewport: { width: 640, height: 480 },
      deviceScaleFactor: 2,
    });
    assert.equal(await page.locator('#ov-detail-list > li').count(), 2);
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
    );
    assert.equal(overflow, 0);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('without --group it is offered by directory, the depth to choose', async () => {
    const { page, context, trouble } = await open(plain);
    assert.equal(await page.locator('#empty').isVisible(), true);
    await page.locator('#overview-link').click();
    await shown(page);
    assert.equal(await page.locator('#ov-grouping').inputValue(), 'dir:1');
    assert.deepEqual(await rows(page, 'ov-groups'), [
      ['src', '4', '5', '1', '2'],
      ['<img src=x onerror=alert(1)>', '1', '0', '2', '1'],
    ]);
    await page.locator('#ov-grouping').selectOption('file');
    await shown(page);
    assert.equal(await page.evaluate(() => location.hash), '#@@file');
    assert.equal(await page.locator('#ov-groups tbody tr').count(), 4);
    assert.equal(await page.locator('#ov-groups tbody tr').first().locator('td').first().textContent(), 'src/util/u.c');
    await page.goto(pathToFileURL(plain).href + '#@@dir:9@nowhere');
    await shown(page);
    assert.equal(await page.locator('#ov-detail-title').textContent(), 'No such group');
    await page.goto(pathToFileURL(plain).href + '#@@dirs');
    await shown(page);
    assert.equal(await page.locator('#ov-title').textContent(), 'No such grouping');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe('names and paths that set a direction', () => {
  // A right-to-left override in a name or a path, and one after a pop of an isolate that
  // would end the isolate around it: each reverses at most its own name or path.
  const page = join(out, 'bidi.html');
  {
    const graph = {
      schema: 'corvane-graph',
      version: 1,
      generator: 'test',
      options: {},
      files: [
        { path: 'plain.c', status: 'scanned', lines: 20 },
        { path: 'dir/\u202Ereversed.c', status: 'scanned', lines: 20 },
      ],
      functions: [
        {
          id: 0,
          name: 'main',
          file: 0,
          line: 3,
          calls: [
            { name: '\u202Ebackwards', to: 1, lines: [4] },
            { name: 'forward', to: 4, lines: [5] },
          ],
          callers: [],
        },
        { id: 1, name: '\u202Ebackwards', file: 0, line: 12, calls: [], callers: [0] },
        { id: 2, name: '\u202Elone', file: 0, line: 15, calls: [], callers: [] },
        { id: 3, name: '\u2069\u202Eescape', file: 0, line: 18, calls: [], callers: [] },
        { id: 4, name: 'forward', file: 1, line: 7, calls: [], callers: [0] },
      ],
      undefined: [],
      roots: [0, 2, 3],
      duplicates: [],
      summary: { files: 2, skipped: 0, functions: 5, calls: 2, undefined: 0 },
    };
    writeFileSync(join(out, 'bidi.json'), JSON.stringify(graph));
    makePage(join(out, 'bidi.json'), page, ['--title=\u202Etitle']);
  }

  // Fails unless the first element of each of `locators` stands on the right of the one
  // before it, on the line.
  async function assertInOrder(locators) {
    let before = null;
    for (const locator of locators) {
      const box = await locator.first().boundingBox();
      const text = await locator.first().textContent();
      if (before !== null) {
        assert.ok(
          box.x >= before.box.x + before.box.width - 0.5,
          `“${text}” at ${box.x} stands left of the end of “${before.text}”, ` +
            `${before.box.x + before.box.width}`,
        );
      }
      before = { box, text };
    }
  }

  // Fails unless the first element of `lines` ends the first element of `site`, after its
  // path.
  async function assertLinesLast(site, lines) {
    const outer = await site.first().boundingBox();
    const inner = await lines.first().boundingBox();
    const text = await site.first().textContent();
    assert.ok(
      Math.abs(outer.x + outer.width - (inner.x + inner.width)) < 0.5 && inner.x > outer.x + 1,
      `the lines of “${text}” do not end it`,
    );
  }

  test('leave the marks, paths and lines after them in place', async () => {
    const { page: tab, context, trouble } = await open(page, '#main');
    for (const li of await tab.locator('#roots > li').all()) {
      await assertInOrder([li.locator('.name'), li.locator('.mark'), li.locator('.site')]);
      await assertLinesLast(li.locator('.site'), li.locator('.lines'));
    }
    const row = (name) => treeItem(tab.locator('#callees'), name).locator(':scope > .row');
    for (const name of ['\u202Ebackwards', 'forward']) {
      const r = row(name);
      await assertInOrder([
        r.locator('a.name'),
        r.locator('.mark'),
        r.locator('.counts'),
        r.locator('.own'),
        r.locator('.call-line'),
      ]);
      await assertLinesLast(r.locator('.own'), r.locator('.own .lines'));
    }
    assert.equal(
      await row('forward').textContent(),
      'forward() ↑1 ↓0 dir/\u202Ereversed.c:7 called at line 5',
    );
    assert.equal(
      await tab.locator('#roots .name').evaluateAll((names) =>
        names.map((e) => e.ownerDocument.defaultView.getComputedStyle(e).unicodeBidi).join(' '),
      ),
      'isolate isolate isolate',
    );
    // The title too: a string, where the isolate is made of the characters that open and
    // close it.
    assert.equal(await tab.title(), '\u2066main\u2069 — \u2066\u202Etitle\u2069');
    await tab.locator('#roots a.name').nth(2).click();
    await shown(tab);
    await assertInOrder([tab.locator('#sel-name'), tab.locator('#sel-mark')]);
    await assertLinesLast(tab.locator('#sel-where a'), tab.locator('#sel-where .lines'));
    assert.equal(await tab.title(), '\u2066\u2066\u2069\u202Eescape\u2069 — \u2066\u202Etitle\u2069');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe('what the reader of C tells beyond the calls', () => {
  const facts = join(out, 'facts.html');
  makePage(join(here, 'fixtures', 'facts.json'), facts);

  test('macros, static functions, conditional, indirect calls and references are marked', async () => {
    const { page, context, trouble } = await open(facts, '#main');
    const helper = treeItem(page.locator('#callees'), 'helper');
    assert.equal(
      await helper.locator('.row').textContent(),
      'helper() static ↑1 ↓0 m.c:10 called at lines 3 via WRAP, 4 (conditional)',
    );
    assert.equal(
      await helper.locator('.via').getAttribute('title'),
      'made by the macro \u2066WRAP\u2069, defined at \u2066<i>wrap</i>.h\u2069:2',
    );
    // Only the direct call is in the trees; the indirect one is listed, not followed.
    assert.equal(await page.locator('#sel-counts').textContent(), 'Calls 2 functions; called by 0.');
    // A macro left as written is no undefined function.
    assert.equal(
      await treeItem(page.locator('#callees'), 'LOG').locator('.row').textContent(),
      'LOG() ↑1 ↓0 called at line 7',
    );
    assert.deepEqual(await page.locator('#sel-indirect > li').allTextContents(), [
      'indirect: read line 5',
    ]);
    assert.equal(await page.locator('#sel-refs-box').isHidden(), true);
    await page.goto(pathToFileURL(facts).href + '#handler');
    await shown(page);
    assert.equal(
      await page.locator('#sel-facts').textContent(),
      'static internal linkage: seen by its file and those that include it · ' +
        'conditional a condition may exclude its definition · ' +
        'defined by the macro DEFINE_HANDLER (<i>wrap</i>.h:4)',
    );
    assert.deepEqual(await page.locator('#sel-refs > li').allTextContents(), ['main() m.c:1']);
    assert.equal(await page.locator('#sel-unowned').textContent(), 'Referred to 1 time outside any function.');
    assert.equal(await page.locator('#sel-indirect-box').isHidden(), true);
    await page.goto(pathToFileURL(facts).href + '#LOG');
    await shown(page);
    assert.equal(
      await page.locator('#sel-where').textContent(),
      'A macro, defined at <i>wrap</i>.h:5: its invocations are left as written.',
    );
    assert.equal(await page.locator('#sel-title').textContent(), 'LOG()');
    await page.goto(pathToFileURL(facts).href + '#helper');
    await shown(page);
    assert.equal(
      await page.locator('#callers [role=treeitem] [role=treeitem] > .row').textContent(),
      'main() ↑0 ↓2 calls it at m.c:3 via WRAP, 4 (conditional)',
    );
    assert.equal(await page.locator('i').count(), 0);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test("a macro's name is found by the search and shows where it is defined and who uses it", async () => {
    const { page, context, trouble } = await open(facts, '#main');
    await page.locator('#search').fill('wrap');
    assert.deepEqual(await page.locator('#results [role=option]').allTextContents(), [
      'WRAP macro <i>wrap</i>.h:2',
      '<i>wrap</i>.h file, 0 functions',
    ]);
    await page.keyboard.press('Enter');
    await shown(page);
    assert.equal(await page.evaluate(() => location.hash), '#@:WRAP');
    assert.equal(await page.locator('#selected').isHidden(), true);
    assert.equal(await page.locator('#macro-title').textContent(), 'WRAP macro');
    assert.equal(await page.title(), '\u2066WRAP\u2069 — \u2066browser\u2069');
    assert.equal(await page.locator('#macro-where').textContent(), 'A macro, defined at <i>wrap</i>.h:2.');
    assert.deepEqual(await page.locator('#macro-expands > li').allTextContents(), ['helper() 1 call']);
    assert.equal(await page.locator('#macro-defines-box').isHidden(), true);
    assert.equal(await page.locator('#macro-users-note').textContent(), '1 function, 1 call:');
    assert.deepEqual(await page.locator('#macro-users > li').allTextContents(), ['main() → helper() m.c:3']);
    await page.locator('#macro-users a.name').first().click();
    assert.equal(await selectedTitle(page, 'main()'), 'main()');
    // The macro's view goes once the function's is shown: waited for, not taken at once.
    await page.locator('#macro-view').waitFor({ state: 'hidden' });
    // A macro that makes definitions, reached by its address.
    await page.goto(pathToFileURL(facts).href + '#@:DEFINE_HANDLER');
    await shown(page);
    assert.deepEqual(await page.locator('#macro-defines > li').allTextContents(), ['handler() m.c:20']);
    assert.equal(await page.locator('#macro-expands-box').isHidden(), true);
    assert.equal(await page.locator('#macro-users-note').textContent(), 'No function calls through it.');
    await page.goto(pathToFileURL(facts).href + '#@:NONE');
    await shown(page);
    assert.deepEqual(await page.locator('#empty > *').allTextContents(), [
      'No such macro',
      'The graph has no macro named “NONE”.',
    ]);
    assert.equal(await page.locator('i').count(), 0);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('a page without these facts marks nothing', async () => {
    const { page, context, trouble } = await open(calcPages.fixture, '#main');
    assert.equal(await page.locator('.via, .cond, .badge').count(), 0);
    assert.equal(await page.locator('#sel-facts').isHidden(), true);
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe("the program's page and its Graphviz overview", { skip: !graphProgram }, () => {
  for (const by of ['file', 'dir:2']) {
    test(`count the same groups and calls (--group=${by})`, async () => {
      // The classic binding gives the examples a call between their directories to count.
      const dot = execFileSync(graphProgram, ['--scan=classic', `--group=${by}`, 'examples'], {
        cwd: repo,
        stdio: ['ignore', 'pipe', 'ignore'],
      }).toString();
      const names = new Map();
      const groups = [];
      for (const m of dot.matchAll(/^ {2}(g\d+) \[label="(.*)\\n(\d+) functions?, (\d+) calls? inside"\];$/gm)) {
        names.set(m[1], m[2]);
        groups.push([m[2], m[3], m[4]].join(' '));
      }
      const edges = [...dot.matchAll(/^ {2}(g\d+) -> (g\d+) \[xlabel="(\d+)"/gm)].map((m) =>
        [names.get(m[1]), names.get(m[2]), m[3]].join(' '),
      );
      assert.ok(groups.length > 1 && edges.length > 0, dot);
      const path = programPage(`examples-${by}.html`, repo, ['--scan=classic', `--group=${by}`], [
        'examples',
      ]);
      const { page, context, trouble } = await open(path);
      const cells = (table) =>
        page.locator(`#${table} tbody tr`).evaluateAll((trs) =>
          trs.map((tr) => [...tr.cells].map((td) => td.textContent)),
        );
      assert.deepEqual(
        (await cells('ov-groups')).map((r) => [r[0], r[1], r[2]].join(' ')).sort(),
        groups.sort(),
      );
      assert.deepEqual(
        (await cells('ov-edges')).map((r) => r.join(' ')).sort(),
        edges.sort(),
      );
      assert.deepEqual(trouble, []);
      await context.close();
    });
  }
});

describe('the functions nothing uses', { skip: !process.env.CORVANE_GRAPH }, () => {
  // Sources whose unused functions are of each rank, in files whose names are markup and a
  // right-to-left override.
  const dir = join(out, 'unused');
  const unusedPage = join(out, 'unused.html');
  let listed = [];
  before(() => {
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'api.h'), 'int api(void);\n');
    writeFileSync(join(dir, 'client.c'), '#include "api.h"\nint main(void) { return api(); }\n');
    writeFileSync(
      join(dir, '\u202Erev.c'),
      'static int dead(void) { return 0; }\nint lonely(void) { return 1; }\n',
    );
    writeFileSync(
      join(dir, '<i>m.c'),
      '#include "api.h"\nint api(void) { return 0; }\n#ifdef X\nstatic int maybe(void) { return 2; }\n' +
        '#endif\n#define MAKE(n) static int n(void) { return 3; }\nMAKE(made)\n' +
        'static int cb(void) { return 4; }\nint (*table[])(void) = { cb };\n',
    );
    const run = (args) => execFileSync(process.env.CORVANE_GRAPH, args, { cwd: dir, encoding: 'utf8' });
    run(['--format=html', '-o', unusedPage, '.']);
    listed = run(['--unused', '.']).trimEnd().split('\n');
  });

  test('are listed as --unused lists them, each a link to its function', async () => {
    const { page, context, trouble } = await open(unusedPage);
    assert.equal(listed.length, 4);
    assert.equal(await page.locator('#unused-title').textContent(), 'Unused (4)');
    assert.equal(
      await page.locator('#unused-note').textContent(),
      'Functions nothing calls or refers to that are no entry point, the surest first: ' +
        '1 certain, 1 likely, 2 possible.',
    );
    const items = page.locator('#unused > li');
    const shownLines = [];
    for (const li of await items.all()) {
      const name = await li.locator('a.name').textContent();
      const site = await li.locator('.site').textContent();
      const why = (await li.locator('.why').textContent()).trim();
      shownLines.push(`${site}: ${name} ${why}`);
    }
    assert.deepEqual(shownLines, listed);
    // Names and paths are text, each isolated from the text around it.
    assert.equal(await page.locator('#unused i').count(), 0);
    assert.deepEqual(
      await page
        .locator('#unused .name, #unused .path')
        .evaluateAll((nodes) =>
          [...new Set(nodes.map((e) => e.ownerDocument.defaultView.getComputedStyle(e).unicodeBidi))],
        ),
      ['isolate'],
    );
    await items.nth(1).locator('a.name').click();
    await shown(page);
    assert.equal(await page.locator('#sel-title').textContent(), 'lonely()');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});
