import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { installFetch, json, setNetwork, type Handler } from '@/test/fakes';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import FeesTab from './FeesTab';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

const SCHOOL = 'school-1';
const YEAR = { id: 'y1', startYear: 2026, endYear: 2027 };
const SEND = `POST /api/schools/${SCHOOL}/payment-reminders/send`;
const CONFIRM_TEXT =
  "Les parents dont une tranche arrive a echeance (sous 3 jours), echoit aujourd'hui ou est en retard et non soldee recevront une notification (in-app, push et email). Les rappels deja envoyes pour la meme echeance ne sont pas renvoyes. Cet envoi est aussi effectue automatiquement chaque jour.";

function serve(send: Handler) {
  return installFetch({
    [`GET /api/schools/${SCHOOL}/classroom-fees`]: () => json(200, { items: [] }),
    [SEND]: send,
  });
}

function renderTab() {
  queryClient.clear();
  return render(
    <QueryClientProvider client={queryClient}>
      <FeesTab schoolId={SCHOOL} year={YEAR} />
    </QueryClientProvider>,
  );
}

const toasts = (kind: string) => recordedToasts.filter((t) => t.kind === kind).map((t) => t.text);
const openDialog = async () => {
  await userEvent.click(await screen.findByRole('button', { name: "Envoyer les rappels d'echeance" }));
  return screen.findByRole('dialog', { name: "Envoyer les rappels d'echeance ?" });
};

setUpScreenTests();

describe('fees tab: payment reminders', () => {
  it('asks first, and "Annuler" sends nothing', async () => {
    const fetch = serve(() => json(200, { message: '2 rappel(s) envoyé(s)' }));
    renderTab();
    const dialog = await openDialog();
    expect(within(dialog).getByText(CONFIRM_TEXT)).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: 'Envoyer maintenant' })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Annuler' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(SEND)).toEqual([]);
  });

  it.each([
    {
      what: "the service's message",
      answer: () => json(200, { message: '3 rappel(s) envoyé(s)' }),
      success: ['3 rappel(s) envoyé(s)'],
      error: [],
      closes: true,
    },
    {
      what: 'the fallback without a message',
      answer: () => json(200, {}),
      success: ['Rappels envoyés'],
      error: [],
      closes: true,
    },
    {
      what: 'a refusal with its message',
      answer: () => json(403, { message: 'Accès refusé.' }),
      success: [],
      error: ['Accès refusé.'],
      closes: false,
    },
    {
      what: 'a refusal without a message',
      answer: () => json(404, {}),
      success: [],
      error: ["Échec de l'envoi des rappels"],
      closes: false,
    },
  ])('posts the year and toasts $what', async ({ answer, success, error, closes }) => {
    const fetch = serve(answer);
    renderTab();
    const dialog = await openDialog();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Envoyer maintenant' }));
    await waitFor(() => expect([...toasts('success'), ...toasts('error')]).toHaveLength(1));
    expect(toasts('success')).toEqual(success);
    expect(toasts('error')).toEqual(error);
    expect(fetch.callsTo(SEND).map((c) => c.body)).toEqual([{ yearId: 'y1' }]);
    if (closes) await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    else expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('offline: the queue takes the sending and only its own toast shows', async () => {
    const fetch = serve(() => json(200, { message: '1 rappel(s) envoyé(s)' }));
    renderTab();
    const dialog = await openDialog();
    setNetwork(false);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Envoyer maintenant' }));
    await waitFor(() => expect(toasts('success')).toEqual(['Modification enregistrée hors-ligne']));
    expect(fetch.callsTo(SEND)).toEqual([]);
  });
});
