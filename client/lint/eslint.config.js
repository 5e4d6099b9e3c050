// ESLint for the client: the recommended JavaScript and TypeScript rules, the React hooks
// rules, and the import boundaries that keep the code's layers pointing one way.
// Run from client/ with `npm run lint`; formatting is Prettier's business, not lint's.
import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

/** `@/core/<name>` and its relative form from a sibling core folder, for import patterns. */
const core = (name) => [`@/core/${name}`, `@/core/${name}/**`, `../${name}`, `../${name}/**`];

/**
 * The core's folders, lowest first: a folder may import the shared leaves (the modules directly
 * in core/) and the folders before it, never one after it.
 */
const CORE_LAYERS = ['connectivity', 'transport', 'offline-queue', 'api', 'query-cache', 'session', 'navigation', 'web-app'];

function coreLayerRules() {
  return CORE_LAYERS.map((folder, index) => ({
    files: [`core/${folder}/**/*.{ts,tsx}`],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            ...SCREEN_AND_SERVICE_PATTERNS,
            ...CORE_LAYERS.slice(index + 1).map((above) => ({
              group: core(above),
              message: `core/${folder} lies below core/${above}: it may not import it.`,
            })),
          ],
        },
      ],
    },
  }));
}

const SCREEN_AND_SERVICE_PATTERNS = [
  {
    group: ['@/screens', '@/screens/**'],
    message: 'core/ never imports screens/: families plug in through core/navigation/families.',
  },
  { group: ['@/services', '@/services/**'], message: 'core/ never imports services/.' },
];

export default tseslint.config(
  { ignores: ['dist/**', 'lint/**', 'node_modules/**', 'public/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, __APP_VERSION__: 'readonly' } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ['vite.config.ts', 'core/web-app/pwa.ts'],
    languageOptions: { globals: { ...globals.node } },
  },
  // core/ never reaches up to the screens or the services.
  {
    files: ['core/**/*.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: SCREEN_AND_SERVICE_PATTERNS }] },
  },
  ...coreLayerRules(),
  // The shared leaves, the modules directly in core/ (config, dates, money, roles, credentials,
  // kv-store, temp-ids, page-title), import no core folder: every folder may use them.
  {
    files: ['core/*.{ts,tsx}'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            ...SCREEN_AND_SERVICE_PATTERNS,
            {
              group: CORE_LAYERS.flatMap((folder) => [
                `@/core/${folder}`,
                `@/core/${folder}/**`,
                `./${folder}`,
                `./${folder}/**`,
              ]),
              message: 'A shared leaf of core/ imports no core folder.',
            },
          ],
        },
      ],
    },
  },
  // Screens reach the service only through services/: no API client, no transport, no fetch.
  {
    files: ['screens/**/*.{ts,tsx}'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['@/core/api', '@/core/api/request', '@/core/transport', '@/core/transport/**'],
              importNames: ['api', 'request', 'deliver', 'fetchWithTimeout'],
              message: 'Screens reach the service through services/*.service.ts.',
            },
          ],
        },
      ],
      'no-restricted-globals': ['error', { name: 'fetch', message: 'Screens reach the service through services/*.service.ts.' }],
    },
  },
  // Shared components serve every screen and import none.
  {
    files: ['components/**/*.{ts,tsx}'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            { group: ['@/screens', '@/screens/**'], message: 'components/ import no screen.' },
            { group: ['@/services', '@/services/**'], message: 'components/ call no service: screens pass them the data.' },
          ],
        },
      ],
    },
  },
);
