#!/usr/bin/env node
// A language server that plays a script: it answers initialize with the
// capabilities quorvane gives, and answers every later request with what
// it received (its arguments and the initialize parameters), so the test
// sees what the extension's start-up sent.
'use strict';

const { createMessageConnection, StreamMessageReader, StreamMessageWriter } = require('vscode-jsonrpc/node');

const connection = createMessageConnection(new StreamMessageReader(process.stdin),
                                           new StreamMessageWriter(process.stdout));
let initialize = null;
connection.onRequest('initialize', (params) => {
  initialize = params;
  return {
    capabilities: { textDocumentSync: { openClose: true, change: 1 }, documentFormattingProvider: true },
  };
});
connection.onRequest('test/received', () => ({ args: process.argv.slice(2), initialize }));
connection.onRequest('shutdown', () => null);
connection.onNotification('exit', () => process.exit(0));
connection.listen();
