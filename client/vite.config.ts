import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { webAppPlugin } from './core/web-app/pwa';
import { prepaintPlugin } from './build-tools/prepaint-plugin';
import { classGroupsPlugin } from './build-tools/class-groups-plugin';

// The program version, whichever way the build is started (npm script or npx).
const packageVersion: string = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')).version;

export default defineConfig({
  plugins: [react(), tailwindcss(), classGroupsPlugin(), webAppPlugin(), prepaintPlugin()],
  resolve: { alias: { '@': fileURLToPath(new URL('.', import.meta.url)) } },
  define: { __APP_VERSION__: JSON.stringify(packageVersion) },
  server: { port: 5173, strictPort: true },
  build: {
    outDir: 'dist',
    // No preload links for the imports of a lazy chunk: the browser's module loader fetches
    // them itself. Inserting a link per dependency cost a slow phone more main-thread time
    // than the requests it saved (the entry document preloads the start-up chunks itself).
    modulePreload: false,
    sourcemap: false,
    rolldownOptions: {
      output: {
        // Libraries in chunks of their own: a new release of the application leaves them cached.
        codeSplitting: {
          groups: [
            { name: 'react', test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: 'router', test: /node_modules[\\/](react-router|cookie|set-cookie-parser)[\\/]/ },
            { name: 'query', test: /node_modules[\\/]@tanstack[\\/]/ },
            { name: 'forms', test: /node_modules[\\/](react-hook-form|@hookform|zod)[\\/]/ },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test/setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules', 'dist', 'lint'],
  },
});
