import { useState } from 'react';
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
  /**
   * "Page [field] sur y" instead of the counter text: a typed page number is followed when the
   * field is left and the number is between 1 and y; other values are ignored.
   */
  editable?: boolean;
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
  editable = false,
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
      {editable ? (
        <PageField key={page} page={page} total={total} disabled={disabled} onPageChange={onPageChange} />
      ) : (
        <span className="whitespace-nowrap text-sm tabular-nums text-slate-600" aria-live="polite">
          {formatLabel(Math.min(page, total), total)}
        </span>
      )}
      <Button variant="secondary" size="sm" disabled={disabled || page >= total} onClick={() => onPageChange(page + 1)}>
        {nextLabel}
        <ChevronRight aria-hidden />
      </Button>
    </nav>
  );
}

/** "Page" [number] "sur y"; remounted on each page change, so the field shows the page. */
function PageField({
  page,
  total,
  disabled,
  onPageChange,
}: {
  page: number;
  total: number;
  disabled: boolean;
  onPageChange: (page: number) => void;
}) {
  const [text, setText] = useState(String(page));
  const leave = () => {
    const typed = Number(text);
    if (Number.isInteger(typed) && typed >= 1 && typed <= total && typed !== page) onPageChange(typed);
    else setText(String(page));
  };
  return (
    <span className="flex items-center gap-2 whitespace-nowrap text-sm tabular-nums text-slate-600">
      Page
      <input
        type="number"
        min={1}
        max={total}
        value={text}
        disabled={disabled}
        aria-label="Numéro de page"
        onChange={(event) => setText(event.target.value)}
        onBlur={leave}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
        }}
        className="h-8 w-16 rounded-md border border-slate-300 px-2 text-center focus:border-brand-500 focus:outline-none focus:ring-2 focus:ring-brand-500/25"
      />
      sur {total}
    </span>
  );
}
