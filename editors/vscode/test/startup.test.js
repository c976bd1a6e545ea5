// The extension's start-up without VS Code: the server it starts, with the
// options its client sends, over stdio; against a scripted server, and
// against the built quorvane when QUORVANE_BINARY names it.
'use strict';

const assert = require('node:assert');
const { spawn } = require('node:child_process');
const path = require('node:path');
const test = require('node:test');
const { createMessageConnection, StreamMessageReader, StreamMessageWriter } = require('vscode-jsonrpc/node');
const { LANGUAGES, STYLE_SETTINGS, serverOptions, clientOptions } = require('../startup');
const manifest = require('../package.json');

function settings(values) {
  return { get: (name) => values[name] };
}

// The server as vscode-languageclient starts an Executable: the command with its arguments, on stdio.
function startServer(options) {
  const child = spawn(options.command, options.args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = createMessageConnection(new StreamMessageReader(child.stdout),
                                             new StreamMessageWriter(child.stdin));
  connection.listen();
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { connection, exited };
}

async function initialize(connection, options) {
  return connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: {},
    initializationOptions: options.initializationOptions,
  });
}

async function stop({ connection, exited }) {
  await connection.sendRequest('shutdown');
  connection.sendNotification('exit');
  const code = await exited;
  connection.dispose();
  return code;
}

test('the settings choose the program and the dialect', () => {
  assert.deepStrictEqual(serverOptions(settings({})), { command: 'quorvane', args: ['--lsp'] });
  assert.deepStrictEqual(serverOptions(settings({ path: ' ' })).command, 'quorvane');
  assert.deepStrictEqual(serverOptions(settings({ path: '/opt/q/quorvane' })).command, '/opt/q/quorvane');
  assert.deepStrictEqual(clientOptions(settings({ dialect: 'xbase' })).initializationOptions, { dialect: 'xbase' });
  assert.deepStrictEqual(clientOptions(settings({ dialect: 'cobol' })).initializationOptions, {});
  // The layout as set, and nothing for what is left to the .editorconfig files.
  assert.deepStrictEqual(
    clientOptions(settings({ dialect: null, indent: 4, caseIndent: false, continuation: null })).initializationOptions,
    { indent: 4, caseIndent: false });
  const selector = clientOptions(settings({})).documentSelector;
  for (const language of ['xbase', 'harbour', 'clipper', 'foxpro', 'dbase']) {
    assert.ok(selector.some((entry) => entry.language === language), language);
  }
  assert.ok(selector.some((entry) => entry.pattern === '**/*.{prg,PRG,Prg}'));
  assert.strictEqual(clientOptions(settings({})).synchronize.configurationSection, 'quorvane');
});

test('every layout setting the client sends is declared', () => {
  const declared = manifest.contributes.configuration.properties;
  for (const name of ['dialect', ...STYLE_SETTINGS]) {
    assert.ok(declared[`quorvane.${name}`], name);
    assert.strictEqual(declared[`quorvane.${name}`].default, null, `${name}: unset leaves .editorconfig to say`);
  }
});

test('the server is started as --lsp with the dialect in its initialization options', async () => {
  const values = { path: path.join(__dirname, 'scripted-server.js'), dialect: 'xbase' };
  const server = startServer(serverOptions(settings(values)));
  const answer = await initialize(server.connection, clientOptions(settings(values)));
  assert.strictEqual(answer.capabilities.documentFormattingProvider, true);
  const received = await server.connection.sendRequest('test/received');
  assert.deepStrictEqual(received.args, ['--lsp']);
  assert.deepStrictEqual(received.initialize.initializationOptions, { dialect: 'xbase' });
  assert.strictEqual(await stop(server), 0);
});

test('the built quorvane answers the extension as it starts it', { skip: !process.env.QUORVANE_BINARY }, async () => {
  const values = { path: process.env.QUORVANE_BINARY, dialect: 'xbase' };
  const server = startServer(serverOptions(settings(values)));
  const answer = await initialize(server.connection, clientOptions(settings(values)));
  assert.strictEqual(answer.capabilities.documentFormattingProvider, true);
  server.connection.sendNotification('initialized', {});
  const diagnostics = new Promise((resolve) =>
    server.connection.onNotification('textDocument/publishDiagnostics', resolve));
  const uri = 'file:///work/STOCK.PRG';
  // Under xbase, FOR ... NEXT is a block: a stop only then.
  server.connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri, languageId: LANGUAGES[0], version: 1, text: 'FOR I := 1 TO 3\r\n? I\r\n' },
  });
  const published = await diagnostics;
  assert.strictEqual(published.diagnostics.length, 1);
  assert.strictEqual(published.diagnostics[0].range.start.line, 0);
  server.connection.sendNotification('textDocument/didChange', {
    textDocument: { uri, version: 2 },
    contentChanges: [{ text: 'FOR I := 1 TO 3\r\n? I\r\nNEXT\r\n' }],
  });
  const edits = await server.connection.sendRequest('textDocument/formatting', {
    textDocument: { uri },
    options: { tabSize: 4, insertSpaces: true },
  });
  assert.deepStrictEqual(edits, [
    { range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } }, newText: '   ' },
  ]);
  assert.strictEqual(await stop(server), 0);
});
