// ESLint for the page (web/, plain ES modules in the browser), its tests
// (tests/web/), the browser kit (testkit/) and the Node scripts (scripts/).
// Formatting is Prettier's (.prettierrc.json), not ESLint's.
import js from '@eslint/js';
import globals from 'globals';

export default [
    { ignores: ['node_modules/', 'build*/', 'out/', 'web/vendor/'] },
    js.configs.recommended,
    {
        files: ['**/*.js', '**/*.mjs'],
        languageOptions: { ecmaVersion: 2024, sourceType: 'module' },
        rules: {
            'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
            'no-var': 'error',
            'prefer-const': 'error',
            eqeqeq: ['error', 'always'],
            'no-param-reassign': 'off',
        },
    },
    { files: ['web/**/*.js'], languageOptions: { globals: globals.browser } },
    {
        // A module the next engineer can read whole: one concern, short
        // functions, its state in a record rather than in module variables.
        files: ['web/**/*.js', 'testkit/**/*.js'],
        rules: {
            'max-lines': ['error', { max: 300 }],
            'max-lines-per-function': ['error', { max: 80 }],
            'no-restricted-syntax': [
                'error',
                { selector: 'Program > VariableDeclaration[kind="let"]', message: "keep a module's state in one record (a const object)" },
            ],
        },
    },
    {
        files: ['tests/web/**/*.js', 'testkit/**/*.js', 'scripts/**/*.mjs', 'eslint.config.js'],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
];
