import { Fragment, type ReactNode } from 'react';
import { cn } from './cn';
import { Skeleton } from './Skeleton';
import { EmptyState, type EmptyStateProps } from './EmptyState';
import { Pager, type PagerProps } from './Pager';

const numberFormat = new Intl.NumberFormat('fr-FR');

export interface TableColumn<T> {
  id: string;
  header: ReactNode;
  /** The cell's content; a plain number is shown with French digit grouping. */
  cell: (row: T, index: number) => ReactNode;
  /** Right-aligned, tabular figures. */
  numeric?: boolean;
  align?: 'left' | 'center' | 'right';
  className?: string;
  headerClassName?: string;
}

export interface TableProps<T> {
  columns: TableColumn<T>[];
  rows: readonly T[] | undefined;
  rowKey: (row: T, index: number) => string;
  /** Placeholder rows instead of the body. */
  loading?: boolean;
  /** A thin running bar across the head while the rows are (re)read. */
  busy?: boolean;
  skeletonRows?: number;
  /** The empty state shown inside the table body when there is no row. */
  empty?: EmptyStateProps;
  onRowClick?: (row: T) => void;
  rowClassName?: (row: T) => string | undefined;
  /** Content shown in a full-width row under a row (an opened detail); null for none. */
  detail?: (row: T) => ReactNode;
  /** Height limit of the scrolling body, under the sticky header. */
  maxHeight?: string;
  /** Accessible name of the table. */
  label?: string;
  pagination?: PagerProps;
  className?: string;
}

function alignment<T>(column: TableColumn<T>): string {
  const align = column.align ?? (column.numeric ? 'right' : 'left');
  return align === 'right' ? 'text-right' : align === 'center' ? 'text-center' : 'text-left';
}

function renderCell(content: ReactNode): ReactNode {
  return typeof content === 'number' ? numberFormat.format(content) : content;
}

/** Sticky header, 40 px rows, right-aligned numbers, empty state, placeholder rows and pager. */
export function Table<T>({
  columns,
  rows,
  rowKey,
  loading = false,
  busy = false,
  skeletonRows = 5,
  empty,
  onRowClick,
  rowClassName,
  detail,
  maxHeight = '70vh',
  label,
  pagination,
  className,
}: TableProps<T>) {
  const list = rows ?? [];
  return (
    <div className={className}>
      <div className="overflow-auto rounded-lg border border-slate-200 bg-white" style={{ maxHeight }}>
        <table className="w-full border-collapse text-sm" aria-label={label} aria-busy={loading || busy || undefined}>
          <thead className="sticky top-0 z-10 bg-slate-50 shadow-[inset_0_-1px_0_var(--color-slate-200)]">
            <tr>
              {columns.map((column) => (
                <th
                  key={column.id}
                  scope="col"
                  className={cn(
                    'h-10 whitespace-nowrap px-3 text-xs font-semibold uppercase tracking-wide text-slate-500',
                    alignment(column),
                    column.headerClassName,
                  )}
                >
                  {column.header}
                </th>
              ))}
            </tr>
            {busy ? (
              <tr aria-hidden className="absolute inset-x-0 bottom-0 h-0.5 overflow-hidden" data-testid="table-busy">
                <td className="block h-full w-full animate-pulse bg-brand-600 p-0" />
              </tr>
            ) : null}
          </thead>
          <tbody>
            {loading ? (
              Array.from({ length: skeletonRows }, (_, index) => (
                <tr key={`skeleton-${index}`} className="h-10 border-b border-slate-100 last:border-0">
                  {columns.map((column) => (
                    <td key={column.id} className={cn('px-3', alignment(column))}>
                      <Skeleton className={cn('h-4', column.numeric ? 'ml-auto w-16' : 'w-3/4')} />
                    </td>
                  ))}
                </tr>
              ))
            ) : list.length === 0 ? (
              <tr>
                <td colSpan={columns.length}>
                  <EmptyState title="Aucun élément" {...empty} />
                </td>
              </tr>
            ) : (
              list.map((row, index) => {
                const opened = detail?.(row);
                return (
                  <Fragment key={rowKey(row, index)}>
                    <tr
                      className={cn(
                        'h-10 border-b border-slate-100 last:border-0',
                        onRowClick && 'cursor-pointer hover:bg-slate-50',
                        rowClassName?.(row),
                      )}
                      onClick={onRowClick ? () => onRowClick(row) : undefined}
                    >
                      {columns.map((column) => (
                        <td
                          key={column.id}
                          className={cn(
                            'px-3 py-1.5 text-slate-800',
                            alignment(column),
                            column.numeric && 'tabular-nums',
                            column.className,
                          )}
                        >
                          {renderCell(column.cell(row, index))}
                        </td>
                      ))}
                    </tr>
                    {opened !== null && opened !== undefined && opened !== false ? (
                      <tr className="border-b border-slate-100 bg-slate-50/60">
                        <td colSpan={columns.length} className="px-3 py-3">
                          {opened}
                        </td>
                      </tr>
                    ) : null}
                  </Fragment>
                );
              })
            )}
          </tbody>
        </table>
      </div>
      {pagination ? <Pager {...pagination} disabled={pagination.disabled || loading} /> : null}
    </div>
  );
}
