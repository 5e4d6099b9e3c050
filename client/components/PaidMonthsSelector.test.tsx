import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { PaidMonthsSelector } from './PaidMonthsSelector';

function Harness({ variant }: { variant?: 'accented' | 'plain' }) {
  const [months, setMonths] = useState<number[]>([]);
  return (
    <>
      <PaidMonthsSelector value={months} onChange={setMonths} variant={variant} />
      <output aria-label="mois">{months.join(',')}</output>
    </>
  );
}

describe('PaidMonthsSelector', () => {
  it.each([
    ['accented', 'Mois payés', 'Tout sélectionner', 'Tout désélectionner', 'Déc', '12 mois sélectionnés', '1 mois sélectionné'],
    ['plain', 'Mois payes', 'Tout selectionner', 'Tout deselectionner', 'Dec', '12 mois selectionnes', '1 mois selectionne'],
  ] as const)(
    '%s: selects all in school-year order, clears, and toggles one',
    (variant, label, all, none, december, twelve, one) => {
      render(<Harness variant={variant} />);
      expect(screen.getByRole('group', { name: label })).toBeInTheDocument();
      fireEvent.click(screen.getByRole('button', { name: all }));
      expect(screen.getByRole('status', { name: 'mois' })).toHaveTextContent('10,11,12,1,2,3,4,5,6,7,8,9');
      expect(screen.getByText(twelve)).toBeInTheDocument();
      expect(screen.getByRole('button', { name: december })).toHaveAttribute('aria-pressed', 'true');
      fireEvent.click(screen.getByRole('button', { name: none }));
      fireEvent.click(screen.getByRole('button', { name: december }));
      expect(screen.getByRole('status', { name: 'mois' })).toHaveTextContent(/^12$/);
      expect(screen.getByText(one)).toBeInTheDocument();
    },
  );
});
