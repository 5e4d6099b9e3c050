import { useState } from 'react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { CalendarDays, CheckCircle2, Pencil, Plus, RotateCcw, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, Page } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { FormField } from '@/components/FormField';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { isOfflinePending, updateOrQueue } from '@/core/query-cache';
import type { TeacherDashboardContext } from '@/core/navigation/teacher-context';
import {
  deletePunishment,
  listPunishments,
  punishmentsKey,
  updatePunishment,
  type Punishment,
} from '@/services/punishments.service';
import { useTeacherDashboard } from '@/services/useTeacherDashboard';
import { errorText } from './errors';
import { removeRecord } from './record-removal';
import { PunishmentDialog } from './PunishmentDialog';
import { punishmentDate, statusTone, statusToggle, studentName, teacherClasses } from './punishment-rules';


/** The punishments a teacher gave in one of their classes, recorded and followed up online or offline. */
export default function TeacherPunishmentsPage() {
  usePageTitle('Punitions');
  useDocumentTitle('Punitions - Enseignant');
  const { query } = useTeacherDashboard();

  let body;
  if (query.data) body = <Punishments dashboard={query.data} />;
  else if (query.isError)
    body = (
      <>
        <OfflineDataNotice />
        <Alert tone="danger" title="Erreur">
          Impossible de charger les données. Veuillez réessayer.
        </Alert>
      </>
    );
  else
    body = (
      <div className="flex flex-col gap-4" aria-busy="true">
        <Skeleton className="h-10 w-full max-w-sm" />
        <Skeleton className="h-32 w-full" />
      </div>
    );
  return <Page>{body}</Page>;
}

type DialogState = { mode: 'new' } | { mode: 'edit'; punishment: Punishment } | null;

function Punishments({ dashboard }: { dashboard: TeacherDashboardContext }) {
  const classes = teacherClasses(dashboard.timetable);
  const membershipId = dashboard.membership?.id ?? '';
  const [classroomId, setClassroomId] = useState('');
  const [dialog, setDialog] = useState<DialogState>(null);
  // Each opening mounts a fresh dialog, so its fields start over.
  const [opening, setOpening] = useState(0);
  const open = (next: DialogState) => {
    setOpening((n) => n + 1);
    setDialog(next);
  };

  return (
    <>
      <Card>
        <CardContent>
          <FormField label="Classe" className="max-w-sm">
            <Select
              value={classroomId}
              onValueChange={setClassroomId}
              placeholder="Sélectionner une classe"
              options={classes.map((c) => ({ value: c.id, label: c.label }))}
            />
          </FormField>
        </CardContent>
      </Card>
      <OfflineDataNotice />
      {classroomId && membershipId ? (
        <>
          <Button className="w-full" onClick={() => open({ mode: 'new' })}>
            <Plus aria-hidden />
            Nouvelle punition
          </Button>
          <PunishmentList
            classroomId={classroomId}
            membershipId={membershipId}
            onEdit={(punishment) => open({ mode: 'edit', punishment })}
          />
          {dialog ? (
            <PunishmentDialog
              key={opening}
              classroomId={classroomId}
              membershipId={membershipId}
              timetable={dashboard.timetable}
              punishment={dialog.mode === 'edit' ? dialog.punishment : null}
              onClose={() => setDialog(null)}
            />
          ) : null}
        </>
      ) : null}
    </>
  );
}

function PunishmentList({
  classroomId,
  membershipId,
  onEdit,
}: {
  classroomId: string;
  membershipId: string;
  onEdit: (punishment: Punishment) => void;
}) {
  const key = punishmentsKey(classroomId, membershipId);
  const list = useQuery({ queryKey: key, queryFn: () => listPunishments(classroomId, membershipId) });
  const [removing, setRemoving] = useState<Punishment | null>(null);

  const toggle = useMutation({
    mutationFn: async (punishment: Punishment) => {
      const change = statusToggle(punishment.status);
      const outcome = await updateOrQueue<Punishment>(
        punishment.id,
        { status: change.next },
        { status: change.next, statusLabel: change.label },
        key,
        () => updatePunishment(punishment.id, { status: change.next }),
      );
      return { ...outcome, done: change.done };
    },
    onSuccess: ({ queued, done }) => {
      if (!queued) toast.success(done);
    },
    onError: (error) => toast.error(errorText(error, 'Erreur de mise à jour')),
  });

  const remove = (punishment: Punishment) =>
    removeRecord(punishment.id, key, () => deletePunishment(punishment.id), { deleted: 'Punition supprimée' });

  if (!list.data) {
    if (list.isError)
      return (
        <Alert tone="danger" title="Erreur">
          {errorText(list.error, 'Impossible de charger les données. Veuillez réessayer.')}
        </Alert>
      );
    return (
      <div className="flex flex-col gap-3" aria-busy="true">
        <Skeleton className="h-28 w-full" />
        <Skeleton className="h-28 w-full" />
      </div>
    );
  }
  if (list.data.items.length === 0)
    return <Card className="p-8 text-center text-sm text-slate-500">Aucune punition enregistrée pour cette classe</Card>;

  return (
    <>
      <ul className="flex flex-col gap-3" aria-label="Punitions">
        {list.data.items.map((punishment) => (
          <PunishmentCard
            key={punishment.id}
            punishment={punishment}
            toggling={toggle.isPending && toggle.variables?.id === punishment.id}
            onToggle={() => toggle.mutate(punishment)}
            onEdit={() => onEdit(punishment)}
            onDelete={() => setRemoving(punishment)}
          />
        ))}
      </ul>
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(next) => !next && setRemoving(null)}
        title={removing ? `Supprimer la punition de ${studentName(removing.student)} ?` : ''}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => remove(removing!)}
      />
    </>
  );
}

function PunishmentCard({
  punishment,
  toggling,
  onToggle,
  onEdit,
  onDelete,
}: {
  punishment: Punishment;
  toggling: boolean;
  onToggle: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const name = studentName(punishment.student);
  const toggle = statusToggle(punishment.status);
  return (
    <li aria-label={name}>
      <Card className="flex flex-col gap-2 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <h2 className="font-semibold text-slate-900">{name}</h2>
          <Badge tone="info">{punishment.typeLabel}</Badge>
          {punishment.course ? <Badge tone="brand">{punishment.course.name}</Badge> : null}
          <Badge tone={statusTone(punishment.status)}>{punishment.statusLabel}</Badge>
          {isOfflinePending(punishment) ? <PendingSyncBadge /> : null}
        </div>
        <p className="text-sm text-slate-800">{punishment.reason}</p>
        {punishment.description ? <p className="line-clamp-2 text-sm text-slate-500">{punishment.description}</p> : null}
        <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-slate-500">
          <span className="flex items-center gap-1">
            <CalendarDays className="size-3.5" aria-hidden />
            {punishmentDate(punishment.date)}
          </span>
          {punishment.dueDate ? <span>Date limite : {punishmentDate(punishment.dueDate)}</span> : null}
          {punishment.pointsToDeduct !== null && punishment.pointsToDeduct !== undefined ? (
            <span className="font-medium text-red-600">-{punishment.pointsToDeduct} pts</span>
          ) : null}
        </div>
        <div className="flex flex-wrap items-center justify-end gap-1">
          <Button size="sm" variant="secondary" onClick={onToggle} loading={toggling}>
            {punishment.status === 'pending' ? <CheckCircle2 aria-hidden /> : <RotateCcw aria-hidden />}
            {toggle.button}
          </Button>
          <Button variant="ghost" size="icon" className="size-8" aria-label={`Modifier la punition de ${name}`} onClick={onEdit}>
            <Pencil />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            className="size-8 text-red-600 hover:bg-red-50"
            aria-label={`Supprimer la punition de ${name}`}
            onClick={onDelete}
          >
            <Trash2 />
          </Button>
        </div>
      </Card>
    </li>
  );
}
