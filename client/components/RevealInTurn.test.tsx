import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { RevealInTurn } from './RevealInTurn';

const sections = (names: string[]) => names.map((name) => <p key={name}>{name}</p>);

describe('RevealInTurn', () => {
  it('shows the first section at once and the others one by one, in order', async () => {
    render(<RevealInTurn>{sections(['haut', 'milieu', 'bas'])}</RevealInTurn>);
    expect(screen.getByText('haut')).toBeInTheDocument();
    expect(screen.queryByText('milieu')).not.toBeInTheDocument();
    expect(await screen.findByText('milieu')).toBeInTheDocument();
    expect(await screen.findByText('bas')).toBeInTheDocument();
    expect(screen.getAllByText(/haut|milieu|bas/).map((p) => p.textContent)).toEqual(['haut', 'milieu', 'bas']);
  });

  it('skips empty children and shows a section added after the end at once', async () => {
    const { rerender } = render(
      <RevealInTurn>
        <p>haut</p>
        {null}
        {false}
        <p>bas</p>
      </RevealInTurn>,
    );
    await screen.findByText('bas');
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    rerender(
      <RevealInTurn>
        <p>haut</p>
        {null}
        {false}
        <p>bas</p>
        <p>nouveau</p>
      </RevealInTurn>,
    );
    expect(screen.getByText('bas')).toBeInTheDocument();
    expect(screen.getByText('nouveau')).toBeInTheDocument();
  });
});
