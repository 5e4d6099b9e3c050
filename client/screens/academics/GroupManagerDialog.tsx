import { useState, type KeyboardEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Check, Pencil, Plus, Trash2, X } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { Input } from '@/components/Input';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Skeleton } from '@/components/Skeleton';
import { createOrQueue, isOfflinePending, removeOrQueue, updateOrQueue } from '@/core/query-cache';
import {
  classroomGroupsKey,
  createClassroomGroup,
  deleteClassroomGroup,
  groupChangeKeys,
  listClassroomGroups,
  renameClassroomGroup,
  type Classroom,
  type ClassroomGroup,
} from '@/services/classrooms.service';
import { errorText } from './errors';

export const GROUP_IN_USE = "Ce groupe est utilisé par des créneaux d'emploi du temps. Supprimez d'abord ces créneaux.";

/**
 * The groups of one class: list, rename, delete and create.
 *
 * The students' distribution among the groups (and the per-group student counts it feeds)
 * needs the class's enrolled students, which come with registrations; it is not part of
 * this dialog yet.
 */
export function GroupManagerDialog({ classroom, onClose }: { classroom: Classroom; onClose: () => void }) {
  const queryClient = useQueryClient();
  const key = classroomGroupsKey(classroom.id);
  const groups = useQuery({ queryKey: key, queryFn: () => listClassroomGroups(classroom.id) });
  const [newName, setNewName] = useState('');
  const [creating, setCreating] = useState(false);
  const [toDelete, setToDelete] = useState<ClassroomGroup | null>(null);

  const refresh = () => {
    for (const k of groupChangeKeys(classroom.id)) void queryClient.invalidateQueries({ queryKey: k });
  };

  const create = async () => {
    const name = newName.trim();
    if (name === '' || creating) return;
    setCreating(true);
    try {
      await createOrQueue<ClassroomGroup>(
        (tempId) => ({ id: tempId, name, timetablesCount: 0 }),
        (_tempId, row) => createClassroomGroup(classroom.id, name, row),
        key,
        'end',
      );
      toast.success('Groupe créé');
      setNewName('');
      refresh();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setCreating(false);
    }
  };

  const rename = async (group: ClassroomGroup, name: string): Promise<boolean> => {
    try {
      await updateOrQueue<ClassroomGroup>(group.id, { name: name.trim() }, { name: name.trim() }, key, () =>
        renameClassroomGroup(group.id, name),
      );
      toast.success('Groupe renommé');
      refresh();
      return true;
    } catch (error) {
      toast.error(errorText(error));
      return false;
    }
  };

  const askDelete = (group: ClassroomGroup) => {
    if (group.timetablesCount > 0) {
      toast.error(GROUP_IN_USE);
      return;
    }
    setToDelete(group);
  };

  const remove = async (group: ClassroomGroup) => {
    try {
      await removeOrQueue(group.id, key, () => deleteClassroomGroup(group.id));
    } catch (error) {
      toast.error(errorText(error));
      throw error;
    }
    toast.success('Groupe supprimé');
    refresh();
  };

  const items = groups.data?.items ?? [];

  return (
    <>
      <Dialog
        open
        onOpenChange={(open) => !open && onClose()}
        size="lg"
        title={`Groupes de la classe ${classroom.fullName}`}
        description="Créez des sous-groupes (ex. Groupe Cuisine, Groupe Service) puis répartissez les élèves. Un créneau sans groupe concerne la classe entière."
        footer={<DialogFooter cancelLabel="Fermer" />}
      >
        <section className="flex flex-col gap-3 pb-2" aria-labelledby="groups-heading">
          <h3 id="groups-heading" className="text-sm font-semibold text-slate-900">
            Groupes
          </h3>
          {groups.isPending ? (
            <div className="flex flex-col gap-2" aria-busy="true">
              <Skeleton className="h-10 w-full" />
              <Skeleton className="h-10 w-full" />
            </div>
          ) : groups.isError && !groups.data ? (
            <p className="text-sm text-red-700">{errorText(groups.error)}</p>
          ) : items.length === 0 ? (
            <p className="text-sm text-slate-500">Aucun groupe pour cette classe.</p>
          ) : (
            <ul className="flex flex-col divide-y divide-slate-100 rounded-md border border-slate-200" aria-label="Groupes">
              {items.map((group) => (
                <GroupLine
                  key={group.id}
                  group={group}
                  onRename={(name) => rename(group, name)}
                  onDelete={() => askDelete(group)}
                />
              ))}
            </ul>
          )}
          <div className="flex gap-2">
            <Input
              value={newName}
              onChange={(event) => setNewName(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter') {
                  event.preventDefault();
                  void create();
                }
              }}
              placeholder="Nom du nouveau groupe (ex. Groupe Cuisine)"
              aria-label="Nom du nouveau groupe"
              maxLength={100}
            />
            <Button onClick={() => void create()} disabled={newName.trim() === '' || creating} loading={creating}>
              <Plus aria-hidden />
              Ajouter
            </Button>
          </div>
        </section>
      </Dialog>
      <ConfirmDialog
        open={toDelete !== null}
        onOpenChange={(open) => !open && setToDelete(null)}
        title="Supprimer le groupe"
        description={toDelete ? `Êtes-vous sûr de vouloir supprimer le groupe ${toDelete.name} ?` : undefined}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (toDelete ? remove(toDelete) : undefined)}
      />
    </>
  );
}

function GroupLine({
  group,
  onRename,
  onDelete,
}: {
  group: ClassroomGroup;
  onRename: (name: string) => Promise<boolean>;
  onDelete: () => void;
}) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(group.name);
  const [busy, setBusy] = useState(false);

  const confirm = async () => {
    if (text.trim() === '' || busy) return;
    setBusy(true);
    const done = await onRename(text);
    setBusy(false);
    if (done) setEditing(false);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      void confirm();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setEditing(false);
    }
  };

  if (editing) {
    return (
      <li className="flex items-center gap-2 px-3 py-2">
        <Input
          autoFocus
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          aria-label={`Nouveau nom de ${group.name}`}
          maxLength={100}
          className="h-9"
        />
        <Button
          size="icon"
          className="size-9"
          aria-label="Valider le nom"
          disabled={text.trim() === ''}
          loading={busy}
          onClick={() => void confirm()}
        >
          <Check />
        </Button>
        <Button
          variant="ghost"
          size="icon"
          className="size-9"
          aria-label="Annuler le renommage"
          disabled={busy}
          onClick={() => setEditing(false)}
        >
          <X />
        </Button>
      </li>
    );
  }

  return (
    <li className="flex items-center gap-2 px-3 py-2">
      <span className="min-w-0 flex-1 truncate text-sm font-medium text-slate-900">{group.name}</span>
      {isOfflinePending(group) ? <PendingSyncBadge /> : null}
      {group.timetablesCount > 0 ? <Badge tone="info">{`${group.timetablesCount} créneau(x)`}</Badge> : null}
      <Button
        variant="ghost"
        size="icon"
        className="size-8"
        aria-label={`Renommer ${group.name}`}
        onClick={() => {
          setText(group.name);
          setEditing(true);
        }}
      >
        <Pencil />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        className="size-8 text-red-600 hover:bg-red-50"
        aria-label={`Supprimer ${group.name}`}
        onClick={onDelete}
      >
        <Trash2 />
      </Button>
    </li>
  );
}
