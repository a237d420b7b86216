#!/usr/bin/env python3
"""corvane-graph --lsp on a workspace (Linux 6.1), side by side with the batch JSON run.

Each round runs the batch `corvane-graph --format json -o FILE DIR` and then a server on
DIR, timed from the initialize request to the log message that ends the first indexing;
the server's resident memory is read from /proc after it. On the last round's server, one
file is opened and edited through didChange (a call of a function defined elsewhere put in
and taken out in turn), each edit followed by incomingCalls of that function until the
answer shows it: the latency of an edit. Then prepareCallHierarchy and incomingCalls on the
unchanged graph. Medians and worsts are printed, as a table with --markdown.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path


class Server:
    def __init__(self, exe):
        self.p = subprocess.Popen([exe, '--lsp'], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 0
        self.log = []

    def send(self, obj):
        body = json.dumps(obj).encode()
        self.p.stdin.write(b'Content-Length: %d\r\n\r\n' % len(body) + body)
        self.p.stdin.flush()

    def receive_raw(self):
        header = self.p.stdout.readline()
        if not header:
            raise RuntimeError('the server ended')
        while not header.endswith(b'\r\n\r\n'):
            header += self.p.stdout.readline()
        length = int(header.split(b'Content-Length:')[1].split(b'\r\n')[0])
        return self.p.stdout.read(length)

    def receive(self):
        return json.loads(self.receive_raw())

    def request_raw(self, method, params):
        """Returns the bytes of the answer, not parsed: a large answer costs the client
        more to parse than the server to make."""
        self.next_id += 1
        rid = self.next_id
        self.send({'jsonrpc': '2.0', 'id': rid, 'method': method, 'params': params})
        tag = b'{"jsonrpc":"2.0","id":%d,"result":' % rid
        while True:
            body = self.receive_raw()
            if body.startswith(tag):
                return body
            m = json.loads(body)
            if m.get('method') == 'window/logMessage':
                self.log.append(m['params']['message'])

    def notify(self, method, params):
        self.send({'jsonrpc': '2.0', 'method': method, 'params': params})

    def request(self, method, params):
        self.next_id += 1
        rid = self.next_id
        self.send({'jsonrpc': '2.0', 'id': rid, 'method': method, 'params': params})
        while True:
            m = self.receive()
            if m.get('id') == rid and 'method' not in m:
                if 'error' in m:
                    raise RuntimeError(m['error'])
                return m['result']
            if m.get('method') == 'window/logMessage':
                self.log.append(m['params']['message'])

    def wait_log(self, prefix):
        while True:
            m = self.receive()
            if m.get('method') == 'window/logMessage':
                self.log.append(m['params']['message'])
                if m['params']['message'].startswith(prefix):
                    return m['params']['message']

    def memory_kb(self):
        status = Path(f'/proc/{self.p.pid}/status').read_text()
        fields = dict(line.split(':', 1) for line in status.splitlines() if ':' in line)
        return int(fields['VmRSS'].split()[0]), int(fields['VmHWM'].split()[0])

    def stop(self):
        self.request('shutdown', None)
        self.notify('exit', None)
        return self.p.wait()


def start_indexed(exe, root, index=False):
    """A server on `root`, timed to the end of its first reading; `index` is the file of its
    saved index, or False for none (each round then reads the sources)."""
    began = time.perf_counter()
    s = Server(exe)
    uri = Path(root).resolve().as_uri()
    s.request('initialize', {'processId': os.getpid(), 'rootUri': uri,
                             'workspaceFolders': [{'uri': uri, 'name': 'w'}],
                             'capabilities': {}, 'initializationOptions': {'index': index}})
    s.notify('initialized', {})
    message = s.wait_log('indexed ')
    return s, time.perf_counter() - began, message


def batch(exe, root, out):
    began = time.perf_counter()
    subprocess.run([exe, '--format', 'json', '-o', out, root], stderr=subprocess.DEVNULL,
                   check=False)
    return time.perf_counter() - began


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--corpus', default=os.environ.get('CORVANE_CORPUS', '/work/corpus'))
    ap.add_argument('--graph', default='build/default/corvane-graph')
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--edits', type=int, default=60)
    ap.add_argument('--queries', type=int, default=200)
    ap.add_argument('--edited', default='kernel/sched/core.c', help='the file edited')
    ap.add_argument('--callee', default='mutex_lock', help='the function whose callers change')
    ap.add_argument('--callee-file', default='kernel/locking/mutex.c')
    ap.add_argument('--out', default='/tmp/corvane-lsp-bench.json')
    ap.add_argument('--markdown', action='store_true')
    ap.add_argument('--no-saved', action='store_true',
                    help='leave out the servers that save and start from an index')
    a = ap.parse_args()
    root = str(Path(a.corpus, 'linux-source-6.1').resolve())

    batch_times, index_times, rss, hwm = [], [], [], []
    server = None
    for r in range(a.rounds):
        batch_times.append(batch(a.graph, root, a.out))
        s, took, _ = start_indexed(a.graph, root)
        index_times.append(took)
        now, peak = s.memory_kb()
        rss.append(now)
        hwm.append(peak)
        if r + 1 < a.rounds:
            s.stop()
        else:
            server = s
    os.unlink(a.out)

    # A server that starts from the index a server before it saved.
    from_saved, saved_rss, saved_bytes = float('nan'), 0, 0
    if not a.no_saved:
        saved = a.out + '.index'
        start_indexed(a.graph, root, saved)[0].stop()
        s, from_saved, _ = start_indexed(a.graph, root, saved)
        saved_rss, _ = s.memory_kb()
        s.stop()
        saved_bytes = os.path.getsize(saved)
        os.unlink(saved)

    s = server
    edited = Path(root, a.edited)
    uri = edited.as_uri()
    text = edited.read_text(encoding='utf-8', errors='surrogateescape')
    s.notify('textDocument/didOpen', {'textDocument': {'uri': uri, 'languageId': 'c',
                                                       'version': 1, 'text': text}})
    callee_uri = Path(root, a.callee_file).as_uri()
    symbols = s.request('textDocument/documentSymbol', {'textDocument': {'uri': callee_uri}})
    target = next(x for x in symbols if x['name'] == a.callee)
    [item] = s.request('textDocument/prepareCallHierarchy', {
        'textDocument': {'uri': callee_uri}, 'position': target['selectionRange']['start']})
    # The edit goes into the body of the edited file's last function, at its first line.
    mine = s.request('textDocument/documentSymbol', {'textDocument': {'uri': uri}})
    host = mine[-1]
    lines = text.split('\n')
    line = next(i for i in range(host['range']['start']['line'], len(lines))
                if lines[i].startswith('{')) + 1
    call = f'\t{a.callee}(0);\n'

    # The edited function as a caller, in the server's compact JSON.
    mark = ('{"from":{"name":%s,"kind":12,"detail":%s' %
            (json.dumps(host['name']), json.dumps(a.edited))).encode()

    def callers():
        return s.request_raw('callHierarchy/incomingCalls', {'item': item}).count(mark)

    before = callers()
    edit_ms = []
    version = 1
    for k in range(a.edits):
        version += 1
        insert = k % 2 == 0
        change = ({'range': {'start': {'line': line, 'character': 0},
                             'end': {'line': line, 'character': 0}}, 'text': call} if insert else
                  {'range': {'start': {'line': line, 'character': 0},
                             'end': {'line': line + 1, 'character': 0}}, 'text': ''})
        began = time.perf_counter()
        s.notify('textDocument/didChange', {'textDocument': {'uri': uri, 'version': version},
                                            'contentChanges': [change]})
        want = before + 1 if insert else before
        while callers() != want:
            pass
        edit_ms.append((time.perf_counter() - began) * 1000)

    query_ms = []
    for _ in range(a.queries):
        began = time.perf_counter()
        s.request('textDocument/prepareCallHierarchy', {
            'textDocument': {'uri': callee_uri}, 'position': target['selectionRange']['start']})
        s.request('callHierarchy/outgoingCalls', {'item': item})
        query_ms.append((time.perf_counter() - began) * 1000)
    incoming_ms = []
    for _ in range(a.queries):
        began = time.perf_counter()
        answer = s.request_raw('callHierarchy/incomingCalls', {'item': item})
        incoming_ms.append((time.perf_counter() - began) * 1000)
    answer = json.loads(answer)['result']
    status = s.stop()

    med = statistics.median
    rows = [
        ('batch JSON run, s (median)', f'{med(batch_times):.2f}', ', '.join(f'{t:.2f}' for t in batch_times)),
        ('server: initialize to index done, s (median)', f'{med(index_times):.2f}', ', '.join(f'{t:.2f}' for t in index_times)),
        ('server resident after indexing, MB (max)', f'{max(rss) / 1024:.0f}', ', '.join(f'{x / 1024:.0f}' for x in rss)),
        ('server peak resident, MB (max)', f'{max(hwm) / 1024:.0f}', ', '.join(f'{x / 1024:.0f}' for x in hwm)),
        ('server: initialize to index done, from a saved index, s', f'{from_saved:.2f}', f'resident {saved_rss / 1024:.0f} MB, index {saved_bytes / 1e6:.0f} MB'),
        (f'didChange to incomingCalls of {a.callee} showing it, ms (median)', f'{med(edit_ms):.1f}', f'worst {max(edit_ms):.1f} of {len(edit_ms)}'),
        ('prepareCallHierarchy + outgoingCalls, unchanged graph, ms (median)', f'{med(query_ms):.2f}', f'worst {max(query_ms):.2f} of {len(query_ms)}'),
        (f'incomingCalls of {a.callee} ({len(answer)} callers), unchanged graph, ms (median)', f'{med(incoming_ms):.2f}', f'worst {max(incoming_ms):.2f} of {len(incoming_ms)}'),
    ]
    if a.markdown:
        print('| measure | value | runs |')
        print('|---|---:|---|')
        for r in rows:
            print(f'| {r[0]} | {r[1]} | {r[2]} |')
    else:
        for r in rows:
            print(f'{r[0]:<75} {r[1]:>8}  {r[2]}')
    print(f'server exit status {status}; {s.log[0] if s.log else ""}', file=sys.stderr)


if __name__ == '__main__':
    main()
