// The months a permanent contract pays: calendar month numbers, shown in school-year order.

/** October to September, the order of the toggles and of "select all". */
export const SCHOOL_YEAR_MONTHS: readonly number[] = [10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9];

export type PaidMonthsTexts = {
  label: string;
  /** Short names by month number. */
  months: Readonly<Record<number, string>>;
  selectAll: string;
  clearAll: string;
  /** "{n} mois sélectionné", without the plural mark. */
  selected: string;
};

/** The texts with their accents (teachers screen) or without (contracts screen). */
export const PAID_MONTHS_TEXTS: Readonly<Record<'accented' | 'plain', PaidMonthsTexts>> = {
  accented: {
    label: 'Mois payés',
    months: {
      10: 'Oct',
      11: 'Nov',
      12: 'Déc',
      1: 'Jan',
      2: 'Fév',
      3: 'Mar',
      4: 'Avr',
      5: 'Mai',
      6: 'Juin',
      7: 'Juil',
      8: 'Août',
      9: 'Sep',
    },
    selectAll: 'Tout sélectionner',
    clearAll: 'Tout désélectionner',
    selected: 'mois sélectionné',
  },
  plain: {
    label: 'Mois payes',
    months: {
      10: 'Oct',
      11: 'Nov',
      12: 'Dec',
      1: 'Jan',
      2: 'Fev',
      3: 'Mar',
      4: 'Avr',
      5: 'Mai',
      6: 'Juin',
      7: 'Juil',
      8: 'Aout',
      9: 'Sep',
    },
    selectAll: 'Tout selectionner',
    clearAll: 'Tout deselectionner',
    selected: 'mois selectionne',
  },
};

/** A toggled month leaves the list, or joins it at the end. */
export function toggleMonth(selected: readonly number[], month: number): number[] {
  return selected.includes(month) ? selected.filter((m) => m !== month) : [...selected, month];
}

/** "3 mois sélectionnés"; no plural mark for 0 or 1. */
export function selectedMonthsText(count: number, texts: PaidMonthsTexts): string {
  return `${count} ${texts.selected}${count > 1 ? 's' : ''}`;
}
