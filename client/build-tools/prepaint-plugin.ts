// Build step: the entry document carries the sign-in screen, so that a phone on a slow network
// paints it before any script has arrived. The screen is rendered from the application's own
// components (sign-in-screen.tsx, server rendering), put into the root element, and React
// hydrates it (main.tsx). The style rules that markup uses go inline; the full style sheet is
// only preloaded and applied by main.tsx, so that nothing but the document blocks the first paint.
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import postcss, { type AtRule, type ChildNode, type Container, type Rule } from 'postcss';
import { build, type Plugin, type ResolvedConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { classGroupsPlugin } from './class-groups-plugin';

const ENTRY = 'sign-in-screen.tsx';

/** Class names used in a piece of markup. */
export function classNamesOf(markup: string): Set<string> {
  const names = new Set<string>();
  for (const match of markup.matchAll(/\sclass="([^"]*)"/g)) {
    for (const name of match[1].split(/\s+/)) if (name) names.add(name.replace(/&amp;/g, '&'));
  }
  return names;
}

/** Class names a selector requires (".lg\:block:hover" requires "lg:block"). */
function classesOfSelector(selector: string): string[] {
  return [...selector.matchAll(/\.((?:\\.|[\w-])+)/g)].map((m) => m[1].replace(/\\(.)/g, '$1'));
}

/**
 * The part of a style sheet that a piece of markup needs: every rule without a class selector
 * (reset, base styles, theme variables, fonts), and the rules whose selectors name only classes
 * of the markup. Animations are left to the full sheet.
 */
export function criticalCss(css: string, markup: string): string {
  const used = classNamesOf(markup);
  const root = postcss.parse(css);
  const prune = (container: Container<ChildNode>) => {
    container.each((node) => {
      if (node.type === 'rule') {
        const rule = node as Rule;
        const kept = rule.selectors.filter((s) => classesOfSelector(s).every((name) => used.has(name)));
        if (!kept.length) rule.remove();
        else if (kept.length !== rule.selectors.length) rule.selectors = kept;
      } else if (node.type === 'atrule') {
        const at = node as AtRule;
        if (at.name === 'keyframes') at.remove();
        else if (at.nodes) {
          prune(at);
          if (!at.nodes.length) at.remove();
        }
      }
    });
  };
  prune(root);
  return root.toString();
}

/** Renders the sign-in screen with a server build of sign-in-screen.tsx. */
async function renderSignInScreen(config: ResolvedConfig): Promise<string> {
  // Inside the client's node_modules, so that the server build finds React and the rest.
  const cache = join(config.root, 'node_modules/.cache');
  mkdirSync(cache, { recursive: true });
  const outDir = mkdtempSync(join(cache, 'norvane-prepaint-'));
  try {
    await build({
      configFile: false,
      root: config.root,
      mode: config.mode,
      logLevel: 'warn',
      plugins: [react(), classGroupsPlugin()],
      resolve: { alias: config.resolve.alias },
      define: config.define,
      build: { ssr: ENTRY, outDir, emptyOutDir: true, minify: false, copyPublicDir: false },
    });
    const module = await import(pathToFileURL(join(outDir, 'sign-in-screen.js')).href);
    const markup: string = await module.renderSignInScreen();
    // React puts image preloads before the markup: they are no part of the tree it hydrates,
    // and the brand panel's picture is not even shown on a phone.
    return markup.replace(/<link rel="preload" as="image"[^>]*\/>/g, '');
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

type Bundle = NonNullable<
  Parameters<Extract<NonNullable<Plugin['transformIndexHtml']>, { handler: unknown }>['handler']>[1]['bundle']
>;
type Chunk = Extract<Bundle[string], { type: 'chunk' }>;

/** A chunk and every chunk it imports statically. */
function withStaticImports(bundle: Bundle, fileName: string, into = new Set<string>()): Set<string> {
  const chunk = bundle[fileName];
  if (!chunk || chunk.type !== 'chunk' || into.has(fileName)) return into;
  into.add(fileName);
  for (const imported of chunk.imports) withStaticImports(bundle, imported, into);
  return into;
}

/** What main.tsx loads on every start: the chunks it imports dynamically, step by step. */
function startModules(bundle: Bundle, entry: Chunk | undefined): Set<string> {
  const files = new Set<string>();
  for (const file of entry?.dynamicImports ?? []) withStaticImports(bundle, file, files);
  // The entry's own static imports are preloaded by Vite already.
  for (const file of entry ? withStaticImports(bundle, entry.fileName) : []) files.delete(file);
  return files;
}

/** The route modules of the sign-in screen ("/": the guest layout and the log-in page). */
function signInScreenModules(bundle: Bundle): Set<string> {
  const files = new Set<string>();
  for (const chunk of Object.values(bundle)) {
    if (chunk.type !== 'chunk' || !chunk.facadeModuleId) continue;
    if (/core\/navigation\/GuestLayout\.tsx$|core\/session\/LoginPage\.tsx$/.test(chunk.facadeModuleId)) {
      withStaticImports(bundle, chunk.fileName, files);
    }
  }
  return files;
}

/** While /boot.js has not chosen to show it, the build-time markup stays hidden. */
const HIDE_UNLESS_CHOSEN = 'html:not([data-prepaint]) #root[data-prepainted]{display:none}';

export function prepaintPlugin(): Plugin {
  let config: ResolvedConfig;
  return {
    name: 'norvane:sign-in-prepaint',
    apply: 'build',
    configResolved(resolved) {
      config = resolved;
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html, ctx) {
        if (!ctx.bundle || config.build.ssr) return html;
        const markup = await renderSignInScreen(config);
        const styleLink = html.match(/<link rel="stylesheet"( crossorigin)? href="(\/assets\/[^"]+\.css)">/);
        if (!styleLink) throw new Error('prepaint: the entry document links no style sheet');
        const sheet = Object.values(ctx.bundle).find((file) => `/${file.fileName}` === styleLink[2]);
        if (!sheet || sheet.type !== 'asset') throw new Error(`prepaint: ${styleLink[2]} is not in the build`);
        const critical = criticalCss(String(sheet.source), markup);
        const font = Object.keys(ctx.bundle).find((name) => /inter-latin-wght-normal-[\w-]+\.woff2$/.test(name));
        const preloads = startModules(ctx.bundle, ctx.chunk);
        const entryModules = ctx.chunk ? withStaticImports(ctx.bundle, ctx.chunk.fileName) : new Set<string>();
        const signInModules = [...signInScreenModules(ctx.bundle)].filter(
          (file) => !preloads.has(file) && !entryModules.has(file),
        );
        const head = [
          `<style>${HIDE_UNLESS_CHOSEN}${critical}</style>`,
          `<link rel="preload" as="style"${styleLink[1] ?? ''} href="${styleLink[2]}" data-app-styles>`,
          ...(font ? [`<link rel="preload" as="font" type="font/woff2" crossorigin href="/${font}">`] : []),
        ].join('\n    ');
        // /boot.js preloads the start-up modules at once, or, on the sign-in screen, after the
        // page has loaded, with that screen's own modules: the lists come before it.
        const moduleList = (name: string, files: Iterable<string>) =>
          `<meta name="${name}" content="${[...files].map((file) => `/${file}`).join(' ')}">`;
        const signInList = [
          moduleList('norvane-start-modules', preloads),
          moduleList('norvane-sign-in-modules', signInModules),
        ].join('\n    ');
        const bootScript = '<script src="/boot.js"></script>';
        if (!html.includes(bootScript)) throw new Error('prepaint: the entry document does not load /boot.js');
        // Inline, the decision costs no round trip before the first paint. The desktop program's
        // content policy refuses inline scripts: there the screen stays hidden and React renders
        // as it always did (its files are local, with no network to wait for).
        const boot = readFileSync(join(config.publicDir, 'boot.js'), 'utf8').trim();
        return html
          .replace(bootScript, () => `${signInList}\n    <script>${boot}</script>`)
          .replace(styleLink[0], head)
          .replace('<div id="root"></div>', `<div id="root" data-prepainted>${markup}</div>`);
      },
    },
  };
}
