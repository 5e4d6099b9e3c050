import type { ReactNode } from 'react';
import { Pencil, Trash2 } from 'lucide-react';
import { Button } from './Button';

export interface RowActionsProps {
  /** What the row is called: the buttons read "Modifier {name}" and "Supprimer {name}". */
  name: string;
  onEdit: () => void;
  onDelete: () => void;
  /** Buttons of the row's own, shown before edit and delete. */
  children?: ReactNode;
}

/** The actions cell of a table row: its own buttons, then edit and delete as icons. */
export function RowActions({ name, onEdit, onDelete, children }: RowActionsProps) {
  return (
    <div className="flex justify-end gap-1">
      {children}
      <Button variant="ghost" size="icon" className="size-8" aria-label={`Modifier ${name}`} onClick={onEdit}>
        <Pencil />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        className="size-8 text-red-600 hover:bg-red-50"
        aria-label={`Supprimer ${name}`}
        onClick={onDelete}
      >
        <Trash2 />
      </Button>
    </div>
  );
}
