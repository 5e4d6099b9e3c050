// How the report-cards page writes its figures and messages: averages with a French comma,
// ranks, the summary line, the toasts of computing and publishing, and the period chosen first.
import { fileSlug } from '@/core/api/files';
import type { GenerateAnswer, PublishAnswer, ReportCard, ReportCardsSummary } from '@/services/report-cards.service';

const averageFormat = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 2, maximumFractionDigits: 3 });
const coefficientFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 3 });
const computedAtFormat = new Intl.DateTimeFormat('fr-FR', { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' });

export const NONE = '—';

/** 12.5 → "12,50"; 12.3456 → "12,346"; null → "—". */
export function formatAverage(value: number | null | undefined): string {
  return value === null || value === undefined ? NONE : averageFormat.format(value);
}

/** 2.5 → "2,5"; 4 → "4". */
export function formatCoefficient(value: number): string {
  return coefficientFormat.format(value);
}

/** The scale of the table: the first card's, else 20. */
export function tableScale(cards: readonly Pick<ReportCard, 'scaleMax'>[]): number {
  return cards[0]?.scaleMax || 20;
}

/** "12,50 / 20", or "—" without an average. */
export function generalAverageText(value: number | null, scale: number): string {
  return value === null || value === undefined ? NONE : `${formatAverage(value)} / ${scale}`;
}

/** "3 / 25", or "—" for an unranked pupil. */
export function rankText(rank: number | null, rankedCount: number | null): string {
  return rank === null || rank === undefined ? NONE : `${rank} / ${rankedCount ?? NONE}`;
}

const counted = (count: number, noun: string) => `${count} ${noun}${count > 1 ? 's' : ''}`;

/** "French date with two-digit day, short month, hour and minute": "05 déc., 14:07". */
export function computedAtText(at: string): string {
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? at : computedAtFormat.format(date);
}

/** The description of the report-cards card. */
export function summaryText(summary: ReportCardsSummary | undefined): string {
  if (!summary || summary.total <= 0) return 'Aucun bulletin calculé pour cette classe et cette période.';
  const counts = [
    counted(summary.total, 'bulletin'),
    counted(summary.published, 'publié'),
    counted(summary.drafts, 'brouillon'),
  ].join(' · ');
  return summary.computedAt ? `${counts} · Calculés le ${computedAtText(summary.computedAt)}` : counts;
}

export interface ToastText {
  text: string;
  description?: string;
}

export function generateToast(answer: GenerateAnswer): ToastText {
  const skipped = answer.skippedPublished ?? 0;
  return {
    text: answer.message || 'Bulletins calculés',
    ...(skipped > 0 ? { description: `${skipped} bulletin(s) déjà publié(s) laissé(s) intact(s).` } : {}),
  };
}

export function publishToast(answer: PublishAnswer, publish: boolean): ToastText {
  const skipped = answer.skippedWithoutGrades ?? [];
  return {
    text: answer.message || (publish ? 'Bulletins publiés' : 'Bulletins dépubliés'),
    ...(skipped.length > 0 ? { description: `Sans aucune note, non publié(s) : ${skipped.join(', ')}` } : {}),
  };
}

export interface PeriodChoice {
  id?: string;
  startDate?: string;
  endDate?: string;
}

/**
 * The period chosen at first: the one the service calls current, else the one holding
 * today's date, else the first.
 */
export function initialPeriodId(
  periods: readonly PeriodChoice[],
  currentPeriodId: string | null | undefined,
  today: string,
): string | null {
  const saved = periods.filter((period): period is PeriodChoice & { id: string } => !!period.id);
  if (currentPeriodId && saved.some((period) => period.id === currentPeriodId)) return currentPeriodId;
  const holding = saved.find(
    (period) => !!period.startDate && !!period.endDate && period.startDate <= today && today <= period.endDate!,
  );
  return (holding ?? saved[0])?.id ?? null;
}

/** The file name of a report-cards PDF: "bulletins-6e-a-trimestre-1.pdf". */
export function pdfFileName(className: string, periodName: string, pupil?: string): string {
  const parts = ['bulletins', fileSlug(className, 'classe'), fileSlug(periodName, 'periode')];
  if (pupil !== undefined) parts.push(fileSlug(pupil, 'eleve'));
  return `${parts.join('-')}.pdf`;
}
