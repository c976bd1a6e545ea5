// How the extension starts the server, apart from VS Code itself so that a
// test can run it: the program and its arguments, and what the client
// sends and watches. `settings` is a WorkspaceConfiguration of the section
// "quorvane" (anything with get(name)).
'use strict';

// The language ids of xBase programs that other extensions give them, and ours.
const LANGUAGES = ['xbase', 'harbour', 'clipper', 'foxpro', 'dbase'];
const DIALECTS = ['dbase', 'xbase'];

function serverOptions(settings) {
  const path = settings.get('path');
  return {
    command: typeof path === 'string' && path.trim() !== '' ? path : 'quorvane',
    args: ['--lsp'],
  };
}

function clientOptions(settings) {
  const dialect = settings.get('dialect');
  return {
    documentSelector: [
      ...LANGUAGES.map((language) => ({ language })),
      // A .prg file that no extension gave a language to.
      { scheme: 'file', pattern: '**/*.{prg,PRG,Prg}' },
    ],
    initializationOptions: DIALECTS.includes(dialect) ? { dialect } : {},
    // The server takes the dialect from the section "quorvane" whenever it changes.
    synchronize: { configurationSection: 'quorvane' },
  };
}

module.exports = { LANGUAGES, serverOptions, clientOptions };
