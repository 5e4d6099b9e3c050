import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useState } from 'react';
import {
  TEACHER_SEARCH_DEBOUNCE_MS,
  TeacherAsyncSelect,
  type TeacherOption,
  type TeacherSearchSource,
} from './TeacherAsyncSelect';

configure({ asyncUtilTimeout: 5000 });

const TEACHERS: TeacherOption[] = [
  { id: 'm-1', fullname: 'Afi Dossou', email: 'afi@ecole.bj' },
  { id: 'm-2', fullname: 'Koffi Agbo', email: 'koffi@ecole.bj' },
];

/** A source that records every search and answers the teachers whose name holds the term. */
function recordingSource() {
  const searches: [string, string][] = [];
  const source: TeacherSearchSource<TeacherOption> = {
    key: (schoolId, term) => ['search-teachers', schoolId, term],
    search: async (schoolId, term) => {
      searches.push([schoolId, term]);
      return { items: TEACHERS.filter((t) => t.fullname.toLowerCase().includes(term.toLowerCase())) };
    },
  };
  return { source, searches };
}

function Harness({
  source,
  schoolId = 'school-1',
  initial = '',
  onChange,
}: {
  source: TeacherSearchSource<TeacherOption>;
  schoolId?: string | null;
  initial?: string;
  onChange?: (id: string, teacher?: TeacherOption) => void;
}) {
  const [value, setValue] = useState(initial);
  return (
    <div>
      <p>dehors</p>
      <TeacherAsyncSelect
        source={source}
        schoolId={schoolId}
        value={value}
        aria-label="Enseignant"
        onChange={(id, teacher) => {
          setValue(id);
          onChange?.(id, teacher);
        }}
      />
    </div>
  );
}

function renderPicker(props: Parameters<typeof Harness>[0]) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <Harness {...props} />
    </QueryClientProvider>,
  );
}

/** Lets the faked timers of the query notifications run. */
const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(5)));

afterEach(() => {
  vi.useRealTimers();
});

describe('TeacherAsyncSelect', () => {
  it('reads nothing while closed, lists every teacher once opened, and searches the term after the pause', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { source, searches } = recordingSource();
    renderPicker({ source });
    expect(screen.getByRole('button', { name: 'Enseignant' })).toHaveTextContent('Rechercher un enseignant...');
    expect(searches).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Enseignant' }));
    const input = screen.getByPlaceholderText('Tapez pour rechercher...');
    expect(input).toHaveFocus();
    await settle();
    expect(searches).toEqual([['school-1', '']]);
    expect(within(screen.getByRole('listbox')).getAllByRole('option')).toHaveLength(2);

    fireEvent.change(input, { target: { value: 'k' } });
    await act(async () => vi.advanceTimersByTimeAsync(TEACHER_SEARCH_DEBOUNCE_MS - 1));
    fireEvent.change(input, { target: { value: 'ko' } });
    await act(async () => vi.advanceTimersByTimeAsync(TEACHER_SEARCH_DEBOUNCE_MS - 1));
    expect(searches).toEqual([['school-1', '']]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(searches).toEqual([
      ['school-1', ''],
      ['school-1', 'ko'],
    ]);
    expect(
      within(screen.getByRole('listbox'))
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Koffi Agbokoffi@ecole.bj']);

    fireEvent.change(input, { target: { value: 'zz' } });
    await act(async () => vi.advanceTimersByTimeAsync(TEACHER_SEARCH_DEBOUNCE_MS));
    await settle();
    expect(screen.getByText('Aucun enseignant trouvé')).toBeInTheDocument();
  });

  it('reports a choice, marks it, clears it, and closes on a click outside', async () => {
    const { source, searches } = recordingSource();
    const changes: [string, string | undefined][] = [];
    renderPicker({ source, onChange: (id, teacher) => changes.push([id, teacher?.fullname]) });
    fireEvent.click(screen.getByRole('button', { name: 'Enseignant' }));
    fireEvent.click(await screen.findByRole('option', { name: /Koffi Agbo/ }));
    expect(screen.queryByRole('listbox')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Enseignant' })).toHaveTextContent('Koffi Agbo');

    fireEvent.click(screen.getByRole('button', { name: 'Enseignant' }));
    expect(await screen.findByRole('option', { name: /Koffi Agbo/ })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByRole('option', { name: /Afi Dossou/ })).toHaveAttribute('aria-selected', 'false');
    // The results of the empty term are still fresh: not read again.
    expect(searches).toEqual([['school-1', '']]);
    fireEvent.mouseDown(screen.getByText('dehors'));
    expect(screen.queryByRole('listbox')).not.toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Effacer la sélection' }));
    expect(screen.getByRole('button', { name: 'Enseignant' })).toHaveTextContent('Rechercher un enseignant...');
    expect(changes).toEqual([
      ['m-2', 'Koffi Agbo'],
      ['', undefined],
    ]);
  });

  it('shows a value given from outside once the results hold it', async () => {
    const { source } = recordingSource();
    renderPicker({ source, initial: 'm-1' });
    expect(screen.getByRole('button', { name: 'Enseignant' })).toHaveTextContent('Rechercher un enseignant...');
    fireEvent.click(screen.getByRole('button', { name: 'Enseignant' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Enseignant' })).toHaveTextContent('Afi Dossou'));
  });

  it('reads nothing without a school and invites to type', async () => {
    const { source, searches } = recordingSource();
    renderPicker({ source, schoolId: null });
    fireEvent.click(screen.getByRole('button', { name: 'Enseignant' }));
    expect(screen.getByText('Tapez pour rechercher un enseignant')).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, TEACHER_SEARCH_DEBOUNCE_MS + 50));
    expect(searches).toEqual([]);
  });
});
