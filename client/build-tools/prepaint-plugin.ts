// Build step: the entry document carries the sign-in screen, so that a phone on a slow network
// paints it before any script has arrived. The screen is rendered from the application's own
// components (sign-in-screen.tsx, server rendering), put into the root element, and React
// hydrates it (main.tsx). The style rules that markup uses go inline; the full style sheet is
// only preloaded and applied by main.tsx, so that nothing but the document blocks the first paint.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import postcss, { type AtRule, type ChildNode, type Container, type Rule } from 'postcss';
import { build, type Plugin, type ResolvedConfig } from 'vite';
import react from '@vitejs/plugin-react';

const ENTRY = 'core/start-up/sign-in-screen.tsx';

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
      plugins: [react()],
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
        const head = [
          `<style>${HIDE_UNLESS_CHOSEN}${critical}</style>`,
          `<link rel="preload" as="style"${styleLink[1] ?? ''} href="${styleLink[2]}" data-app-styles>`,
          ...(font ? [`<link rel="preload" as="font" type="font/woff2" crossorigin href="/${font}">`] : []),
        ].join('\n    ');
        return html
          .replace(styleLink[0], head)
          .replace('<div id="root"></div>', `<div id="root" data-prepainted>${markup}</div>`);
      },
    },
  };
}
