// Build step: the class groups that `cn` merges by, reduced to the Tailwind classes the
// sources use. tailwind-merge's default configuration describes close to 400 groups with
// validators; building its lookup on the first call was one long task during the start on
// a slow phone. The module `virtual:class-groups` instead lists, group by group, the classes
// found in the same files Tailwind reads (a class Tailwind does not find has no style
// either), so that tailwind-merge's lookup is a few hundred plain names.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { getDefaultConfig } from 'tailwind-merge';
// The group lookup and the class parser of tailwind-merge itself, so that a class lands
// in the very group the full configuration gives it. Used at build time only.
import { createClassGroupUtils, createParseClassName } from 'tailwind-merge/unstable-do-not-import';
import type { Plugin } from 'vite';

const MODULE_ID = 'virtual:class-groups';
const RESOLVED_ID = `\0${MODULE_ID}`;
const SKIPPED_DIRECTORIES = new Set(['node_modules', 'dist', 'lint']);
const SOURCE_FILE = /\.(tsx?|html)$/;

/** The files Tailwind reads for class names under `directory`: sources and pages. */
export function sourceFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name.startsWith('.') || SKIPPED_DIRECTORIES.has(entry.name)) return [];
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return SOURCE_FILE.test(entry.name) ? [path] : [];
  });
}

/** Every word of the texts: anything between spaces and quotes may be a class. */
export function wordsOf(texts: Iterable<string>): Set<string> {
  const words = new Set<string>();
  for (const text of texts) for (const [word] of text.matchAll(/[^\s'"`]+/g)) words.add(word);
  return words;
}

/**
 * tailwind-merge's configuration, with each group holding, as plain names, the given words
 * that belong to it under the default configuration, and the conflicts kept between those
 * groups.
 */
export function reducedConfig(words: Iterable<string>) {
  const full = getDefaultConfig();
  const groups = createClassGroupUtils(full);
  const parse = createParseClassName(full);
  const postfixLookup = new Set<string>(full.postfixLookupClassGroups ?? []);
  const found: Record<string, Set<string>> = {};
  // Files under the full configuration's answer each name that the merge looks up for a
  // class, so that the reduced lookup gives the same answers for the same names.
  const lookUp = (name: string) => {
    const group = groups.getClassGroupId(name);
    if (!group || !(group in full.classGroups)) return undefined; // arbitrary properties have no group
    // The lookup skips the sign of a negative value (-mt-2 is looked up as mt-2).
    (found[group] ??= new Set()).add(name.length > 1 && name.startsWith('-') ? name.slice(1) : name);
    return group;
  };
  for (const word of words) {
    const { isExternal, baseClassName, maybePostfixModifierPosition } = parse(word);
    if (isExternal) continue;
    // The merge's order: without a `/modifier` first, with it when that is not a class or
    // when the group reads its modifier as part of the class.
    if (maybePostfixModifierPosition === undefined) {
      lookUp(baseClassName);
      continue;
    }
    const withoutModifier = lookUp(baseClassName.substring(0, maybePostfixModifierPosition));
    if (!withoutModifier || postfixLookup.has(withoutModifier)) lookUp(baseClassName);
  }
  const inUse = Object.keys(found).sort();
  const keep = (names: readonly string[] | undefined) => (names ?? []).filter((name) => name in found);
  const onlyInUse = (table: Partial<Record<string, readonly string[]>>) =>
    Object.fromEntries(inUse.map((group) => [group, keep(table[group])]).filter(([, others]) => others.length));
  return {
    cacheSize: full.cacheSize,
    theme: {},
    classGroups: Object.fromEntries(inUse.map((group) => [group, [...found[group]].sort()])),
    conflictingClassGroups: onlyInUse(full.conflictingClassGroups),
    conflictingClassGroupModifiers: onlyInUse(full.conflictingClassGroupModifiers),
    postfixLookupClassGroups: keep(full.postfixLookupClassGroups),
    orderSensitiveModifiers: full.orderSensitiveModifiers,
  };
}

/** The module `virtual:class-groups`: the reduced configuration of the sources under `root`. */
export function classGroupsPlugin(): Plugin {
  let root = process.cwd();
  return {
    name: 'norvane-class-groups',
    configResolved(config) {
      root = config.root;
    },
    resolveId(id) {
      return id === MODULE_ID ? RESOLVED_ID : undefined;
    },
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      const files = sourceFiles(root);
      // The development server makes the module again when a source changes.
      for (const file of files) this.addWatchFile(file);
      const config = reducedConfig(wordsOf(files.map((file) => readFileSync(file, 'utf8'))));
      return `export default ${JSON.stringify(config)};`;
    },
  };
}
