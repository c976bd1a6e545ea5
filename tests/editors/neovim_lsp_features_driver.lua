-- Drives the Neovim recipe headless for neovim_lsp_features.sh: the outline
-- of a program through the client's own document_symbol handling, and a
-- stop's quick fix through vim.lsp.buf.code_action, chosen as a user
-- chooses it and applied by the client, then saved; writes what it saw
-- into result.txt.
local lines = {}
local function attached()
  return vim.wait(10000, function()
    for _, client in pairs(vim.lsp.buf_get_clients(0)) do
      if client.initialized then return true end
    end
    return false
  end, 20)
end

vim.cmd('edit SYMBOLS.PRG')
if not attached() then table.insert(lines, 'SYMBOLS.PRG: no server') end
local params = { textDocument = vim.lsp.util.make_text_document_params() }
for _, answer in pairs(vim.lsp.buf_request_sync(0, 'textDocument/documentSymbol', params, 5000) or {}) do
  for _, item in ipairs(vim.lsp.util.symbols_to_items(answer.result or {}, 0)) do
    table.insert(lines, string.format('symbol %d %s', item.lnum, item.text))
  end
end

vim.cmd('edit FIX.PRG')
if not attached() then table.insert(lines, 'FIX.PRG: no server') end
vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 20)
for _, diagnostic in ipairs(vim.diagnostic.get(0)) do
  table.insert(lines, string.format('diagnostic %d %s', diagnostic.lnum, diagnostic.message))
  vim.api.nvim_win_set_cursor(0, { diagnostic.lnum + 1, 0 })
end
-- The user picks the first fix offered.
vim.ui.select = function(items, _, on_choice)
  for _, item in ipairs(items) do table.insert(lines, 'offered ' .. item[2].title) end
  on_choice(items[1], 1)
end
local before = vim.api.nvim_buf_get_changedtick(0)
vim.lsp.buf.code_action()
vim.wait(10000, function() return vim.api.nvim_buf_get_changedtick(0) ~= before end, 20)
vim.wait(10000, function() return #vim.diagnostic.get(0) == 0 end, 20)
table.insert(lines, string.format('diagnostics after the fix %d', #vim.diagnostic.get(0)))
vim.cmd('write')
vim.fn.writefile(lines, 'result.txt')
vim.cmd('qall!')
