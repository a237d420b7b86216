// Starts corvane-graph --lsp and talks to it: through the protocol client library of VS Code
// (vscode-languageserver-protocol over vscode-jsonrpc), or byte by byte for frames that no
// library would send.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import * as lsp from 'vscode-languageserver-protocol/node';

export const server = process.env.CORVANE_GRAPH;

// The servers keep their saved indexes in a cache directory of the tests' own, removed at
// the end, never in the user's.
const cache = mkdtempSync(join(tmpdir(), 'corvane-lsp-cache-'));
process.on('exit', () => rmSync(cache, { recursive: true, force: true }));
process.env.XDG_CACHE_HOME = cache;

export function uriOf(path) {
  return pathToFileURL(path).href;
}

// Starts a server on the workspace folder `root` and initializes it. Options: encodings (the
// client's positionEncodings), progress and watch (the client capabilities), indexed (wait
// for the end of the first indexing, default true), args (initializationOptions.arguments),
// index (initializationOptions.index: a file, or false), options (more initializationOptions).
export async function start(root, { encodings, progress = false, watch = false, indexed = true, args, index, options } = {}) {
  const child = spawn(server, ['--lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const conn = lsp.createProtocolConnection(
    new lsp.StreamMessageReader(child.stdout),
    new lsp.StreamMessageWriter(child.stdin),
  );
  const logs = [];
  const messages = [];
  const progressValues = [];
  const registrations = [];
  // Each reading of the whole workspace ends with a log line "indexed N files in T ms".
  let readings = 0;
  let readingWaiters = [];
  const reading = (after) =>
    new Promise((resolve, reject) => {
      if (readings > after) return resolve();
      // A reading that never comes fails the test instead of holding it up.
      const timer = setTimeout(() => reject(new Error(`no reading of the workspace after ${after}`)), 60000);
      readingWaiters.push({ after, resolve: () => (clearTimeout(timer), resolve()) });
    });
  conn.onNotification(lsp.LogMessageNotification.type, (m) => {
    logs.push(m);
    if (m.message.startsWith('indexed ')) {
      ++readings;
      readingWaiters = readingWaiters.filter((w) => (w.after < readings ? (w.resolve(), false) : true));
    }
  });
  conn.onNotification(lsp.ShowMessageNotification.type, (m) => messages.push(m));
  const indexedPromise = reading(0);
  conn.onRequest(lsp.WorkDoneProgressCreateRequest.type, () => null);
  conn.onRequest(lsp.RegistrationRequest.type, (p) => {
    registrations.push(...p.registrations);
    return null;
  });
  conn.onProgress(lsp.WorkDoneProgress.type, 'corvane-graph/index', (v) => progressValues.push(v));
  conn.listen();
  const capabilities = {
    window: { workDoneProgress: progress },
    workspace: { didChangeWatchedFiles: { dynamicRegistration: watch } },
    textDocument: { callHierarchy: { dynamicRegistration: false } },
  };
  if (encodings) capabilities.general = { positionEncodings: encodings };
  const folder = uriOf(root);
  const init = await conn.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid,
    rootUri: folder,
    workspaceFolders: [{ uri: folder, name: 'workspace' }],
    capabilities,
    initializationOptions: { ...(args ? { arguments: args } : {}), ...(index !== undefined ? { index } : {}),
                             ...options },
  });
  await conn.sendNotification(lsp.InitializedNotification.type, {});
  if (indexed) await indexedPromise;
  const exited = once(child, 'exit');
  return {
    conn,
    child,
    init,
    logs,
    messages,
    progressValues,
    // The number of readings of the whole workspace so far, and a promise of the one after
    // the `after`th.
    readings: () => readings,
    reading,
    registrations,
    exited,
    stderr: () => stderr,
    async stop() {
      await conn.sendRequest(lsp.ShutdownRequest.type);
      await conn.sendNotification(lsp.ExitNotification.type);
      const [code] = await exited;
      conn.dispose();
      // The server writes nothing to standard error: its messages go to the client.
      if (stderr !== '') throw new Error(`the server wrote to standard error: ${stderr}`);
      return code;
    },
  };
}

// A client that writes raw bytes and reads back whole frames, parsed.
export class RawClient {
  constructor() {
    this.child = spawn(server, ['--lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = Buffer.alloc(0);
    this.messages = [];
    this.waiters = [];
    this.exited = once(this.child, 'exit');
    this.child.stdout.on('data', (d) => {
      this.buffer = Buffer.concat([this.buffer, d]);
      for (;;) {
        const end = this.buffer.indexOf('\r\n\r\n');
        if (end < 0) break;
        const length = Number(/Content-Length: (\d+)/.exec(this.buffer.subarray(0, end).toString())[1]);
        if (this.buffer.length < end + 4 + length) break;
        this.messages.push(JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString()));
        this.buffer = this.buffer.subarray(end + 4 + length);
      }
      this.wake();
    });
  }
  wake() {
    for (const w of this.waiters.splice(0)) w();
  }
  write(bytes) {
    this.child.stdin.write(bytes);
  }
  send(message) {
    const body = Buffer.from(JSON.stringify(message));
    this.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
  }
  // Returns the next message that `match` accepts, waiting for it.
  async next(match = () => true) {
    for (;;) {
      const at = this.messages.findIndex(match);
      if (at >= 0) return this.messages.splice(at, 1)[0];
      await new Promise((resolve) => this.waiters.push(resolve));
    }
  }
}
