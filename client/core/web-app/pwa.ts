// The installable web app: manifest, registration script and service worker,
// produced at build time by vite-plugin-pwa (Workbox generateSW).
import { VitePWA, type VitePWAOptions } from 'vite-plugin-pwa';

export const webAppManifest = {
  name: 'Norvane - Gestion Scolaire',
  short_name: 'Norvane',
  description: 'Application de gestion scolaire Norvane',
  start_url: '/',
  scope: '/',
  display: 'standalone',
  background_color: '#ffffff',
  theme_color: '#003466',
  lang: 'fr',
  icons: [
    { src: '/favicons/web-app-manifest-192x192.png', sizes: '192x192', type: 'image/png', purpose: 'maskable' },
    { src: '/favicons/web-app-manifest-512x512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
} satisfies VitePWAOptions['manifest'];

/** Paths whose navigations belong to the service, not to the single-page application. */
export const SERVICE_PAGES = [/^\/api(\/|$)/, /^\/uploads\//, /^\/guide(\/|$)/, /^\/releases\//, /^\/telechargements(\/|$)/];

/** Cache name and limits of the web-font style sheets. */
export const FONT_CACHE = { name: 'google-fonts-cache', maxEntries: 10, maxAgeSeconds: 31536000 } as const;

export const webAppOptions: Partial<VitePWAOptions> = {
  strategies: 'generateSW',
  registerType: 'autoUpdate',
  // Links /registerSW.js (public/registerSW.js: registration once the page is idle), deferred,
  // and the manifest from the entry document.
  injectRegister: 'script-defer',
  filename: 'sw.js',
  manifestFilename: 'manifest.webmanifest',
  // The icons and the manifest are precached once, through the glob below and the plugin.
  includeManifestIcons: false,
  manifest: webAppManifest,
  workbox: {
    // Every file of the build; chunk names already carry a content hash.
    globPatterns: ['**/*'],
    globIgnores: ['manifest.webmanifest'],
    dontCacheBustURLsMatching: /^assets\//,
    maximumFileSizeToCacheInBytes: 20 * 1024 * 1024,
    // The runtime sits beside sw.js instead of inside it.
    inlineWorkboxRuntime: false,
    skipWaiting: true,
    clientsClaim: true,
    cleanupOutdatedCaches: true,
    // Any route of the application opens from the stored entry document. Addresses the
    // service itself answers with pages or files (API, uploaded files opened in a new
    // window, user guide, release files and download page) always go to the network.
    navigateFallback: 'index.html',
    navigateFallbackDenylist: SERVICE_PAGES,
    runtimeCaching: [
      {
        urlPattern: /^https:\/\/fonts\.googleapis\.com\/.*/i,
        handler: 'CacheFirst',
        method: 'GET',
        options: {
          cacheName: FONT_CACHE.name,
          expiration: { maxEntries: FONT_CACHE.maxEntries, maxAgeSeconds: FONT_CACHE.maxAgeSeconds },
          cacheableResponse: { statuses: [0, 200] },
        },
      },
    ],
  },
};

export function webAppPlugin() {
  return VitePWA(webAppOptions);
}
