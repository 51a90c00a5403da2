// Lint for the web UI. The main point is eslint-plugin-compat: the app's
// engine is Chromium 102 (browserslist in package.json), so any browser API
// newer than that is reported here instead of failing inside the app.
import compat from 'eslint-plugin-compat';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'test-results/**', 'coverage/**'] },
  {
    files: ['**/*.{ts,tsx,js}'],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: { ecmaFeatures: { jsx: true }, sourceType: 'module' },
    },
    plugins: { compat, '@typescript-eslint': tseslint.plugin },
    settings: { lintAllEsApis: true },
    rules: {
      'compat/compat': 'error',
      'no-restricted-properties': [
        'error',
        ...['toSorted', 'toReversed', 'toSpliced', 'findLast', 'findLastIndex'].map((property) => ({
          property,
          message: 'Not available in Chromium 102 (the app engine).',
        })),
        { object: 'Object', property: 'groupBy', message: 'Not available in Chromium 102 (the app engine).' },
        { object: 'Map', property: 'groupBy', message: 'Not available in Chromium 102 (the app engine).' },
        { object: 'Promise', property: 'withResolvers', message: 'Not available in Chromium 102 (the app engine).' },
        { object: 'Array', property: 'fromAsync', message: 'Not available in Chromium 102 (the app engine).' },
      ],
      'no-restricted-syntax': [
        'error',
        { selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']", message: 'Show text as text, never as HTML.' },
        { selector: "AssignmentExpression[left.property.name='innerHTML']", message: 'Show text as text, never as HTML.' },
      ],
    },
  },
  {
    // Tests and build tooling run in Node, not in the app engine.
    files: ['**/*.test.{ts,tsx}', 'e2e/**', '*.config.{ts,js}', 'bench/**'],
    rules: { 'compat/compat': 'off', 'no-restricted-properties': 'off' },
  },
);
