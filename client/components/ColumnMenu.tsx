import { useMemo, useState } from 'react';
import { DropdownMenu } from 'radix-ui';
import { Check, Columns3 } from 'lucide-react';
import { Button } from './Button';
import type { TableColumn } from './Table';

/** A column the user may show or hide; columns without a text header (actions) always stay. */
function isHideable<T>(column: TableColumn<T>): column is TableColumn<T> & { header: string } {
  return typeof column.header === 'string' && column.header !== '';
}

/** The table's columns with the hidden ones removed, and the menu's state. */
export function useColumnVisibility<T>(columns: TableColumn<T>[]) {
  const [hidden, setHidden] = useState<ReadonlySet<string>>(() => new Set());
  const visible = useMemo(() => columns.filter((column) => !hidden.has(column.id)), [columns, hidden]);
  const toggle = (id: string) =>
    setHidden((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const menu = {
    columns: columns.filter(isHideable).map((column) => ({ id: column.id, label: column.header, shown: !hidden.has(column.id) })),
    onToggle: toggle,
  };
  return { visible, menu };
}

export interface ColumnMenuProps {
  columns: { id: string; label: string; shown: boolean }[];
  onToggle: (id: string) => void;
  label?: string;
}

/** "Colonnes": a menu of check items that show or hide the table's columns. */
export function ColumnMenu({ columns, onToggle, label = 'Colonnes' }: ColumnMenuProps) {
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <Button variant="secondary">
          <Columns3 aria-hidden />
          {label}
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          className="z-50 min-w-44 rounded-md border border-slate-200 bg-white p-1 shadow-lg"
        >
          {columns.map((column) => (
            <DropdownMenu.CheckboxItem
              key={column.id}
              checked={column.shown}
              onCheckedChange={() => onToggle(column.id)}
              onSelect={(event) => event.preventDefault()}
              className="relative flex cursor-default select-none items-center rounded-sm py-2 pr-2 pl-8 text-sm text-slate-800 outline-none data-[highlighted]:bg-brand-50 data-[highlighted]:text-brand-800"
            >
              <span className="absolute left-2 flex size-4 items-center justify-center">
                <DropdownMenu.ItemIndicator>
                  <Check className="size-4 text-brand-700" aria-hidden />
                </DropdownMenu.ItemIndicator>
              </span>
              {column.label}
            </DropdownMenu.CheckboxItem>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
