// Starts `quorvane --lsp` for xBase programs: formatting (on save by default
// for the xbase language) and each stop as an error mark at its line.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const { serverOptions, clientOptions } = require('./startup');

let client;

function start() {
  const settings = vscode.workspace.getConfiguration('quorvane');
  client = new LanguageClient('quorvane', 'Quorvane', serverOptions(settings), clientOptions(settings));
  return client.start();
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      // The dialect reaches the running server; another program needs a new one.
      if (!event.affectsConfiguration('quorvane.path')) return;
      if (client) await client.stop();
      await start();
    }),
  );
  await start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
