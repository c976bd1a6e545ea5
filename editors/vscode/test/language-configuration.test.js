// The language configuration VS Code reads for the xbase language: its
// patterns compiled as VS Code compiles them (a pattern and its flags), and
// tried on the lines of each kind of block.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const root = path.join(__dirname, '..');
const configuration = JSON.parse(fs.readFileSync(path.join(root, 'language-configuration.json'), 'utf8'));
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));

function regex(rule) {
  return typeof rule === 'string' ? new RegExp(rule) : new RegExp(rule.pattern, rule.flags);
}

// Each line, whether `pattern` must take it.
function expectLines(pattern, table) {
  for (const [line, wanted] of table) {
    assert.strictEqual(pattern.test(line), wanted, `${pattern} on ${JSON.stringify(line)}`);
  }
}

test('the xbase language takes the configuration, and the package ships it', () => {
  const language = manifest.contributes.languages.find((entry) => entry.id === 'xbase');
  assert.strictEqual(language.configuration, './language-configuration.json');
  assert.ok(fs.existsSync(path.join(root, language.configuration)));
});

test('comments: && toggles a line (every dialect reads it), /* */ a block', () => {
  assert.strictEqual(configuration.comments.lineComment, '&&');
  assert.deepStrictEqual(configuration.comments.blockComment, ['/*', '*/']);
  assert.deepStrictEqual(configuration.brackets, [['(', ')'], ['[', ']'], ['{', '}']]);
});

test('a line that opens or divides a block indents the next', () => {
  expectLines(regex(configuration.indentationRules.increaseIndentPattern), [
    ['DO WHILE .NOT. EOF()', true], ['   do  while x', true], ['IF PAID', true], ['Else', true],
    ['ELSEIF b', true], ['DO CASE', true], ['CASE n == 1', true], ['OTHERWISE', true], ['FOR i := 1 TO 10', true],
    ['for each x in a', true], ['SWITCH n', true], ['BEGIN SEQUENCE', true], ['RECOVER USING e', true],
    ['TRY', true], ['CATCH e', true], ['WITH OBJECT o', true], ['SCAN FOR x', true], ['TEXT', true],
    ['FUNCTION Main()', true], ['STATIC PROCEDURE Log( c )', true], ['PROC Total', true], ['METHOD New() CLASS P', true],
    ['CLASS Point INHERIT Base', true], ['DEFINE CLASS Form1 AS Form', true], ['CREATE CLASS Foo', true],
    ['? x', false], ['ENDIF', false], ['x := 1', false], ['* IF x', false], ['&& for each', false],
    ['ifx := 2', false], ['case := 3', false], ['CLASS VAR nCount', false], ['IFDEF', false], ['FORMAT', false],
  ]);
});

test('a closing or dividing keyword goes out a level as it is typed', () => {
  expectLines(regex(configuration.indentationRules.decreaseIndentPattern), [
    ['ENDIF', true], ['   enddo', true], ['EndCase', true], ['END', true], ['END SEQUENCE', true], ['NEXT', true],
    ['NEXT i', true], ['ELSE', true], ['ELSEIF x', true], ['CASE a', true], ['OTHERWISE', true], ['DEFAULT', true],
    ['RECOVER', true], ['CATCH e', true], ['FINALLY', true], ['ENDCLASS', true], ['ENDDEFINE', true],
    ['ENDFUNC', true], ['ENDTEXT', true],
    ['ENDING := 1', false], ['NEXTVAL = 2', false], ['DEFAULT x TO 1', false], ['? "ENDIF"', false],
    ['endif := .T.', false], ['  x', false],
  ]);
});

test('comment and preprocessor lines leave the indentation as it is', () => {
  expectLines(regex(configuration.indentationRules.unIndentedLinePattern), [
    ['* IF x', true], ['   && note', true], ['// ENDIF', true], ['NOTE a remark', true], ['#ifdef __HARBOUR__', true],
    ['IF x', false], ['NOTES := 1', false],
  ]);
});

test('Enter indents after an opening line and around a continued statement', () => {
  const [opens, continues, ends] = configuration.onEnterRules;
  expectLines(regex(opens.beforeText), [['IF a', true], ['  do case', true], ['? a', false], ['endif', false]]);
  assert.strictEqual(opens.action.indent, 'indent');
  // "x := a + ;" after an ordinary line: the next line goes in; after the continued line, out again.
  assert.ok(regex(continues.beforeText).test('x := a + ;'));
  assert.ok(regex(continues.previousLineText).test('? y'));
  assert.ok(!regex(continues.previousLineText).test('y := b + ;'));
  assert.ok(!regex(continues.beforeText).test('* a comment;'));
  assert.strictEqual(continues.action.indent, 'indent');
  assert.ok(regex(ends.beforeText).test('   b'));
  assert.ok(regex(ends.previousLineText).test('x := a + ;'));
  assert.ok(!regex(ends.beforeText).test('   b + ;'));
  assert.strictEqual(ends.action.indent, 'outdent');
});

test('the settings it contributes are declared', () => {
  const properties = manifest.contributes.configuration.properties;
  assert.deepStrictEqual(Object.keys(properties).sort(), [
    'quorvane.caseIndent', 'quorvane.commentColumn', 'quorvane.continuation', 'quorvane.dialect', 'quorvane.indent',
    'quorvane.path', 'quorvane.preprocessor', 'quorvane.routineIndent', 'quorvane.style', 'quorvane.trace.server',
    'quorvane.trimTrailingWhitespace']);
  for (const [name, property] of Object.entries(properties)) {
    assert.ok(property.description || property.markdownDescription, `${name} is described`);
    assert.ok('default' in property, `${name} has a default`);
  }
  assert.deepStrictEqual(manifest.contributes.configurationDefaults['[xbase]'],
                         { 'editor.formatOnSave': true, 'editor.formatOnType': true });
});
