" Quorvane for Vim and Neovim: re-indent a .prg buffer before it is saved.
" The whole buffer goes through `quorvane --unix -` (Vim hands it over with
" LF after each line, which only --unix reads as line ends); on a stop the
" buffer stays as it was and the stop is shown, so nothing is lost. Source it
" from your vimrc (`source /path/to/quorvane.vim`), or copy it into
" ~/.vim/plugin/. `let g:quorvane_command = 'quorvane --unix --dialect xbase -'`
" for Clipper code. The buffer's file is named with --stdin-filename, so that
" its .editorconfig files give the layout a run would give it.

if !exists('g:quorvane_command')
  let g:quorvane_command = 'quorvane --unix -'
endif

" The command with the buffer's file named before its final '-'.
function! s:QuorvaneCommand() abort
  let l:file = expand('%:p')
  if l:file ==# '' || g:quorvane_command !~# ' -$'
    return g:quorvane_command
  endif
  return g:quorvane_command[: -2] . '--stdin-filename ' . shellescape(l:file) . ' -'
endfunction

function! QuorvaneFormat() abort
  let l:output = systemlist(s:QuorvaneCommand(), getline(1, '$'))
  if v:shell_error != 0
    " The filter wrote nothing but the report and the line to look at.
    echohl ErrorMsg
    echomsg join(l:output, ' ')
    echohl None
    return
  endif
  if l:output ==# getline(1, '$')
    return
  endif
  let l:view = winsaveview()
  call setline(1, l:output)
  if line('$') > len(l:output)
    silent execute (len(l:output) + 1) . ',$delete _'
  endif
  call winrestview(l:view)
endfunction

augroup quorvane
  autocmd!
  autocmd BufWritePre *.prg,*.PRG,*.Prg call QuorvaneFormat()
augroup END
