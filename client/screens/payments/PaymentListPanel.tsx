import { RefreshCw } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card } from '@/components/Card';
import { cn } from '@/components/cn';
import { SearchInput } from '@/components/SearchInput';
import { Select } from '@/components/Select';
import type { Payment, ListView } from '@/services/payments.service';
import { ALL_METHODS, METHOD_FILTERS, STATUS_FILTERS } from './payment-rules';
import { PaymentsTable } from './PaymentsTable';

/** The filters of a payment list as the screen holds them ("all" method included). */
export interface ListControls {
  status: string;
  method: string;
  search: string;
  page: number;
}

export const INITIAL_CONTROLS: ListControls = { status: '', method: ALL_METHODS, search: '', page: 1 };

/**
 * The filters (status chips, method, search, refresh), the payments table and its pager,
 * shared by the school's payments and the cashier's desk. Every filter change returns to page 1.
 */
export function PaymentListPanel({
  controls,
  onChange,
  payments,
  view,
  loading,
  fetching,
  onRefresh,
}: {
  controls: ListControls;
  onChange: (controls: ListControls) => void;
  payments: readonly Payment[] | undefined;
  view: ListView | undefined;
  loading: boolean;
  fetching: boolean;
  onRefresh: () => void;
}) {
  const filter = (change: Partial<ListControls>) => onChange({ ...controls, ...change, page: 1 });
  const totalPages = view?.totalPages ?? 1;
  const total = view?.totalItems ?? 0;
  return (
    <Card className="flex flex-col gap-4 p-4 sm:p-5">
      <div className="flex flex-col gap-3 lg:flex-row lg:items-center lg:justify-between">
        <div className="flex flex-wrap gap-2" role="group" aria-label="Statut">
          {STATUS_FILTERS.map((chip) => (
            <button
              key={chip.value}
              type="button"
              aria-pressed={controls.status === chip.value}
              onClick={() => filter({ status: chip.value })}
              className={cn(
                'rounded-full border px-3 py-1 text-sm font-medium transition-colors focus-visible:outline-2 focus-visible:outline-brand-500',
                controls.status === chip.value
                  ? 'border-brand-700 bg-brand-700 text-white'
                  : 'border-slate-300 bg-white text-slate-700 hover:bg-slate-50',
              )}
            >
              {chip.label}
            </button>
          ))}
        </div>
        <div className="flex flex-col gap-2 sm:flex-row sm:items-center">
          <Select
            aria-label="Méthode"
            className="sm:w-44"
            value={controls.method}
            onValueChange={(method) => filter({ method })}
            options={METHOD_FILTERS.map((m) => ({ value: m.value, label: m.label }))}
          />
          <SearchInput
            className="sm:w-56"
            value={controls.search}
            onChange={(event) => filter({ search: event.target.value })}
            placeholder="Rechercher..."
            aria-label="Rechercher un paiement"
          />
          <Button variant="secondary" size="icon" aria-label="Actualiser" onClick={onRefresh} disabled={fetching}>
            <RefreshCw className={cn(fetching && 'animate-spin')} />
          </Button>
        </div>
      </div>
      <PaymentsTable
        payments={payments}
        loading={loading}
        busy={fetching && !loading}
        pagination={
          totalPages > 1
            ? {
                page: controls.page,
                totalPages,
                onPageChange: (page) => onChange({ ...controls, page }),
                formatLabel: (page, pages) => `Page ${page} sur ${pages} (${total} résultats)`,
                disabled: fetching,
              }
            : undefined
        }
      />
    </Card>
  );
}
