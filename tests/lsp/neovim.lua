-- Neovim's built-in client against corvane-graph --lsp: opens main.c of a copy of the
-- example, asks for its call hierarchy, edits the buffer and asks again, and writes the
-- answers, one a line, to $CORVANE_LSP_OUT. With $CORVANE_LSP_SHOW set it leaves the
-- editor open on the quickfix list of skip_blanks's callers instead (for a screenshot).
local graph = os.getenv('CORVANE_GRAPH')
local root = os.getenv('CORVANE_LSP_ROOT')
local out = os.getenv('CORVANE_LSP_OUT')
local show = os.getenv('CORVANE_LSP_SHOW')
local setup = os.getenv('CORVANE_LSP_SETUP')
local bare = os.getenv('CORVANE_LSP_BARE')  -- a copy of the example in no git checkout
local lines = {}
local function put(text) table.insert(lines, text) end
local function finish(status)
  if out then vim.fn.writefile(lines, out) end
  vim.cmd(status == 0 and 'qall!' or 'cquit!')
end

vim.cmd('edit ' .. vim.fn.fnameescape(root .. '/main.c'))
local buf = vim.api.nvim_get_current_buf()
local indexed = false
local config = {
  name = 'corvane-graph',
  cmd = { graph, '--lsp' },
  root_dir = root,
  handlers = {
    ['window/logMessage'] = function(_, result)
      if result.message:match('^indexed ') then indexed = true end
    end,
  },
}
-- vim.lsp.start came with Neovim 0.8; before it a client is started and attached apart.
local client_id
if vim.lsp.start then
  client_id = vim.lsp.start(config)
else
  client_id = vim.lsp.start_client(config)
  vim.lsp.buf_attach_client(buf, client_id)
end
if not vim.wait(10000, function() return indexed end, 20) then
  put('no answer from the server')
  return finish(1)
end

local function rel(uri) return (vim.uri_to_fname(uri):gsub('^' .. vim.pesc(root) .. '/', '')) end
local function where(r) return string.format('%d:%d-%d:%d', r.start.line, r.start.character, r['end'].line, r['end'].character) end
local function request(method, params)
  local answers = vim.lsp.buf_request_sync(buf, method, params, 5000)
  for _, answer in pairs(answers or {}) do
    if answer.err then return nil, answer.err end
    return answer.result
  end
end
local function item_at(file, line, character)
  local items = request('textDocument/prepareCallHierarchy', {
    textDocument = { uri = vim.uri_from_fname(root .. '/' .. file) },
    position = { line = line, character = character },
  })
  return items and items[1]
end
local function hierarchy(label, item)
  put(string.format('%s: %s %s %s', label, item.name, rel(item.uri), where(item.selectionRange)))
  for _, call in ipairs(request('callHierarchy/incomingCalls', { item = item }) or {}) do
    local ranges = {}
    for _, r in ipairs(call.fromRanges) do table.insert(ranges, where(r)) end
    put(string.format('  incoming %s %s %s', call.from.name, rel(call.from.uri), table.concat(ranges, ' ')))
  end
  for _, call in ipairs(request('callHierarchy/outgoingCalls', { item = item }) or {}) do
    local ranges = {}
    for _, r in ipairs(call.fromRanges) do table.insert(ranges, where(r)) end
    put(string.format('  outgoing %s %s %s', call.to.name, rel(call.to.uri), table.concat(ranges, ' ')))
  end
end

-- On main's name, and on the call of evaluate in its body.
hierarchy('main', item_at('main.c', 12, 4))
hierarchy('call of evaluate', item_at('main.c', 18, 12))
hierarchy('parse_expr', item_at('parse.c', 41, 5))

-- An edit of the buffer: a call of dump_tree before exit. The client sends it as didChange.
vim.api.nvim_buf_set_lines(buf, 23, 23, false, { '    dump_tree(0, 0);' })
hierarchy('after the edit, dump_tree', item_at('main.c', 23, 4))

-- The editor's own command, as a user gives it: the callers of skip_blanks, on its name in
-- parse.c, into the quickfix list.
vim.cmd('edit ' .. vim.fn.fnameescape(root .. '/parse.c'))
if vim.lsp.start then
  vim.lsp.start(config)
else
  vim.lsp.buf_attach_client(0, client_id)
end
vim.api.nvim_win_set_cursor(0, { 7, 12 })
vim.fn.setqflist({})
vim.lsp.buf.incoming_calls()
vim.wait(5000, function() return #vim.fn.getqflist() > 0 end, 20)
for _, entry in ipairs(vim.fn.getqflist()) do
  put(string.format('quickfix %s:%d:%d %s', rel(vim.uri_from_bufnr(entry.bufnr)), entry.lnum, entry.col, entry.text))
end
if show then return end

-- The sites format read back by the quickfix list, as :cgetexpr reads a compiler's lines.
vim.g.corvane_sites = vim.fn.systemlist({ graph, '--format=sites', '--callers=skip_blanks', '--depth=1', root })
vim.fn.setqflist({})
vim.cmd('cgetexpr g:corvane_sites')
for _, entry in ipairs(vim.fn.getqflist()) do
  put(string.format('sites %s:%d:%d valid=%d %s', rel(vim.uri_from_bufnr(entry.bufnr)), entry.lnum, entry.col, entry.valid, entry.text))
end

-- The README's set-up: a C buffer gets a server of its own root, with no .git in sight:
-- the directory Neovim was started in, or the nearest above holding .corvane-graph.
if not setup then return finish(0) end
dofile(setup)
vim.cmd('filetype on')
local function setup_client(label, file)
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local b = vim.api.nvim_get_current_buf()
  vim.wait(10000, function() return next(vim.lsp.buf_get_clients(b)) ~= nil end, 20)
  for _, client in pairs(vim.lsp.buf_get_clients(b)) do
    local dir = client.config.root_dir
    dir = dir == bare and '.' or (dir:gsub('^' .. vim.pesc(bare) .. '/', ''))
    local symbols = {}
    local answers = vim.lsp.buf_request_sync(b, 'textDocument/documentSymbol',
      { textDocument = { uri = vim.uri_from_bufnr(b) } }, 5000)
    for _, answer in pairs(answers or {}) do
      for _, symbol in ipairs(answer.result or {}) do table.insert(symbols, symbol.name) end
    end
    put(string.format('set-up %s: %s at %s, symbols %s', label, client.name, dir, table.concat(symbols, ' ')))
  end
end
vim.cmd('cd ' .. vim.fn.fnameescape(bare))
setup_client('started in the root', bare .. '/eval.c')
vim.fn.mkdir(bare .. '/sub', 'p')
vim.fn.writefile({}, bare .. '/sub/.corvane-graph')
vim.fn.writefile({ 'int extra(void) { return 0; }' }, bare .. '/sub/extra.c')
vim.cmd('cd /')
setup_client('marked by .corvane-graph', bare .. '/sub/extra.c')
finish(0)
