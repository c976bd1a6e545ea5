// How the extension starts the server, apart from VS Code itself so that a
// test can run it: the program and its arguments, and what the client
// sends and watches. `settings` is a WorkspaceConfiguration of the section
// "quorvane" (anything with get(name)).
'use strict';

// The language ids of xBase programs that other extensions give them, and ours.
const LANGUAGES = ['xbase', 'harbour', 'clipper', 'foxpro', 'dbase'];
const DIALECTS = ['dbase', 'xbase'];
// The layout settings the server takes by these names, over each program's
// .editorconfig files; one left unset (null) leaves those files to say.
const STYLE_SETTINGS = ['indent', 'caseIndent', 'routineIndent', 'commentColumn', 'preprocessor',
                        'continuation', 'trimTrailingWhitespace', 'style'];

function initializationOptions(settings) {
  const options = {};
  const dialect = settings.get('dialect');
  if (DIALECTS.includes(dialect)) options.dialect = dialect;
  for (const name of STYLE_SETTINGS) {
    const value = settings.get(name);
    if (value !== null && value !== undefined) options[name] = value;
  }
  return options;
}

function serverOptions(settings) {
  const path = settings.get('path');
  return {
    command: typeof path === 'string' && path.trim() !== '' ? path : 'quorvane',
    args: ['--lsp'],
  };
}

function clientOptions(settings) {
  return {
    documentSelector: [
      ...LANGUAGES.map((language) => ({ language })),
      // A .prg file that no extension gave a language to.
      { scheme: 'file', pattern: '**/*.{prg,PRG,Prg}' },
    ],
    initializationOptions: initializationOptions(settings),
    // The server takes the dialect and the layout from the section "quorvane" whenever it changes.
    synchronize: { configurationSection: 'quorvane' },
  };
}

module.exports = { LANGUAGES, STYLE_SETTINGS, serverOptions, clientOptions };
