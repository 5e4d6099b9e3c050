import { useMemo, useState, type KeyboardEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Check, Pencil, Plus, Trash2, Users, X } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { Input } from '@/components/Input';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { Table, type TableColumn } from '@/components/Table';
import { createOrQueue, isOfflinePending, isQueuedOffline, removeOrQueue, updateOrQueue } from '@/core/query-cache';
import {
  assignGroupStudents,
  classroomGroupStudentsKey,
  classroomGroupsKey,
  createClassroomGroup,
  deleteClassroomGroup,
  groupChangeKeys,
  listClassroomGroups,
  listGroupStudents,
  renameClassroomGroup,
  type Classroom,
  type ClassroomGroup,
  type GroupAssignment,
  type GroupStudentRow,
  type GroupStudents,
} from '@/services/classrooms.service';
import { errorText } from './errors';
import { applyAssignments, changedAssignments, countByGroup, effectiveGroupId, type GroupChoices } from './group-distribution';

export const GROUP_IN_USE = "Ce groupe est utilisé par des créneaux d'emploi du temps. Supprimez d'abord ces créneaux.";
export const DISTRIBUTION_SAVED = 'Répartition enregistrée';

/** The select's value for "no group" (a Radix select item cannot have an empty value). */
const NO_GROUP = '__none__';

/**
 * The groups of one class (list, rename, delete, create) and the distribution of its pupils
 * among them. The choices of the distribution stay in the dialog until saved: closing it
 * (which unmounts it) discards them.
 */
export function GroupManagerDialog({ classroom, onClose }: { classroom: Classroom; onClose: () => void }) {
  const queryClient = useQueryClient();
  const key = classroomGroupsKey(classroom.id);
  const groups = useQuery({ queryKey: key, queryFn: () => listClassroomGroups(classroom.id) });
  const studentsKey = classroomGroupStudentsKey(classroom.id);
  const students = useQuery({ queryKey: studentsKey, queryFn: () => listGroupStudents(classroom.id) });
  const [newName, setNewName] = useState('');
  const [creating, setCreating] = useState(false);
  const [toDelete, setToDelete] = useState<ClassroomGroup | null>(null);
  const [choices, setChoices] = useState<GroupChoices>(() => new Map());
  const [saving, setSaving] = useState(false);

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
  const rows = students.data?.items;
  const groupIds = useMemo(() => new Set((groups.data?.items ?? []).map((group) => group.id)), [groups.data]);
  const counts = useMemo(() => (rows ? countByGroup(rows, choices, groupIds) : null), [rows, choices, groupIds]);
  const changed = useMemo(() => (rows ? changedAssignments(rows, choices, groupIds) : []), [rows, choices, groupIds]);
  const hasGroups = items.length > 0;

  const choose = (registrationId: string, value: string) => {
    setChoices((current) => new Map(current).set(registrationId, value === NO_GROUP ? null : value));
  };

  // Clears the choices that were sent; a pupil moved again while the save ran keeps its newer choice.
  const clearSent = (sent: GroupAssignment[]) =>
    setChoices((current) => {
      const next = new Map(current);
      for (const { registrationId, groupId } of sent) if (next.get(registrationId) === groupId) next.delete(registrationId);
      return next;
    });

  const saveDistribution = async () => {
    if (changed.length === 0 || saving) return;
    const assignments = changed;
    setSaving(true);
    try {
      const result = await assignGroupStudents(classroom.id, assignments);
      if (isQueuedOffline(result)) {
        // Waits in the queue (which said so): the rows show the new groups, marked as pending.
        queryClient.setQueryData<GroupStudents>(studentsKey, (data) =>
          data
            ? { ...data, items: applyAssignments(data.items, assignments, { __offlinePending: true } as Partial<GroupStudentRow>) }
            : data,
        );
        clearSent(assignments);
        return;
      }
      if (Array.isArray(result.items)) queryClient.setQueryData<GroupStudents>(studentsKey, { items: result.items });
      clearSent(assignments);
      toast.success(DISTRIBUTION_SAVED);
      refresh();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <Dialog
        open
        onOpenChange={(open) => !open && onClose()}
        size="lg"
        title={`Groupes de la classe ${classroom.fullName}`}
        description="Créez des sous-groupes (ex. Groupe Cuisine, Groupe Service) puis répartissez les élèves. Un créneau sans groupe concerne la classe entière."
        footer={
          <DialogFooter cancelLabel="Fermer">
            {hasGroups ? (
              <Button
                onClick={() => void saveDistribution()}
                disabled={changed.length === 0}
                loading={saving}
                loadingText="Enregistrement..."
              >
                {`Enregistrer la répartition (${changed.length})`}
              </Button>
            ) : null}
          </DialogFooter>
        }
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
                  studentCount={counts?.byGroup.get(group.id)}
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
        {hasGroups ? (
          <Distribution
            groups={items}
            rows={rows}
            loading={students.isPending}
            error={students.isError && !students.data ? errorText(students.error) : null}
            withoutGroup={counts?.withoutGroup ?? 0}
            valueOf={(row) => effectiveGroupId(row, choices, groupIds) ?? NO_GROUP}
            onChoose={choose}
          />
        ) : null}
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

/** The table of the pupils, one group select each. */
function Distribution({
  groups,
  rows,
  loading,
  error,
  withoutGroup,
  valueOf,
  onChoose,
}: {
  groups: ClassroomGroup[];
  rows: GroupStudentRow[] | undefined;
  loading: boolean;
  error: string | null;
  withoutGroup: number;
  valueOf: (row: GroupStudentRow) => string;
  onChoose: (registrationId: string, value: string) => void;
}) {
  const options = useMemo(
    () => [{ value: NO_GROUP, label: 'Aucun groupe' }, ...groups.map((group) => ({ value: group.id, label: group.name }))],
    [groups],
  );
  const columns: TableColumn<GroupStudentRow>[] = [
    {
      id: 'student',
      header: 'Élève',
      cell: (row) => (
        <span className="flex items-center gap-2">
          <span className="min-w-0 truncate font-medium">{row.student.fullname}</span>
          {isOfflinePending(row) ? <PendingSyncBadge /> : null}
        </span>
      ),
    },
    {
      id: 'group',
      header: 'Groupe',
      className: 'w-56',
      cell: (row) => (
        <Select
          value={valueOf(row)}
          onValueChange={(value) => onChoose(row.registrationId, value)}
          options={options}
          aria-label={`Groupe de ${row.student.fullname}`}
          className="h-8"
        />
      ),
    },
  ];

  return (
    <section className="flex flex-col gap-3 border-t border-slate-100 pt-4 pb-2" aria-labelledby="distribution-heading">
      <div className="flex flex-wrap items-center gap-2">
        <h3 id="distribution-heading" className="text-sm font-semibold text-slate-900">
          Répartition des élèves
        </h3>
        {rows && withoutGroup > 0 ? <Badge tone="warning">{`${withoutGroup} élève(s) sans groupe`}</Badge> : null}
      </div>
      {error ? (
        <p className="text-sm text-red-700">{error}</p>
      ) : (
        <Table
          label="Répartition des élèves"
          columns={columns}
          rows={rows}
          rowKey={(row) => row.registrationId}
          loading={loading}
          skeletonRows={3}
          maxHeight="22rem"
          empty={{ icon: <Users />, title: 'Aucun élève inscrit dans cette classe.' }}
        />
      )}
    </section>
  );
}

function GroupLine({
  group,
  studentCount,
  onRename,
  onDelete,
}: {
  group: ClassroomGroup;
  /** Pupils in the group with the unsaved choices applied; absent until the pupils are read. */
  studentCount?: number;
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
      {studentCount !== undefined ? <Badge>{`${studentCount} élève(s)`}</Badge> : null}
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
