import { describe, expect, it } from 'vitest';
import { classNamesOf, criticalCss } from './prepaint-plugin';

const SHEET = [
  '*,:after,:before{box-sizing:border-box}',
  ':root{--color-brand-700:#003466}',
  '@font-face{font-family:Inter Variable;src:url(/assets/inter.woff2)}',
  '@layer utilities{.flex{display:flex}.hidden{display:none}.lg\\:block{display:none}.w-1\\/2{width:50%}.text-brand-700{color:var(--color-brand-700)}}',
  '@media (width>=64rem){.lg\\:block{display:block}.lg\\:grid{display:grid}}',
  '.hover\\:underline:hover{text-decoration-line:underline}',
  '.flex>.gap-2,.flex>.w-1\\/2{gap:.5rem}',
  '@keyframes spin{to{transform:rotate(360deg)}}',
].join('');

const MARKUP = '<div class="flex w-1/2"><a class="lg:block text-brand-700">x</a></div>';

describe('critical style rules of the sign-in screen', () => {
  const critical = criticalCss(SHEET, MARKUP);

  it.each([
    ['the reset, with no class', '*,:after,:before{box-sizing:border-box}', true],
    ['the theme variables', '--color-brand-700:#003466', true],
    ['the fonts', '@font-face', true],
    ['a utility the markup uses', '.flex{display:flex}', true],
    ['an escaped utility the markup uses', '.w-1\\/2{width:50%}', true],
    ['a responsive utility the markup uses, with its media query', '@media (width>=64rem){.lg\\:block{display:block}}', true],
    ['a utility the markup does not use', '.hidden', false],
    ['a responsive utility the markup does not use', '.lg\\:grid', false],
    ['a hover state of a class not in the markup', 'hover\\:underline', false],
    ['an animation', '@keyframes', false],
  ])('%s: kept %s', (_name, fragment, kept) => {
    expect(critical.includes(fragment)).toBe(kept);
  });

  it('keeps only the selectors of a list that the markup can match', () => {
    expect(critical).toContain('.flex>.w-1\\/2{gap:.5rem}');
    expect(critical).not.toContain('.gap-2');
  });

  it('reads the class names of the markup', () => {
    expect([...classNamesOf(MARKUP)].sort()).toEqual(['flex', 'lg:block', 'text-brand-700', 'w-1/2']);
  });
});
