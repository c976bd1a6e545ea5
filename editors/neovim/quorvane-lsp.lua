-- Quorvane's language server in Neovim (0.7 and later): every *.prg buffer
-- is re-indented as a run would on save, and a program whose blocks do not
-- balance gets the stop as an error mark at its line (the buffer is then
-- saved as it is). Load it from init.lua with
--   dofile('/path/to/quorvane-lsp.lua')
-- or put it under ~/.config/nvim/plugin/. Settings, before it is loaded:
--   vim.g.quorvane_command = 'quorvane'   -- the program, if not on PATH
--   vim.g.quorvane_dialect = 'xbase'      -- the block rules: dbase (default) or xbase
local patterns = { '*.prg', '*.PRG', '*.Prg' }

-- Neovim must count a program's lines as the server does. A file of CR LF
-- ends is read as 'dos' and one of lone CRs (old Macintosh ends) as 'mac',
-- so that each line of the buffer is a line of the program; a CR within a
-- file of LF ends stays a byte of its line (^M), which the server knows.
for _, format in ipairs({ 'dos', 'mac' }) do
  if not vim.tbl_contains(vim.opt.fileformats:get(), format) then vim.opt.fileformats:append(format) end
end
local client_id = nil

local function attach(args)
  local client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then
    local init_options = vim.empty_dict()
    if vim.g.quorvane_dialect then init_options = { dialect = vim.g.quorvane_dialect } end
    client_id = vim.lsp.start_client({
      name = 'quorvane',
      cmd = { vim.g.quorvane_command or 'quorvane', '--lsp' },
      root_dir = vim.fn.getcwd(),
      init_options = init_options,
    })
  end
  if client_id then vim.lsp.buf_attach_client(args.buf, client_id) end
end

-- Applies the server's formatting edits (in order, apart) to buffer `bufnr`
-- as one change of the lines they span: one undo step, and one change for
-- the client's sync to work out. Applied one by one, as Neovim applies
-- edits, a save of 100,000 lines takes seconds in its incremental sync.
local function apply_edits(bufnr, edits, offset_encoding)
  if #edits == 0 then return end
  local first = edits[1].range.start.line
  local last = edits[#edits].range['end'].line
  local lines = vim.api.nvim_buf_get_lines(bufnr, first, last + 1, false)
  local starts, size = {}, 0
  for index, line in ipairs(lines) do
    starts[index] = size
    size = size + #line + 1
  end
  local text = table.concat(lines, '\n')
  local function byte_of(position)
    local index = position.line - first + 1
    local line = lines[index]
    if not line then return #text end
    local column = position.character
    if offset_encoding ~= 'utf-8' then
      local ok, byte = pcall(vim.str_byteindex, line, column, true)
      column = ok and byte or #line
    end
    return starts[index] + math.min(column, #line)
  end
  local pieces, at = {}, 0
  for _, edit in ipairs(edits) do
    local from, to = byte_of(edit.range.start), byte_of(edit.range['end'])
    table.insert(pieces, text:sub(at + 1, from))
    -- A buffer's lines hold no line end: CR LF (of a 'dos' buffer) is one.
    table.insert(pieces, (edit.newText:gsub('\r\n', '\n')))
    at = to
  end
  table.insert(pieces, text:sub(at + 1))
  vim.api.nvim_buf_set_lines(bufnr, first, first + #lines, false, vim.split(table.concat(pieces), '\n', true))
end

local function format(bufnr)
  local client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then return end
  local response = client.request_sync('textDocument/formatting', vim.lsp.util.make_formatting_params({}), 5000, bufnr)
  if response and response.result then
    apply_edits(bufnr, response.result, client.offset_encoding)
  elseif response and response.err then
    vim.notify('quorvane: ' .. vim.inspect(response.err), vim.log.levels.WARN)
  end
end

local group = vim.api.nvim_create_augroup('quorvane_lsp', { clear = true })
vim.api.nvim_create_autocmd({ 'BufReadPost', 'BufNewFile' }, { group = group, pattern = patterns, callback = attach })
vim.api.nvim_create_autocmd('BufWritePre', {
  group = group,
  pattern = patterns,
  -- On a stop the server gives no edits, and says why once: the buffer stays as it is.
  callback = function(args) format(args.buf) end,
})
