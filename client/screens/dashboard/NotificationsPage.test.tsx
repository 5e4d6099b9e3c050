import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { freshStorage, installFetch, json, setNetwork, signIn, type FakeRequest } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { pageLoad } from '@/core/navigation/page-load';
import { queueStore } from '@/core/offline-queue';
import type { Notification } from '@/services/notifications.service';
import NotificationsPage from './NotificationsPage';

vi.mock('sonner', () => import('@/test/toasts'));

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

const note = (id: string, fields: Partial<Notification> = {}): Notification => ({
  id,
  type: 'child_grade',
  title: `Titre ${id}`,
  message: `Message ${id}`,
  read: false,
  createdAt: new Date(Date.now() - 5 * 60_000).toISOString(),
  ...fields,
});

let assign: ReturnType<typeof vi.spyOn>;
let order: string[];

function serve(items: Notification[], unreadCount = items.filter((n) => !n.read).length) {
  order = [];
  return installFetch({
    'GET /api/notifications': () => json(200, { items, unreadCount }),
    'PATCH /api/notifications/n1': (req: FakeRequest) => {
      order.push(`${req.method} ${req.path}`);
      return json(200, { message: 'ok' });
    },
    'POST /api/notifications/read-all': () => json(200, { message: 'ok' }),
  });
}

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <NotificationsPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  freshStorage();
  setNetwork(true);
  signIn('tok');
  recordedToasts.length = 0;
  assign = vi.spyOn(pageLoad, 'assign').mockImplementation((address: string) => void order.push(`load ${address}`));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('notifications header', () => {
  it.each([
    { unread: 1, badge: '1 non lue' },
    { unread: 3, badge: '3 non lues' },
    { unread: 0, badge: null },
  ])('unreadCount $unread shows $badge', async ({ unread, badge }) => {
    serve([note('n1', { read: unread === 0 })], unread);
    renderPage();
    await screen.findByText('Vos notifications');
    if (badge) {
      expect(screen.getByText(badge)).toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Tout marquer comme lu' })).toBeEnabled();
    } else {
      expect(screen.queryByText(/non lue/)).not.toBeInTheDocument();
      expect(screen.queryByRole('button', { name: 'Tout marquer comme lu' })).not.toBeInTheDocument();
    }
  });

  it('shows placeholders while loading, then the empty state', async () => {
    serve([]);
    renderPage();
    expect(screen.getByTestId('notifications-loading')).toBeInTheDocument();
    expect(await screen.findByText('Aucune notification')).toBeInTheDocument();
    expect(screen.getByText("Vous n'avez pas encore de notifications.")).toBeInTheDocument();
  });
});

describe('a notification card', () => {
  it.each([
    { case: 'unread with a local link', read: false, link: '/enseignant/seances-supplementaires', calls: ['PATCH /api/notifications/n1', 'load /enseignant/seances-supplementaires'] },
    { case: 'read with a local link', read: true, link: '/inscriptions/7', calls: ['load /inscriptions/7'] },
    { case: 'read without a link', read: true, link: undefined, calls: [] },
    { case: 'unread without a link', read: false, link: undefined, calls: ['PATCH /api/notifications/n1'] },
    { case: 'unread with another site', read: false, link: 'https://evil.example/x', calls: ['PATCH /api/notifications/n1'] },
    { case: 'unread with a protocol-relative link', read: false, link: '//evil.example/x', calls: ['PATCH /api/notifications/n1'] },
    { case: 'read with a script address', read: true, link: 'javascript:alert(1)', calls: [] },
  ])('$case: $calls', async ({ read, link, calls }) => {
    serve([note('n1', { read, link })]);
    renderPage();
    const card = await screen.findByRole('article', { name: 'Titre n1' });
    await userEvent.click(within(card).getByText('Message n1'));
    await waitFor(() => expect(order).toEqual(calls));
    // "Voir les détails" is offered only for a link that will be followed.
    const followed = calls.some((call) => call.startsWith('load'));
    expect(within(card).queryByText('Voir les détails') !== null).toBe(followed);
  });

  it('"Marquer comme lu" marks the item without opening its link', async () => {
    serve([note('n1', { link: '/inscriptions/7' })]);
    renderPage();
    const card = await screen.findByRole('article', { name: 'Titre n1' });
    await userEvent.click(within(card).getByRole('button', { name: 'Marquer comme lu' }));
    await waitFor(() => expect(order).toEqual(['PATCH /api/notifications/n1']));
    expect(assign).not.toHaveBeenCalled();
  });

  it.each([
    { type: 'child_grade', icon: 'lucide-award' },
    { type: 'salary_paid', icon: 'lucide-badge-dollar-sign' },
    { type: 'child_absent', icon: 'lucide-user-x' },
    { type: 'something_new', icon: 'lucide-bell' },
    { type: 'constructor', icon: 'lucide-bell' },
  ])('type $type shows $icon', async ({ type, icon }) => {
    serve([note('n1', { type })]);
    renderPage();
    const card = await screen.findByRole('article', { name: 'Titre n1' });
    expect(card.querySelector(`svg.${icon}`)).not.toBeNull();
  });

  it('shows how long ago the notification came, in French', async () => {
    serve([note('n1')]);
    renderPage();
    expect(await screen.findByText('il y a 5 minutes')).toBeInTheDocument();
  });
});

describe('"Tout marquer comme lu"', () => {
  it('sends the call, refetches the list and confirms', async () => {
    const f = serve([note('n1'), note('n2')]);
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Tout marquer comme lu' }));
    await waitFor(() => expect(f.callsTo('POST /api/notifications/read-all')).toHaveLength(1));
    await waitFor(() => expect(f.callsTo('GET /api/notifications')).toHaveLength(2));
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({ kind: 'success', text: 'Toutes les notifications ont été marquées comme lues' }),
    );
  });

  it('offline, is queued and says so, without claiming the notifications are read', async () => {
    const f = serve([note('n1')]);
    renderPage();
    const button = await screen.findByRole('button', { name: 'Tout marquer comme lu' });
    setNetwork(false);
    await userEvent.click(button);
    await waitFor(() => expect(recordedToasts.map((t) => t.text)).toContain('Modification enregistrée hors-ligne'));
    expect(recordedToasts.map((t) => t.text)).not.toContain('Toutes les notifications ont été marquées comme lues');
    expect(f.callsTo('POST /api/notifications/read-all')).toHaveLength(0);
    const queued = await queueStore.getAll();
    expect(queued.map((e) => `${e.method} ${e.endpoint}`)).toEqual(['POST /api/notifications/read-all']);
    expect(screen.getByText('1 non lue')).toBeInTheDocument();
  });
});
