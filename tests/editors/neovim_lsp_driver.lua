-- Drives the Neovim recipe headless for neovim_lsp.sh: opens, waits for the
-- server, saves; writes what it saw into result.txt.
local lines = {}
-- What the server's messages put in the message area (window/showMessage).
local out_write, err_writeln = vim.api.nvim_out_write, vim.api.nvim_err_writeln
local function record(write)
  return function(text)
    if text:find('quorvane:', 1, true) then table.insert(lines, 'shown ' .. vim.trim(text)) end
    write(text)
  end
end
vim.api.nvim_out_write, vim.api.nvim_err_writeln = record(out_write), record(err_writeln)
local function attached()
  return vim.wait(10000, function()
    for _, client in pairs(vim.lsp.buf_get_clients(0)) do
      if client.initialized then return true end
    end
    return false
  end, 20)
end
for _, name in ipairs({ 'CUSTLIST.PRG', 'ORDERS.PRG', 'CR.PRG', 'CRINLF.PRG', 'MIXED.PRG' }) do
  vim.cmd('edit ' .. name)
  if not attached() then table.insert(lines, name .. ': no server') end
  vim.cmd('write')
end
vim.cmd('edit BAD.PRG')
if not attached() then table.insert(lines, 'BAD.PRG: no server') end
vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 20)
for _, diagnostic in ipairs(vim.diagnostic.get(0)) do
  table.insert(lines, string.format('diagnostic %d %d %s', diagnostic.lnum, diagnostic.severity, diagnostic.message))
end
vim.cmd('write')
vim.cmd('write')  -- the user is told once for each stop
vim.fn.writefile(lines, 'result.txt')
vim.cmd('qall!')
