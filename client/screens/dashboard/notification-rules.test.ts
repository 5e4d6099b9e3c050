import { describe, expect, it } from 'vitest';
import { followableLink, unreadBadgeText } from './notification-rules';

const ORIGIN = 'https://ecole.example';
const PAGE = `${ORIGIN}/notifications`;

describe('which notification links are followed', () => {
  it.each([
    { link: '/enseignant/seances-supplementaires', to: '/enseignant/seances-supplementaires' },
    { link: '/inscriptions/42?onglet=paiements#recu', to: '/inscriptions/42?onglet=paiements#recu' },
    { link: '/', to: '/' },
    // Another site, written in every way a browser would still read as one.
    { link: '//evil.example/phish', to: null },
    { link: '/\\evil.example', to: null },
    { link: '/\t/evil.example', to: null },
    { link: 'https://evil.example/', to: null },
    { link: `${ORIGIN}/dashboard`, to: null },
    { link: 'javascript:alert(1)', to: null },
    { link: 'data:text/html,<script>1</script>', to: null },
    { link: 'dashboard', to: null },
    { link: '', to: null },
    { link: null, to: null },
    { link: undefined, to: null },
    { link: 42, to: null },
  ])('$link → $to', ({ link, to }) => {
    expect(followableLink(link, PAGE)).toBe(to);
  });
});

describe('links inside the desktop program (its own scheme)', () => {
  const SHELL_PAGE = 'norvane://app/enseignant/notifications';
  it.each([
    { link: '/enseignant/seances-supplementaires', to: '/enseignant/seances-supplementaires' },
    { link: '/inscriptions/42?onglet=paiements', to: '/inscriptions/42?onglet=paiements' },
    { link: '//evil.example/x', to: null },
    { link: '/\\evil.example', to: null },
    { link: 'https://evil.example/', to: null },
    { link: 'norvane://other/x', to: null },
  ])('$link → $to', ({ link, to }) => {
    expect(followableLink(link, SHELL_PAGE)).toBe(to);
  });
});

describe('unread badge', () => {
  it.each([
    { count: 0, text: null },
    { count: undefined, text: null },
    { count: -1, text: null },
    { count: 1, text: '1 non lue' },
    { count: 2, text: '2 non lues' },
    { count: 3, text: '3 non lues' },
  ])('$count → $text', ({ count, text }) => {
    expect(unreadBadgeText(count)).toBe(text);
  });
});
