import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router';
import { installFetch, json, setNetwork, type FakeRequest } from '@/test/fakes';
import { queueStore } from '@/core/offline-queue';
import { recordedToasts } from '@/test/toasts';
import { queryClient } from '@/core/query-cache';
import { utcDateISO } from '@/core/dates';
import type { Teacher } from '@/services/teachers.service';
import TeachersPage from './TeachersPage';
import { setUpScreenTests } from '@/test/screen-setup';

vi.mock('sonner', () => import('@/test/toasts'));
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

const SCHOOL = 'school-1';
const S = `/api/schools/${SCHOOL}`;

const afi: Teacher = {
  id: 'm-afi',
  fullname: 'Afi Dossou',
  firstname: 'Afi',
  lastname: 'Dossou',
  email: 'afi@ecole.bj',
  phone: '2290197000001',
  npi: '1234567890',
  ifu: null,
  ifuIsCommercial: null,
  courses: [{ id: 'k-math', name: 'Mathématiques' }],
  createdAt: '2025-09-01T08:00:00Z',
  contractType: 'permanent',
};
const koffi: Teacher = {
  ...afi,
  id: 'm-koffi',
  fullname: 'Koffi Agbo',
  firstname: 'Koffi',
  lastname: 'Agbo',
  courses: [],
  createdAt: null,
};
const COURSES = [
  { id: 'k-math', name: 'Mathématiques' },
  { id: 'k-pct', name: 'PCT' },
  { id: 'k-fr', name: 'Français' },
];

function serve({ roles = ['ROLE_DIRECTOR'], teachers = [afi, koffi] }: { roles?: string[]; teachers?: Teacher[] } = {}) {
  return installFetch({
    'GET /api/dashboard/director': () =>
      json(200, {
        hasAccess: true,
        school: { id: SCHOOL, name: 'École Démo' },
        roles,
        availableSchools: [{ id: SCHOOL, name: 'École Démo', roles }],
      }),
    [`GET ${S}/teachers`]: () => json(200, { items: teachers, total: teachers.length, year: { label: '2025-2026' } }),
    'GET /api/courses': () => json(200, { items: COURSES }),
    [`PUT /api/teachers/${afi.id}`]: () => json(200, {}),
    [`PUT /api/teachers/${afi.id}/courses`]: () => json(200, {}),
    'GET /api/users/search': () => json(200, { found: false }),
    [`POST ${S}/register-teacher`]: () => json(201, { isNewUser: false }),
  });
}

function renderPage() {
  queryClient.clear();
  // A refused read is not tried again here.
  queryClient.setQueryDefaults(['school-teachers'], { retry: false });
  queryClient.setQueryDefaults(['director-dashboard'], { retry: false, staleTime: 0 });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <TeachersPage />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

/** Opens a Radix select with the keyboard and picks an option. */
async function choose(trigger: HTMLElement, option: string) {
  trigger.focus();
  await userEvent.keyboard('{Enter}');
  await userEvent.click(await screen.findByRole('option', { name: option }));
}

const toasts = () => recordedToasts.map((t) => [t.kind, t.text]);

setUpScreenTests({ schoolId: SCHOOL });

describe('teacher list', () => {
  it('shows the year, the count and a row per teacher in the order served', async () => {
    serve();
    renderPage();
    const table = await screen.findByRole('table', { name: 'Enseignants' });
    expect(await screen.findByText('Année 2025-2026 - 2 enseignant(s)')).toBeInTheDocument();
    const rows = within(table).getAllByRole('row').slice(1);
    expect(
      rows.map((row) =>
        within(row)
          .getAllByRole('cell')
          .slice(0, 6)
          .map((cell) => cell.textContent),
      ),
    ).toEqual([
      ['Afi Dossou', 'Mathématiques', 'afi@ecole.bj', '2290197000001', '1234567890', '01/09/2025'],
      ['Koffi Agbo', '-', 'afi@ecole.bj', '2290197000001', '1234567890', '-'],
    ]);
    expect(within(rows[0]).getByRole('button', { name: 'Matières de Afi Dossou' })).toHaveAttribute('title', 'Matières');
    expect(within(rows[0]).getByRole('button', { name: 'Modifier Afi Dossou' })).toHaveAttribute('title', 'Modifier');
  });

  it.each([
    [
      'an empty year',
      () => json(200, { items: [], total: 0, year: { label: '2025-2026' } }),
      [
        'Aucun enseignant pour cette année académique.',
        "Les enseignants sont ajoutés automatiquement lors de l'approbation des candidatures.",
      ],
    ],
    [
      'a refused read',
      () => json(403, { message: 'Accès refusé' }),
      ['Erreur', 'Impossible de charger la liste des enseignants.'],
    ],
  ])('%s', async (_case, answer, texts) => {
    const fetch = serve();
    fetch.routes[`GET ${S}/teachers`] = answer;
    renderPage();
    for (const text of texts) expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
  });

  it('stops at an error box when the management context cannot be read', async () => {
    const fetch = serve();
    fetch.routes['GET /api/dashboard/director'] = () => json(400, { message: 'non' });
    renderPage();
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Erreur');
    expect(alert).toHaveTextContent('Impossible de charger les données. Veuillez réessayer.');
    expect(fetch.callsTo(`GET ${S}/teachers`)).toHaveLength(0);
  });
});

describe('editing a teacher', () => {
  async function openEdit(roles: string[]) {
    const fetch = serve({ roles });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Afi Dossou' }));
    return { fetch, dialog: await screen.findByRole('dialog', { name: "Modifier l'enseignant" }) };
  }

  it('a director changes the phone and the IFU; the body carries the prefix and the tax fields', async () => {
    const { fetch, dialog } = await openEdit(['ROLE_DIRECTOR']);
    expect(within(dialog).getByText('Modifier les informations de Afi Dossou')).toBeInTheDocument();
    const phone = within(dialog).getByLabelText(/Téléphone/);
    expect(phone).toHaveValue('0197000001');
    const save = within(dialog).getByRole('button', { name: 'Enregistrer' });
    expect(save).toBeDisabled();
    // Spaces only in the IFU is still no IFU.
    await userEvent.type(within(dialog).getByLabelText('IFU'), '   ');
    expect(save).toBeDisabled();
    await userEvent.clear(phone);
    await userEvent.type(phone, '0166000002');
    await userEvent.clear(within(dialog).getByLabelText('IFU'));
    await userEvent.type(within(dialog).getByLabelText('IFU'), '1201900000001');
    await choose(within(dialog).getByLabelText("Type d'IFU"), 'IFU commercial (professionnel)');
    const before = fetch.callsTo(`GET ${S}/teachers`).length;
    await userEvent.click(save);

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`PUT /api/teachers/${afi.id}`).map((c) => c.body)).toEqual([
      {
        firstname: 'Afi',
        lastname: 'Dossou',
        email: 'afi@ecole.bj',
        phone: '2290166000002',
        ifu: '1201900000001',
        ifuIsCommercial: true,
      },
    ]);
    expect(toasts()).toEqual([['success', 'Informations mises à jour avec succès']]);
    await waitFor(() => expect(fetch.callsTo(`GET ${S}/teachers`).length).toBeGreaterThan(before));
  });

  it('a dean sees the tax fields read-only and never sends them', async () => {
    const { fetch, dialog } = await openEdit(['ROLE_DEAN']);
    const ifu = within(dialog).getByLabelText('IFU');
    expect(ifu).toBeDisabled();
    expect(ifu).toHaveAttribute('placeholder', 'Non renseigné');
    expect(within(dialog).getByLabelText("Type d'IFU")).toBeDisabled();
    expect(within(dialog).getByText("Seul un fondateur ou un directeur peut modifier l'IFU.")).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/Prénom/), 'wa');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(fetch.callsTo(`PUT /api/teachers/${afi.id}`)).toHaveLength(1));
    expect(fetch.callsTo(`PUT /api/teachers/${afi.id}`)[0].body).toEqual({
      firstname: 'Afiwa',
      lastname: 'Dossou',
      email: 'afi@ecole.bj',
      phone: '2290197000001',
    });
  });

  it('a refusal shows the service message and keeps the dialog open', async () => {
    const { fetch, dialog } = await openEdit(['ROLE_DIRECTOR']);
    fetch.routes[`PUT /api/teachers/${afi.id}`] = () => json(409, { message: 'Cet email est déjà utilisé.' });
    const email = within(dialog).getByLabelText(/Email/);
    await userEvent.clear(email);
    await userEvent.type(email, 'koffi@ecole.bj');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toasts()).toEqual([['error', 'Cet email est déjà utilisé.']]));
    expect(screen.getByRole('dialog', { name: "Modifier l'enseignant" })).toBeInTheDocument();
  });
});

describe('courses of a teacher', () => {
  it('ticks the teacher courses, saves only a different set and sends it whole', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Matières de Afi Dossou' }));
    const dialog = await screen.findByRole('dialog', { name: 'Matières enseignées' });
    expect(within(dialog).getByText('Sélectionnez les matières de Afi Dossou')).toBeInTheDocument();
    const math = await within(dialog).findByRole('checkbox', { name: 'Mathématiques' });
    expect(math).toBeChecked();
    const save = within(dialog).getByRole('button', { name: 'Enregistrer' });
    expect(save).toBeDisabled();
    await userEvent.click(within(dialog).getByRole('checkbox', { name: 'Français' }));
    await userEvent.click(within(dialog).getByRole('checkbox', { name: 'Français' }));
    expect(save).toBeDisabled();
    await userEvent.click(within(dialog).getByRole('checkbox', { name: 'Français' }));
    await userEvent.click(within(dialog).getByRole('checkbox', { name: 'PCT' }));
    await userEvent.click(save);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`PUT /api/teachers/${afi.id}/courses`).map((c) => c.body)).toEqual([
      { courseIds: ['k-math', 'k-pct', 'k-fr'] },
    ]);
    expect(toasts()).toEqual([['success', 'Matières mises à jour']]);
  });

  it('says when the catalogue is empty', async () => {
    const fetch = serve();
    fetch.routes['GET /api/courses'] = () => json(200, { items: [] });
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Matières de Koffi Agbo' }));
    expect(await screen.findByText('Aucune matière disponible')).toBeInTheDocument();
  });
});

describe('adding a teacher', () => {
  async function openAdd(fetchSetup?: (fetch: ReturnType<typeof serve>) => void) {
    const fetch = serve();
    fetchSetup?.(fetch);
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Ajouter un enseignant' }));
    const dialog = await screen.findByRole('dialog', { name: 'Ajouter un enseignant' });
    expect(within(dialog).getByText("Comment souhaitez-vous ajouter l'enseignant ?")).toBeInTheDocument();
    return { fetch, dialog };
  }
  const current = () => screen.getByRole('dialog');

  it('finds an existing user, goes back and forth, and adds them with a permanent contract and no salary', async () => {
    let searched = 0;
    const { fetch, dialog } = await openAdd((f) => {
      f.routes['GET /api/users/search'] = (req: FakeRequest) => {
        searched += 1;
        const id = new URL(req.url, 'http://x').searchParams.get('identifier');
        if (searched === 1) return json(200, { found: false });
        if (searched === 2) return json(500, {});
        return json(200, {
          found: true,
          user: { firstname: 'Koffi', lastname: 'Agbo', email: id, phone: '2290166000003', npi: '2222222222' },
        });
      };
    });
    await userEvent.click(within(dialog).getByRole('button', { name: /Enseignant déjà inscrit sur Norvane/ }));
    expect(current()).toHaveAccessibleName('Ajouter un enseignant existant');
    const input = within(current()).getByLabelText("NPI ou Email de l'enseignant");
    const searchButton = within(current()).getByRole('button', { name: 'Rechercher' });
    await userEvent.type(input, 'koffi@ecole');
    expect(searchButton).toBeDisabled();
    await userEvent.type(input, '.bj{Enter}');
    expect(await within(current()).findByText('Aucun utilisateur trouvé avec cet identifiant.')).toBeInTheDocument();
    await userEvent.type(input, ' ');
    expect(within(current()).queryByText('Aucun utilisateur trouvé avec cet identifiant.')).not.toBeInTheDocument();
    await userEvent.click(searchButton);
    expect(await within(current()).findByText('Erreur lors de la recherche. Veuillez réessayer.')).toBeInTheDocument();
    await userEvent.click(searchButton);
    expect(await within(current()).findByText('NPI : 2222222222')).toBeInTheDocument();
    expect(fetch.callsTo('GET /api/users/search').map((c) => c.url.split('?')[1])).toEqual([
      'identifier=koffi%40ecole.bj',
      'identifier=koffi%40ecole.bj',
      'identifier=koffi%40ecole.bj',
    ]);
    expect(screen.getByText('Vérifiez les informations et configurez le contrat')).toBeInTheDocument();

    // "Retour" from a found user clears the contract.
    await choose(within(current()).getByLabelText('Type de contrat'), 'Vacataire');
    expect(within(current()).getByText(/Le tarif horaire des vacataires/)).toBeInTheDocument();
    await userEvent.click(within(current()).getByRole('button', { name: 'Retour' }));
    await userEvent.click(within(current()).getByRole('button', { name: 'Rechercher' }));
    await within(current()).findByText('NPI : 2222222222');
    expect(within(current()).getByLabelText('Type de contrat')).toHaveTextContent('Sélectionner un type');

    await choose(within(current()).getByLabelText('Type de contrat'), 'Permanent');
    expect(within(current()).getByText('0 mois sélectionné')).toBeInTheDocument();
    expect(within(current()).getByLabelText('Date de début du contrat')).toHaveValue(utcDateISO());
    await userEvent.click(within(current()).getByRole('button', { name: "Ajouter à l'établissement" }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST ${S}/register-teacher`).map((c) => c.body)).toEqual([
      {
        firstname: 'Koffi',
        lastname: 'Agbo',
        email: 'koffi@ecole.bj',
        phone: '0166000003',
        npi: '2222222222',
        educationLevel: 'bac',
        diploma: '-',
        subjects: '-',
        yearsOfExperience: 0,
        contractType: 'permanent',
        startDate: utcDateISO(),
      },
    ]);
    expect(toasts()).toEqual([['success', "Enseignant ajouté à l'établissement."]]);
  });

  it('creates a new teacher in two steps with the paid months, and tells a link was sent', async () => {
    const { fetch, dialog } = await openAdd((f) => {
      f.routes[`POST ${S}/register-teacher`] = () => json(201, { isNewUser: true });
    });
    await userEvent.click(within(dialog).getByRole('button', { name: /Nouvel enseignant/ }));
    expect(current()).toHaveAccessibleName('Nouvel enseignant — Étape 1/2');
    const next = within(current()).getByRole('button', { name: 'Suivant' });
    await userEvent.type(within(current()).getByLabelText(/Prénom/), 'Ama');
    await userEvent.type(within(current()).getByLabelText(/^Nom/), 'Houngbo');
    await userEvent.type(within(current()).getByLabelText(/Email/), 'ama@ecole.bj');
    const phone = within(current()).getByLabelText(/Téléphone/);
    await userEvent.type(phone, '0298');
    expect(phone).toHaveAttribute('aria-invalid', 'true');
    expect(within(current()).getByText('Le numéro doit commencer par 01 suivi de 8 chiffres')).toBeInTheDocument();
    await userEvent.clear(phone);
    await userEvent.type(phone, '0198000004');
    expect(within(current()).getByText('Format : 01 suivi de 8 chiffres')).toBeInTheDocument();
    await userEvent.type(within(current()).getByLabelText(/NPI/), '33333333339');
    expect(within(current()).getByLabelText(/NPI/)).toHaveValue('3333333333');
    await choose(within(current()).getByLabelText('Genre'), 'Féminin');
    expect(next).toBeEnabled();
    await userEvent.click(next);

    expect(current()).toHaveAccessibleName('Nouvel enseignant — Étape 2/2');
    const save = within(current()).getByRole('button', { name: 'Enregistrer' });
    await choose(within(current()).getByLabelText(/Niveau d'études/), 'Master (BAC+5)');
    await userEvent.type(within(current()).getByLabelText(/Diplôme/), 'Master de Lettres');
    await userEvent.type(within(current()).getByLabelText(/Matières enseignées/), 'Français');
    expect(save).toBeDisabled();
    await userEvent.type(within(current()).getByLabelText(/Années d'expérience/), '6');
    expect(save).toBeEnabled();
    // Back to step 1 and forward again keeps what was typed.
    await userEvent.click(within(current()).getByRole('button', { name: 'Retour' }));
    expect(within(current()).getByLabelText(/Prénom/)).toHaveValue('Ama');
    await userEvent.click(within(current()).getByRole('button', { name: 'Suivant' }));

    await choose(within(current()).getByLabelText('Type de contrat'), 'Permanent');
    await userEvent.type(within(current()).getByLabelText('Salaire mensuel (FCFA)'), '150000');
    await userEvent.click(within(current()).getByRole('button', { name: 'Jan' }));
    await userEvent.click(within(current()).getByRole('button', { name: 'Oct' }));
    expect(within(current()).getByText('2 mois sélectionnés')).toBeInTheDocument();
    await userEvent.click(within(current()).getByRole('button', { name: 'Enregistrer' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fetch.callsTo(`POST ${S}/register-teacher`).map((c) => c.body)).toEqual([
      {
        firstname: 'Ama',
        lastname: 'Houngbo',
        email: 'ama@ecole.bj',
        phone: '0198000004',
        npi: '3333333333',
        gender: 'female',
        educationLevel: 'master',
        diploma: 'Master de Lettres',
        subjects: 'Français',
        yearsOfExperience: 6,
        contractType: 'permanent',
        startDate: utcDateISO(),
        salary: 150000,
        paidMonths: [1, 10],
      },
    ]);
    expect(toasts()).toEqual([
      ['success', 'Enseignant enregistré. Un lien pour définir son mot de passe lui a été envoyé par email.'],
    ]);
  });

  it.each([
    [
      'the service message',
      { message: 'Cet enseignant fait déjà partie de l\u2019établissement.' },
      'Cet enseignant fait déjà partie de l\u2019établissement.',
    ],
    ['the fallback without one', {}, "Impossible d'enregistrer l'enseignant."],
  ])('a refusal shows %s and keeps the dialog', async (_case, answer, text) => {
    const { dialog } = await openAdd((f) => {
      f.routes['GET /api/users/search'] = () =>
        json(200, { found: true, user: { firstname: 'K', lastname: 'A', email: 'k@a.bj', npi: '2222222222' } });
      f.routes[`POST ${S}/register-teacher`] = () => json(409, answer);
    });
    await userEvent.click(within(dialog).getByRole('button', { name: /Enseignant déjà inscrit sur Norvane/ }));
    await userEvent.type(within(current()).getByLabelText("NPI ou Email de l'enseignant"), '2222222222{Enter}');
    await userEvent.click(await within(current()).findByRole('button', { name: "Ajouter à l'établissement" }));
    await waitFor(() => expect(toasts()).toEqual([['error', text]]));
    expect(current()).toHaveAccessibleName('Ajouter un enseignant existant');
  });

  it('offline, queues the addition and tells it as an existing user, since a queued answer says nothing', async () => {
    const { fetch, dialog } = await openAdd((f) => {
      f.routes['GET /api/users/search'] = () =>
        json(200, { found: true, user: { firstname: 'K', lastname: 'A', email: 'k@a.bj', npi: '2222222222' } });
    });
    await userEvent.click(within(dialog).getByRole('button', { name: /Enseignant déjà inscrit sur Norvane/ }));
    await userEvent.type(within(current()).getByLabelText("NPI ou Email de l'enseignant"), '2222222222{Enter}');
    const add = await within(current()).findByRole('button', { name: "Ajouter à l'établissement" });
    setNetwork(false);
    await userEvent.click(add);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(recordedToasts).toContainEqual(
      expect.objectContaining({ kind: 'success', text: "Enseignant ajouté à l'établissement." }),
    );
    const queued = (await queueStore.getAll()).map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname]);
    expect(queued).toEqual([['POST', `${S}/register-teacher`]]);
    expect(fetch.callsTo(`POST ${S}/register-teacher`)).toHaveLength(0);
  });
});

describe('offline edits', () => {
  it('queues an identity change and marks the row as waiting', async () => {
    const fetch = serve();
    renderPage();
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier Afi Dossou' }));
    const dialog = await screen.findByRole('dialog', { name: "Modifier l'enseignant" });
    await userEvent.type(within(dialog).getByLabelText(/Prénom/), 'wa');
    setNetwork(false);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    const queued = await queueStore.getAll();
    expect(
      queued.map((q) => [q.method, new URL(q.endpoint, 'http://x').pathname, (q.body as { firstname?: string }).firstname]),
    ).toEqual([['PUT', `/api/teachers/${afi.id}`, 'Afiwa']]);
    expect(fetch.callsTo(`PUT /api/teachers/${afi.id}`)).toHaveLength(0);
    const row = screen.getByRole('row', { name: /Afiwa Dossou/ });
    expect(within(row).getByText('À synchroniser')).toBeInTheDocument();
  });
});
