// The client side of tabforge-lsp in VS Code: starts the server for the
// resource sources and hands it the settings of the "tabforge" section.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// The settings as the server reads them (initializationOptions and
// workspace/didChangeConfiguration take the same members).
function settings() {
  const c = vscode.workspace.getConfiguration('tabforge');
  return {
    configurations: c.get('configurations'),
    codePage: c.get('codePage'),
    language: c.get('language'),
    includeDirectories: c.get('includeDirectories'),
    header: c.get('header'),
    charset: c.get('charset'),
    warn: c.get('warn'),
  };
}

function activate(context) {
  const command = vscode.workspace.getConfiguration('tabforge').get('serverPath') || 'tabforge-lsp';
  const serverOptions = { run: { command }, debug: { command } };
  const clientOptions = {
    documentSelector: [{ scheme: 'file', language: 'tabforge' }],
    synchronize: { configurationSection: 'tabforge' },
    initializationOptions: settings(),
  };
  client = new LanguageClient('tabforge', 'tabforge-lsp', serverOptions, clientOptions);
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
