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

local group = vim.api.nvim_create_augroup('quorvane_lsp', { clear = true })
vim.api.nvim_create_autocmd({ 'BufReadPost', 'BufNewFile' }, { group = group, pattern = patterns, callback = attach })
vim.api.nvim_create_autocmd('BufWritePre', {
  group = group,
  pattern = patterns,
  callback = function()
    -- On a stop the server gives no edits, and says why once: the buffer stays as it is.
    if vim.lsp.buf.format then
      vim.lsp.buf.format({ timeout_ms = 5000, name = 'quorvane' })  -- 0.8 and later
    else
      vim.lsp.buf.formatting_sync(nil, 5000)  -- 0.7
    end
  end,
})
