import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, signIn, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queueStore } from './store';
import type { NewQueueEntry, QueueEntry } from './types';
import OfflineQueuePage, { queueSummary } from './OfflineQueuePage';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

const toastTexts = () => recordedToasts.map((t) => `${t.kind}: ${t.text}`);

async function add(endpoint: string, method: NewQueueEntry['method'] = 'POST', fields: Partial<QueueEntry> = {}) {
  const entry = await queueStore.enqueue({ endpoint, method, body: { a: 1 }, meta: { description: `Change ${endpoint}` } });
  if (Object.keys(fields).length) await queueStore.update(entry.id, fields);
  return entry;
}

function renderPage() {
  return render(
    <MemoryRouter>
      <OfflineQueuePage />
    </MemoryRouter>,
  );
}

beforeEach(async () => {
  // The store keeps its database open for the page: empty it rather than replace it.
  localStorage.clear();
  sessionStorage.clear();
  await queueStore.clear();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('queue summary line', () => {
  const entry = (status: QueueEntry['status']) => ({ status }) as QueueEntry;
  it.each([
    { statuses: [], text: 'Aucune modification en attente' },
    { statuses: ['pending'], text: '1 en attente, 0 en échec' },
    { statuses: ['pending', 'syncing', 'failed'], text: '2 en attente, 1 en échec' },
    { statuses: ['failed', 'failed'], text: '0 en attente, 2 en échec' },
  ] as const)('$statuses → $text', ({ statuses, text }) => {
    expect(queueSummary(statuses.map(entry))).toBe(text);
  });
});

describe('queue screen', () => {
  it('shows the empty state without actions', async () => {
    renderPage();
    expect(await screen.findByText('Tout est synchronisé')).toBeInTheDocument();
    expect(screen.getByText('Aucune modification en attente')).toBeInTheDocument();
    expect(screen.getByText('Les nouvelles modifications hors-ligne apparaîtront ici')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Synchroniser' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Tout supprimer' })).not.toBeInTheDocument();
  });

  it('lists failed entries first, with their details and actions', async () => {
    await add('/api/students', 'POST');
    await add('/api/students/s1', 'DELETE', { status: 'syncing' });
    await add('/api/grades/g1', 'PATCH', { status: 'failed', retryCount: 3, errorMessage: 'Note hors barème' });
    renderPage();

    expect(await screen.findByText('2 en attente, 1 en échec')).toBeInTheDocument();
    const sections = screen.getAllByRole('region');
    expect(sections.map((s) => s.getAttribute('aria-label'))).toEqual(['En échec (1)', 'En attente (2)']);

    const failedRow = within(sections[0]).getByTestId('queue-row');
    expect(within(failedRow).getByText('PATCH')).toBeInTheDocument();
    expect(within(failedRow).getByText('Change /api/grades/g1')).toBeInTheDocument();
    expect(within(failedRow).getByText('/api/grades/g1')).toBeInTheDocument();
    expect(within(failedRow).getByText('Note hors barème')).toBeInTheDocument();
    expect(within(failedRow).getByText('Échec')).toBeInTheDocument();
    expect(within(failedRow).getByText('3 tentatives')).toBeInTheDocument();
    expect(within(failedRow).getByText(/^il y a|^moins d/)).toBeInTheDocument();
    expect(within(failedRow).getByRole('button', { name: 'Réessayer' })).toBeInTheDocument();

    const pendingRows = within(sections[1]).getAllByTestId('queue-row');
    expect(pendingRows.map((row) => within(row).getByText(/^(En attente|Synchronisation)$/).textContent)).toEqual([
      'En attente',
      'Synchronisation',
    ]);
    for (const row of pendingRows) {
      expect(within(row).queryByRole('button', { name: 'Réessayer' })).not.toBeInTheDocument();
      expect(within(row).queryByText(/tentative/)).not.toBeInTheDocument();
    }
  });

  it('reloads when the queue changes', async () => {
    renderPage();
    await screen.findByText('Tout est synchronisé');
    await add('/api/parents');
    expect(await screen.findByText('Change /api/parents')).toBeInTheDocument();
    expect(screen.getByText('1 en attente, 0 en échec')).toBeInTheDocument();
  });

  it('shows the offline badge and disables "Synchroniser" while offline', async () => {
    await add('/api/parents');
    renderPage();
    const button = await screen.findByRole('button', { name: 'Synchroniser' });
    expect(button).toBeEnabled();
    setNetwork(false, true);
    await waitFor(() => expect(button).toBeDisabled());
    expect(screen.getByText('Hors-ligne')).toBeInTheDocument();

    // Back online (the monitor probes the service first).
    installFetch({ 'GET /api/health': () => json(200, { status: 'ok' }) });
    setNetwork(true, true);
    await waitFor(() => expect(button).toBeEnabled());
    expect(screen.queryByText('Hors-ligne')).not.toBeInTheDocument();
  });
});

describe('"Synchroniser"', () => {
  const ok: Handler = () => json(200, { id: 'x' });
  const refused: Handler = () => json(422, { message: 'Refusé' });

  it.each([
    { case: 'everything synced', a: ok, b: ok, toasts: ['success: 2 modifications synchronisées'], left: 0 },
    { case: 'one refused', a: ok, b: refused, toasts: ['success: 1 modification synchronisée', 'error: 1 en échec'], left: 1 },
    { case: 'both refused', a: refused, b: refused, toasts: ['error: 2 en échec'], left: 2 },
  ])('$case', async ({ a, b, toasts, left }) => {
    installFetch({ 'POST /api/a': a, 'POST /api/b': b });
    await add('/api/a');
    await add('/api/b');
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Synchroniser' }));
    await waitFor(() => expect(toastTexts()).toEqual(toasts));
    expect(await queueStore.getCount()).toBe(left);
  });

  it('sends failed entries again', async () => {
    const f = installFetch({ 'PATCH /api/grades/g1': () => json(200, {}) });
    await add('/api/grades/g1', 'PATCH', { status: 'failed', retryCount: 5, errorMessage: 'Erreur serveur répétée (503)' });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Synchroniser' }));
    await waitFor(() => expect(toastTexts()).toEqual(['success: 1 modification synchronisée']));
    expect(f.callsTo('PATCH /api/grades/g1')).toHaveLength(1);
    expect(await screen.findByText('Tout est synchronisé')).toBeInTheDocument();
  });
});

describe('"Réessayer"', () => {
  it.each([
    { case: 'accepted now', handler: () => json(200, {}), online: true, toast: 'success: Modification synchronisée', left: 0 },
    { case: 'refused again', handler: () => json(422, { message: 'Toujours refusé' }), online: true, toast: 'error: La modification a de nouveau échoué', left: 1 },
    { case: 'offline', handler: () => json(200, {}), online: false, toast: 'error: Impossible de synchroniser hors-ligne', left: 1 },
  ])('$case', async ({ handler, online, toast, left }) => {
    const f = installFetch({ 'PATCH /api/grades/g1': handler });
    // Waiting for a server-error back-off must not hold back an explicit retry.
    await add('/api/grades/g1', 'PATCH', { status: 'failed', retryCount: 2, nextAttemptAt: Date.now() + 60_000 });
    renderPage();
    const button = await screen.findByRole('button', { name: 'Réessayer' });
    setNetwork(online);
    await userEvent.click(button);
    await waitFor(() => expect(toastTexts()).toEqual([toast]));
    expect(await queueStore.getCount()).toBe(left);
    expect(f.callsTo('PATCH /api/grades/g1')).toHaveLength(online ? 1 : 0);
  });
});

describe('deleting', () => {
  it('"Supprimer" deletes one entry', async () => {
    await add('/api/a');
    await add('/api/b');
    renderPage();
    const row = (await screen.findByText('Change /api/a')).closest('li')!;
    await userEvent.click(within(row as HTMLElement).getByRole('button', { name: 'Supprimer' }));
    await waitFor(() => expect(screen.queryByText('Change /api/a')).not.toBeInTheDocument());
    expect(toastTexts()).toEqual(['success: Élément supprimé de la file']);
    expect((await queueStore.getAll()).map((e) => e.endpoint)).toEqual(['/api/b']);
  });

  it.each([
    { choice: 'Tout supprimer', left: 0, toasts: ["success: File d'attente vidée"] },
    { choice: 'Annuler', left: 2, toasts: [] },
  ])('"Tout supprimer" then "$choice"', async ({ choice, left, toasts }) => {
    await add('/api/a');
    await add('/api/b');
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Tout supprimer' }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('Supprimer toutes les modifications en attente ? Cette action est irréversible.')).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: choice }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(await queueStore.getCount()).toBe(left);
    expect(toastTexts()).toEqual(toasts);
  });
});
