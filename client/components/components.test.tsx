import { afterEach, describe, expect, it, vi } from 'vitest';
import { configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { MemoryRouter } from 'react-router';
import { Button } from './Button';
import { ConfirmDialog } from './ConfirmDialog';
import { Dialog, DialogFooter } from './Dialog';
import { FormField } from './FormField';
import { Input } from './Input';
import { ModuleCards } from './ModuleCards';
import { Table, type TableColumn } from './Table';
import { ProgressBar } from './ProgressBar';
import { Select, SelectItem } from './Select';
import { SchoolSelector } from '@/core/navigation/SchoolSelector';

// The machine running the suite may be busy: give asynchronous screens time to settle.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('Button', () => {
  it('keeps its idle width, disables itself and shows the busy text while loading', () => {
    // The browser reports the laid-out width through a ResizeObserver (none in jsdom).
    const observed: { callback: ResizeObserverCallback; targets: Element[] }[] = [];
    vi.stubGlobal(
      'ResizeObserver',
      class {
        targets: Element[] = [];
        constructor(callback: ResizeObserverCallback) {
          observed.push({ callback, targets: this.targets });
        }
        observe(target: Element) {
          this.targets.push(target);
        }
        unobserve() {}
        disconnect() {}
      },
    );
    const { rerender } = render(<Button loadingText="Enregistrement...">Enregistrer</Button>);
    const button = screen.getByRole('button', { name: 'Enregistrer' });
    expect(button).toBeEnabled();
    const [watcher] = observed;
    expect(watcher.targets).toContain(button);
    const entry = { target: button, borderBoxSize: [{ inlineSize: 136.6, blockSize: 36 }] } as unknown as ResizeObserverEntry;
    watcher.callback([entry], {} as ResizeObserver);
    rerender(
      <Button loading loadingText="Enregistrement...">
        Enregistrer
      </Button>,
    );
    expect(button).toHaveAccessibleName('Enregistrement...');
    expect(button).toBeDisabled();
    expect(button).toHaveAttribute('aria-busy', 'true');
    expect(button.style.minWidth).toBe('137px');
    rerender(<Button loadingText="Enregistrement...">Enregistrer</Button>);
    expect(button).toHaveAccessibleName('Enregistrer');
    expect(button.style.minWidth).toBe('');
  });
});

function DialogHarness({ busy, onOpenChange }: { busy: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog
      open
      onOpenChange={onOpenChange}
      title="Nouveau parent"
      description="Renseignez le parent"
      busy={busy}
      footer={
        <DialogFooter>
          <Button>Enregistrer</Button>
        </DialogFooter>
      }
    >
      <p>Corps</p>
    </Dialog>
  );
}

describe('Dialog', () => {
  it.each([
    { busy: false, closes: true },
    { busy: true, closes: false },
  ])('busy $busy: Escape closes it: $closes, "Annuler" enabled: $closes', async ({ busy, closes }) => {
    const onOpenChange = vi.fn();
    render(<DialogHarness busy={busy} onOpenChange={onOpenChange} />);
    const dialog = screen.getByRole('dialog', { name: 'Nouveau parent' });
    expect(dialog).toHaveAccessibleDescription('Renseignez le parent');
    const buttons = within(dialog)
      .getAllByRole('button')
      .map((b) => b.textContent);
    // "Annuler" comes before (left of) the primary action.
    expect(buttons.indexOf('Annuler')).toBeLessThan(buttons.indexOf('Enregistrer'));
    expect(within(dialog).getByRole('button', { name: 'Annuler' })).toHaveProperty('disabled', busy);
    expect(within(dialog).getByRole('button', { name: 'Fermer' })).toHaveProperty('disabled', busy);
    await userEvent.keyboard('{Escape}');
    expect(onOpenChange.mock.calls).toEqual(closes ? [[false]] : []);
  });
});

describe('ConfirmDialog', () => {
  function Harness({ action }: { action: () => Promise<unknown> }) {
    const [open, setOpen] = useState(true);
    return (
      <>
        <p>{open ? 'ouvert' : 'fermé'}</p>
        <ConfirmDialog
          open={open}
          onOpenChange={setOpen}
          title="Supprimer"
          description="Cette action est irréversible."
          confirmLabel="Supprimer"
          busyLabel="Suppression..."
          onConfirm={action}
        />
      </>
    );
  }

  it.each([
    { outcome: 'resolves', closes: true },
    { outcome: 'rejects', closes: false },
  ])('while the action runs it cannot be closed; when it $outcome it closes: $closes', async ({ outcome, closes }) => {
    let finish: () => void = () => undefined;
    const action = () =>
      new Promise<void>((resolve, reject) => {
        finish = outcome === 'resolves' ? resolve : () => reject(new Error('refus'));
      });
    render(<Harness action={action} />);
    const dialog = screen.getByRole('dialog');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Supprimer' }));
    expect(within(dialog).getByRole('button', { name: 'Suppression...' })).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Annuler' })).toBeDisabled();
    await userEvent.keyboard('{Escape}');
    expect(screen.getByText('ouvert')).toBeInTheDocument();
    finish();
    await waitFor(() => expect(screen.getByText(closes ? 'fermé' : 'ouvert')).toBeInTheDocument());
    if (!closes) expect(within(screen.getByRole('dialog')).getByRole('button', { name: 'Supprimer' })).toBeEnabled();
  });
});

describe('FormField', () => {
  it('links the label, the hint and the error to the control', () => {
    render(
      <FormField label="Montant" required hint="En FCFA" error="Le montant est requis">
        <Input />
      </FormField>,
    );
    const input = screen.getByLabelText(/Montant/);
    expect(input).toHaveAttribute('aria-invalid', 'true');
    expect(input).toHaveAccessibleDescription('Le montant est requis En FCFA');
    expect(screen.getByText('*')).toHaveClass('text-red-600');
  });
});

interface Row {
  id: string;
  name: string;
  amount: number;
}
const columns: TableColumn<Row>[] = [
  { id: 'name', header: 'Nom', cell: (row) => row.name },
  { id: 'amount', header: 'Montant', numeric: true, cell: (row) => row.amount },
];

describe('Table', () => {
  it('shows placeholder rows while loading', () => {
    render(<Table columns={columns} rows={undefined} rowKey={(r) => r.id} loading skeletonRows={4} label="Paiements" />);
    const table = screen.getByRole('table', { name: 'Paiements' });
    expect(within(table).getAllByRole('row')).toHaveLength(1 + 4);
    expect(table).toHaveAttribute('aria-busy', 'true');
  });

  it('shows the empty state inside the body', () => {
    render(
      <Table
        columns={columns}
        rows={[]}
        rowKey={(r) => r.id}
        empty={{ title: 'Aucun paiement', description: 'Rien ce mois-ci.' }}
      />,
    );
    const body = screen.getAllByRole('rowgroup')[1];
    expect(within(body).getByText('Aucun paiement')).toBeInTheDocument();
    expect(within(body).getByText('Rien ce mois-ci.')).toBeInTheDocument();
  });

  it('right-aligns numbers with French grouping and pages', async () => {
    const onPageChange = vi.fn();
    render(
      <Table
        columns={columns}
        rows={[{ id: '1', name: 'Awa', amount: 1234567 }]}
        rowKey={(r) => r.id}
        pagination={{ page: 1, totalPages: 3, onPageChange }}
      />,
    );
    const cell = screen.getByRole('cell', { name: /1\s234\s567/ });
    expect(cell).toHaveClass('text-right');
    expect(screen.getByText('Page 1 / 3')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Précédent' })).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: 'Suivant' }));
    expect(onPageChange).toHaveBeenCalledWith(2);
  });
});

describe('ModuleCards', () => {
  it('links ready tiles and dims the "Bientôt" ones', () => {
    render(
      <MemoryRouter>
        <ModuleCards
          modules={[
            { title: 'Budget', description: 'Prévisions et réalisations', icon: null, to: '/comptabilite-avancee/budget' },
            { title: 'Immobilisations', description: 'Biens durables', icon: null, soon: true, to: '/x' },
          ]}
        />
      </MemoryRouter>,
    );
    expect(screen.getByRole('link', { name: /Budget/ })).toHaveAttribute('href', '/comptabilite-avancee/budget');
    expect(screen.queryByRole('link', { name: /Immobilisations/ })).not.toBeInTheDocument();
    expect(screen.getByText('Bientôt')).toBeInTheDocument();
  });
});

describe('SchoolSelector', () => {
  it.each([
    { schools: undefined, shown: false },
    { schools: [], shown: false },
    { schools: [{ id: 'a', name: 'Lycée A' }], shown: false },
    {
      schools: [
        { id: 'a', name: 'Lycée A' },
        { id: 'b', name: 'Collège B' },
      ],
      shown: true,
    },
  ])('$schools.length schools: shown $shown', ({ schools, shown }) => {
    render(<SchoolSelector schools={schools} selectedId="a" onChange={() => undefined} />);
    const trigger = screen.queryByRole('combobox', { name: 'École' });
    expect(trigger !== null).toBe(shown);
    if (trigger) expect(trigger).toHaveTextContent('Lycée A');
  });

  it('shows the placeholder when the selected school is not in the list', () => {
    render(
      <SchoolSelector
        schools={[
          { id: 'a', name: 'A' },
          { id: 'b', name: 'B' },
        ]}
        selectedId="z"
        onChange={() => undefined}
      />,
    );
    expect(screen.getByRole('combobox', { name: 'École' })).toHaveTextContent('Sélectionner une école');
  });
});

describe('Select', () => {
  const options = [
    { value: 'a', label: 'Aa' },
    { value: 'b', label: 'Bb' },
  ];

  it('opens from its first press, before the select behind it is built, and picks an item', async () => {
    const onValueChange = vi.fn();
    render(<Select value="a" onValueChange={onValueChange} options={options} aria-label="Lettre" />);
    const trigger = screen.getByRole('combobox', { name: 'Lettre' });
    expect(trigger).toHaveTextContent('Aa');
    await userEvent.click(trigger);
    await userEvent.click(await screen.findByRole('option', { name: 'Bb' }));
    expect(onValueChange).toHaveBeenCalledWith('b');
  });

  it('keeps the focus it is given and opens from the keyboard', async () => {
    render(<Select value="" placeholder="Choisir" onValueChange={() => undefined} options={options} aria-label="Lettre" />);
    expect(screen.getByRole('combobox', { name: 'Lettre' })).toHaveTextContent('Choisir');
    await userEvent.tab();
    expect(screen.getByRole('combobox', { name: 'Lettre' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(await screen.findByRole('option', { name: 'Bb' })).toBeInTheDocument();
  });

  it('cannot be opened disabled', async () => {
    render(<Select value="a" disabled onValueChange={() => undefined} options={options} aria-label="Lettre" />);
    await userEvent.click(screen.getByRole('combobox', { name: 'Lettre' }));
    expect(screen.queryByRole('option')).toBeNull();
    expect(screen.getByRole('combobox', { name: 'Lettre' })).toBeDisabled();
  });

  it("shows the chosen custom item's own text when no label is given", () => {
    render(
      <Select value="b" onValueChange={() => undefined} aria-label="Lettre">
        <SelectItem value="a">Aa</SelectItem>
        <SelectItem value="b">Bb</SelectItem>
      </Select>,
    );
    expect(screen.getByRole('combobox', { name: 'Lettre' })).toHaveTextContent('Bb');
  });
});

describe('ProgressBar', () => {
  it.each([
    { value: 42.4, now: '42', width: '42.4%' },
    { value: -5, now: '0', width: '0%' },
    { value: 180, now: '100', width: '100%' },
    { value: Number.NaN, now: '0', width: '0%' },
  ])('$value → $now', ({ value, now, width }) => {
    render(<ProgressBar value={value} label="Taux" />);
    const bar = screen.getByRole('progressbar', { name: 'Taux' });
    expect(bar).toHaveAttribute('aria-valuenow', now);
    expect((bar.firstChild as HTMLElement).style.width).toBe(width);
  });
});
