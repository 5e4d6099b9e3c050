// Amounts are whole numbers of CFA francs.
const grouping = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });

function group(amount: number | null | undefined): string {
  const value = typeof amount === 'number' && Number.isFinite(amount) ? Math.round(amount) : 0;
  return grouping.format(value);
}

/** "150 000": the grouped figure alone, for tables whose heading names the currency. */
export function formatAmount(amount: number | null | undefined): string {
  return group(amount);
}

/** "150 000 FCFA" (French digit grouping). */
export function formatMoney(amount: number | null | undefined): string {
  return `${group(amount)} FCFA`;
}

/** "150 000 F", the payroll and accounting form. */
export function formatMoneyShort(amount: number | null | undefined): string {
  return `${group(amount)} F`;
}

/**
 * A typed amount as a base-10 integer: spaces (including the narrow ones of
 * French grouping) are ignored; anything else that is not a digit makes it
 * unreadable (null).
 */
export function parseAmount(text: string | number | null | undefined): number | null {
  if (typeof text === 'number') return Number.isInteger(text) ? text : null;
  if (typeof text !== 'string') return null;
  const compact = text.replace(/[\s\u00a0\u202f]/g, '');
  if (!/^-?\d+$/.test(compact)) return null;
  const value = Number.parseInt(compact, 10);
  return Number.isSafeInteger(value) ? value : null;
}
