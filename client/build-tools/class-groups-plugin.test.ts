import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { twMerge } from 'tailwind-merge';
import { describe, expect, it } from 'vitest';
import { cn } from '../components/cn';
import { reducedConfig, sourceFiles, wordsOf } from './class-groups-plugin';

const clientRoot = join(__dirname, '..');

/** The words of the sources that the full tailwind-merge takes for Tailwind classes. */
function tailwindClassesInSources(): string[] {
  const words = wordsOf(sourceFiles(clientRoot).map((file) => readFileSync(file, 'utf8')));
  // A repeated class is dropped as overridden by itself; a word that is not a class stays.
  return [...words].filter((word) => twMerge(`${word} ${word}`) === word);
}

/** The variants of a class, which must be equal for two classes to conflict: `md:hover:`. */
function variantsOf(className: string): string {
  return className.match(/^(?:[^:[\]]+:|\[[^\]]*\]:)*/)?.[0] ?? '';
}

describe('cn, merging by the class groups of the sources', () => {
  const classes = tailwindClassesInSources();

  it('merges every pair of classes the sources use as the full tailwind-merge does', () => {
    expect(classes).toEqual(expect.arrayContaining(['flex', 'md:grid-cols-2', 'text-slate-500', 'bg-white/80']));
    const byVariants = new Map<string, string[]>();
    for (const className of classes) {
      const variants = variantsOf(className);
      byVariants.set(variants, [...(byVariants.get(variants) ?? []), className]);
    }
    const differences: string[] = [];
    for (const sameVariants of byVariants.values()) {
      for (const first of sameVariants) {
        for (const second of sameVariants) {
          const pair = `${first} ${second}`;
          if (cn(pair) !== twMerge(pair)) differences.push(pair);
        }
      }
    }
    expect(differences).toEqual([]);
  });

  it.each([
    ['px-2', 'px-4', 'px-4'],
    ['p-2', 'px-4', 'p-2 px-4'],
    ['mt-2', '-mt-4', '-mt-4'],
    ['text-sm text-slate-500', 'text-base', 'text-slate-500 text-base'],
    ['bg-white hover:bg-slate-50', 'hover:bg-red-50', 'bg-white hover:bg-red-50'],
    ['h-9 w-9', 'size-8', 'size-8'],
    ['rounded-md border', 'my-class', 'rounded-md border my-class'],
  ])('lets %j be overridden by %j', (base, override, merged) => {
    expect(cn(base, override)).toBe(merged);
  });
});

describe('reducedConfig', () => {
  it('files each class under its group as the merge looks it up, and keeps the conflicts between those groups', () => {
    const config = reducedConfig([
      ...['md:px-2', 'hover:px-4!', '-mt-2', 'p-3', 'bg-white/80', 'text-sm/6', 'leading-5'],
      ...['not-a-class', '[mask-type:alpha]'],
    ]);
    expect(config.classGroups).toEqual({
      'bg-color': ['bg-white'],
      'font-size': ['text-sm'],
      leading: ['leading-5'],
      mt: ['mt-2'],
      p: ['p-3'],
      px: ['px-2', 'px-4'],
    });
    expect(config.conflictingClassGroups).toEqual({ 'font-size': ['leading'], p: ['px'] });
    expect(config.conflictingClassGroupModifiers).toEqual({ 'font-size': ['leading'] });
  });
});
