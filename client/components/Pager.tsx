import { ChevronLeft, ChevronRight } from 'lucide-react';
import { cn } from './cn';
import { Button } from './Button';

export interface PagerProps {
  /** Current page, from 1. */
  page: number;
  totalPages: number;
  onPageChange: (page: number) => void;
  previousLabel?: string;
  nextLabel?: string;
  /** The page counter text; "Page x / y" by default. */
  formatLabel?: (page: number, totalPages: number) => string;
  /** Shown even when there is a single page. */
  alwaysShow?: boolean;
  disabled?: boolean;
  className?: string;
}

export function Pager({
  page,
  totalPages,
  onPageChange,
  previousLabel = 'Précédent',
  nextLabel = 'Suivant',
  formatLabel = (current, total) => `Page ${current} / ${total}`,
  alwaysShow = false,
  disabled = false,
  className,
}: PagerProps) {
  const total = Math.max(1, totalPages);
  if (total <= 1 && !alwaysShow) return null;
  return (
    <nav className={cn('flex items-center justify-between gap-3 pt-3', className)} aria-label="Pagination">
      <Button variant="secondary" size="sm" disabled={disabled || page <= 1} onClick={() => onPageChange(page - 1)}>
        <ChevronLeft aria-hidden />
        {previousLabel}
      </Button>
      <span className="whitespace-nowrap text-sm tabular-nums text-slate-600" aria-live="polite">
        {formatLabel(Math.min(page, total), total)}
      </span>
      <Button variant="secondary" size="sm" disabled={disabled || page >= total} onClick={() => onPageChange(page + 1)}>
        {nextLabel}
        <ChevronRight aria-hidden />
      </Button>
    </nav>
  );
}
