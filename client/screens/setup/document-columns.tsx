// The columns of the settings' lists of required documents (for pupils, for teacher
// candidates): name with its pending badge, description, whether it is required, actions.
import { Badge } from '@/components/Badge';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { RowActions } from '@/components/RowActions';
import type { TableColumn } from '@/components/Table';
import { isOfflinePending } from '@/core/query-cache';

export interface DocumentRow {
  id: string;
  name: string;
  description: string | null;
  isRequired: boolean;
}

export interface DocumentColumnsOptions<T extends DocumentRow> {
  nameHeader: string;
  /** A first "#" column with the row's rank. */
  numbered?: boolean;
  onEdit: (row: T) => void;
  onDelete: (row: T) => void;
}

export function documentColumns<T extends DocumentRow>({
  nameHeader,
  numbered = false,
  onEdit,
  onDelete,
}: DocumentColumnsOptions<T>): TableColumn<T>[] {
  const columns: TableColumn<T>[] = [
    {
      id: 'name',
      header: nameHeader,
      cell: (row) => (
        <span className="inline-flex items-center gap-2">
          <span className="font-medium text-slate-900">{row.name}</span>
          {isOfflinePending(row) ? <PendingSyncBadge /> : null}
        </span>
      ),
    },
    { id: 'description', header: 'Description', cell: (row) => row.description || '-' },
    {
      id: 'required',
      header: 'Obligatoire',
      cell: (row) => (row.isRequired ? <Badge tone="danger">Obligatoire</Badge> : <Badge tone="neutral">Optionnel</Badge>),
    },
    {
      id: 'actions',
      header: 'Actions',
      align: 'right',
      cell: (row) => <RowActions name={row.name} onEdit={() => onEdit(row)} onDelete={() => onDelete(row)} />,
    },
  ];
  if (numbered)
    columns.unshift({ id: 'rank', header: '#', cell: (_row, index) => String(index + 1), className: 'w-10 text-slate-500' });
  return columns;
}
