import { describe, expect, it } from 'vitest';
import { SERVICE_PAGES } from './pwa';

const keptOutOfFallback = (path: string) => SERVICE_PAGES.some((pattern) => pattern.test(path));

describe('navigation fallback of the service worker', () => {
  it.each([
    ['/api/health', true],
    ['/api', true],
    ['/api/schools/1/registrations', true],
    ['/uploads/payroll/abc.pdf', true],
    ['/guide', true],
    ['/guide/espaces', true],
    ['/releases/latest.json', true],
    ['/telechargements', true],
    ['/', false],
    ['/inscriptions', false],
    ['/inscriptions/3f0c9a1e', false],
    ['/caisse/scolarites', false],
    ['/apiculture', false],
    ['/guides-pratiques', false],
    ['/enseignant/dashboard', false],
  ])('%s goes to the network: %s', (path, network) => {
    expect(keptOutOfFallback(path)).toBe(network);
  });
});
