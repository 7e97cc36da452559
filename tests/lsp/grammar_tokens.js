// Tokenizes files with the TextMate grammar of the VS Code extension,
// through the tokenizer VS Code itself uses (vscode-textmate on the
// oniguruma regular expressions of vscode-oniguruma), and prints one line
// per token that is not blank: the file's line number, the token's text as
// a JSON string and its scopes below the grammar's own.
//
//   node grammar_tokens.js MODULES_DIR GRAMMAR FILE...
const fs = require('fs');
const path = require('path');

const [modules, grammarPath, ...files] = process.argv.slice(2);
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

async function main() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  const grammar = await registry.loadGrammar('source.tabforge');
  const out = [];
  for (const file of files) {
    out.push('== ' + path.basename(file));
    let state = textmate.INITIAL;
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    lines.forEach((line, i) => {
      const result = grammar.tokenizeLine(line, state);
      for (const t of result.tokens) {
        const text = line.substring(t.startIndex, t.endIndex);
        const scopes = t.scopes.slice(1);
        if (text.trim() === '' && scopes.length === 0) continue;
        out.push(`${i + 1} ${JSON.stringify(text)} ${scopes.join(' ')}`);
      }
      state = result.ruleStack;
    });
  }
  process.stdout.write(out.join('\n') + '\n');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
