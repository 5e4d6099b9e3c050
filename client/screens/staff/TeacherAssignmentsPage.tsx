import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { CalendarX2, Plus, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardHeader, Page } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { EmptyState } from '@/components/EmptyState';
import { Table, type TableColumn } from '@/components/Table';
import { TeacherAsyncSelect } from '@/components/TeacherAsyncSelect';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { removeOrQueue } from '@/core/query-cache';
import {
  deleteTimetableSlot,
  listTeacherTimetables,
  teacherSearch,
  teacherTimetablesKey,
  type AssignmentSlot,
  type Teacher,
} from '@/services/teachers.service';
import { deleteConfirmText, hourlyRateText, sharedWithLine, timeRange } from './assignment-rules';
import { ContextError } from '@/core/navigation/ContextError';
import { errorText } from './errors';
import { NewAssignmentDialog } from './NewAssignmentDialog';

/** A teacher's weekly assignments to classes, created and deleted by the heads and the dean. */
export default function TeacherAssignmentsPage() {
  usePageTitle('Affectations');
  useDocumentTitle('Affectations');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;

  if (context.isError && !context.dashboardData) return <ContextError accented={false} />;
  return (
    <Page>
      <SchoolPageFrame caption="Affectations" context={context} invalidateKeys={[['teacher-timetables'], ['search-teachers']]}>
        {/* A change of school starts again with no teacher chosen. */}
        {schoolId ? <Assignments key={schoolId} schoolId={schoolId} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

function Assignments({ schoolId }: { schoolId: string }) {
  const [teacher, setTeacher] = useState<Teacher | null>(null);
  const [creating, setCreating] = useState(false);

  return (
    <Card>
      <CardHeader
        title="Affectations des enseignants"
        description="Gerez les affectations des enseignants aux classes et matieres"
        actions={
          teacher ? (
            <Button onClick={() => setCreating(true)}>
              <Plus aria-hidden />
              Nouvelle affectation
            </Button>
          ) : null
        }
      />
      <div className="flex flex-col gap-4 p-4 sm:px-6 sm:pb-5">
        <div className="max-w-md space-y-1.5">
          <label htmlFor="assignment-teacher" className="text-sm font-medium text-slate-700">
            Rechercher un enseignant
          </label>
          <TeacherAsyncSelect
            id="assignment-teacher"
            aria-label="Rechercher un enseignant"
            source={teacherSearch}
            schoolId={schoolId}
            value={teacher?.id ?? ''}
            onChange={(_id, chosen) => setTeacher(chosen ?? null)}
            placeholder="Tapez pour rechercher..."
          />
        </div>
        {teacher ? (
          <SlotTable teacher={teacher} />
        ) : (
          <p className="py-8 text-center text-sm text-slate-500">Selectionnez un enseignant pour voir ses affectations.</p>
        )}
      </div>
      {creating && teacher ? (
        <NewAssignmentDialog schoolId={schoolId} teacher={teacher} onClose={() => setCreating(false)} />
      ) : null}
    </Card>
  );
}

function SlotTable({ teacher }: { teacher: Teacher }) {
  const key = teacherTimetablesKey(teacher.id);
  const slots = useQuery({ queryKey: key, queryFn: () => listTeacherTimetables(teacher.id) });
  const [deleting, setDeleting] = useState<AssignmentSlot | null>(null);

  const remove = async (slot: AssignmentSlot) => {
    try {
      await removeOrQueue(slot.id, key, () => deleteTimetableSlot(slot.id));
    } catch (error) {
      toast.error('Erreur', { description: errorText(error) });
      throw error;
    }
    toast.success('Affectation supprimee');
  };

  const columns: TableColumn<AssignmentSlot>[] = [
    {
      id: 'classroom',
      header: 'Classe',
      cell: (row) => {
        const shared = sharedWithLine(row);
        return (
          <span className="flex flex-col">
            <span className="font-medium text-slate-900">{row.classroom?.fullName || '-'}</span>
            {shared ? <span className="text-xs text-slate-500">{shared}</span> : null}
          </span>
        );
      },
    },
    { id: 'group', header: 'Groupe', cell: (row) => row.group?.name ?? 'Classe entière' },
    { id: 'course', header: 'Matiere', cell: (row) => row.course?.name ?? '-' },
    { id: 'day', header: 'Jour', cell: (row) => row.dayOfWeekLabel || '-' },
    { id: 'time', header: 'Horaire', className: 'whitespace-nowrap', cell: (row) => timeRange(row) },
    {
      id: 'rate',
      header: 'Tarif horaire',
      align: 'right',
      className: 'whitespace-nowrap',
      cell: (row) => hourlyRateText(row.hourlyRate),
    },
    {
      id: 'actions',
      header: 'Actions',
      align: 'right',
      cell: (row) => (
        <Button
          variant="ghost"
          size="icon"
          className="size-8 text-red-600 hover:bg-red-50"
          aria-label={`Supprimer l'affectation ${row.course?.name ?? ''} ${row.classroom?.fullName ?? ''} ${row.dayOfWeekLabel ?? ''} ${timeRange(row)}`}
          onClick={() => setDeleting(row)}
        >
          <Trash2 />
        </Button>
      ),
    },
  ];

  if (slots.isError && !slots.data) {
    return (
      <Alert tone="danger" title="Erreur">
        {errorText(slots.error, 'Impossible de charger les donnees. Veuillez reessayer.')}
      </Alert>
    );
  }
  const rows = slots.data?.items;
  return (
    <>
      {rows && rows.length === 0 ? (
        <EmptyState icon={<CalendarX2 />} title="Aucune affectation pour cet enseignant." />
      ) : (
        <Table label="Affectations" columns={columns} rows={rows} rowKey={(row) => row.id} loading={slots.isPending} />
      )}
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title="Supprimer l'affectation"
        description={deleting ? deleteConfirmText(deleting) : undefined}
        confirmLabel="Supprimer"
        onConfirm={() => (deleting ? remove(deleting) : undefined)}
      />
    </>
  );
}
