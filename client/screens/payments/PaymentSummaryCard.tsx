import { Badge } from '@/components/Badge';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { ProgressBar } from '@/components/ProgressBar';
import { formatMoney } from '@/core/money';
import type { PaymentSummary } from '@/services/payments.service';

const amount = (value: number | null | undefined) => (value === null || value === undefined ? '-' : formatMoney(value));

/** "Resume des paiements": what is due, paid and left, with the progress when known. */
export function PaymentSummaryCard({
  summary,
  pupil,
  classroom,
}: {
  summary: PaymentSummary;
  pupil?: string | null;
  classroom?: string | null;
}) {
  const figures = [
    { label: 'Total du', value: amount(summary.totalFee), className: 'text-slate-900' },
    { label: 'Paye', value: amount(summary.totalPaid), className: 'text-green-700' },
    { label: 'Reste', value: amount(summary.remaining), className: 'text-amber-700' },
  ];
  return (
    <Card aria-label="Resume des paiements" role="region">
      <CardHeader
        title="Resume des paiements"
        as="h3"
        actions={summary.isFullyPaid ? <Badge tone="success">Solde</Badge> : null}
      />
      <CardContent className="flex flex-col gap-3">
        {pupil || classroom ? (
          <div className="text-sm text-slate-600">
            {pupil ? (
              <p>
                Eleve : <span className="font-medium text-slate-900">{pupil}</span>
              </p>
            ) : null}
            {classroom ? (
              <p>
                Classe : <span className="font-medium text-slate-900">{classroom}</span>
              </p>
            ) : null}
          </div>
        ) : null}
        <dl className="grid grid-cols-3 gap-3">
          {figures.map((figure) => (
            <div key={figure.label} className="rounded-md bg-slate-50 p-3">
              <dt className="text-xs font-medium text-slate-500">{figure.label}</dt>
              <dd className={`mt-1 font-semibold tabular-nums ${figure.className}`}>{figure.value}</dd>
            </div>
          ))}
        </dl>
        {summary.progress !== null && summary.progress !== undefined ? (
          <div className="flex flex-col gap-1">
            <div className="flex justify-between text-sm text-slate-600">
              <span>Progression</span>
              <span className="tabular-nums">{summary.progress}%</span>
            </div>
            <ProgressBar value={summary.progress} label="Progression" tone="success" />
          </div>
        ) : null}
      </CardContent>
    </Card>
  );
}
