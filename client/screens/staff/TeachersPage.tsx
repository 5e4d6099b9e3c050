import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { BookOpen, Pencil, Plus, UserRound } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardHeader, Page } from '@/components/Card';
import { EmptyState } from '@/components/EmptyState';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { Table, type TableColumn } from '@/components/Table';
import { formatDate } from '@/core/dates';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isOfflinePending } from '@/core/query-cache';
import { listSchoolTeachers, schoolTeachersKey, type Teacher } from '@/services/teachers.service';
import { AddTeacherDialog } from './AddTeacherDialog';
import { EditTeacherDialog } from './EditTeacherDialog';
import { TeacherCoursesDialog } from './TeacherCoursesDialog';
import { ContextError } from '@/core/navigation/ContextError';
import { canManageIfu, rolesInSchool, teacherListLine } from './teacher-rules';

/** The school's teachers of the current year: identity, tax data, courses, and adding a teacher. */
export default function TeachersPage() {
  usePageTitle('Tous les enseignants');
  useDocumentTitle('Enseignants');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;

  if (context.isError && !context.dashboardData) return <ContextError accented />;
  const taxEditable = canManageIfu(rolesInSchool(context.dashboardData, schoolId));

  return (
    <Page>
      <SchoolPageFrame caption="Tous les enseignants" context={context} accentedTexts invalidateKeys={[['school-teachers']]}>
        {schoolId ? <TeacherList key={schoolId} schoolId={schoolId} taxEditable={taxEditable} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

type Dialogs = { kind: 'none' } | { kind: 'add' } | { kind: 'edit'; teacher: Teacher } | { kind: 'courses'; teacher: Teacher };

function TeacherList({ schoolId, taxEditable }: { schoolId: string; taxEditable: boolean }) {
  const queryClient = useQueryClient();
  const [dialog, setDialog] = useState<Dialogs>({ kind: 'none' });
  const close = () => setDialog({ kind: 'none' });
  const list = useQuery({ queryKey: schoolTeachersKey(schoolId), queryFn: () => listSchoolTeachers(schoolId) });
  const invalidate = () => void queryClient.invalidateQueries({ queryKey: schoolTeachersKey(schoolId) });

  const columns: TableColumn<Teacher>[] = [
    {
      id: 'name',
      header: 'Nom',
      className: 'whitespace-nowrap',
      cell: (row) => (
        <span className="inline-flex items-center gap-2">
          <span className="font-medium text-slate-900">{row.fullname}</span>
          {isOfflinePending(row) ? <PendingSyncBadge /> : null}
        </span>
      ),
    },
    {
      id: 'courses',
      header: 'Matières',
      cell: (row) =>
        row.courses?.length ? (
          <span className="flex flex-wrap gap-1">
            {row.courses.map((course) => (
              <Badge key={course.id} tone="brand">
                {course.name}
              </Badge>
            ))}
          </span>
        ) : (
          '-'
        ),
    },
    { id: 'email', header: 'Email', cell: (row) => row.email },
    { id: 'phone', header: 'Téléphone', cell: (row) => row.phone },
    { id: 'npi', header: 'NPI', cell: (row) => <span className="font-mono">{row.npi}</span> },
    { id: 'createdAt', header: "Date d'ajout", cell: (row) => formatDate(row.createdAt) || '-' },
    {
      id: 'actions',
      header: <span className="sr-only">Actions</span>,
      align: 'right',
      cell: (row) => (
        <div className="flex justify-end gap-1">
          <Button
            variant="ghost"
            size="icon"
            className="size-8"
            title="Matières"
            aria-label={`Matières de ${row.fullname}`}
            onClick={() => setDialog({ kind: 'courses', teacher: row })}
          >
            <BookOpen />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            className="size-8"
            title="Modifier"
            aria-label={`Modifier ${row.fullname}`}
            onClick={() => setDialog({ kind: 'edit', teacher: row })}
          >
            <Pencil />
          </Button>
        </div>
      ),
    },
  ];

  const failed = list.isError && !list.data;
  return (
    <Card>
      <CardHeader
        title="Liste des enseignants"
        description={list.data ? teacherListLine(list.data) : undefined}
        actions={
          <Button onClick={() => setDialog({ kind: 'add' })}>
            <Plus aria-hidden />
            Ajouter un enseignant
          </Button>
        }
      />
      <div className="p-4 sm:px-6 sm:pb-5">
        {failed ? (
          <Alert tone="danger" title="Erreur">
            Impossible de charger la liste des enseignants.
          </Alert>
        ) : list.data && list.data.items.length === 0 ? (
          <EmptyState
            icon={<UserRound />}
            title="Aucun enseignant pour cette année académique."
            description="Les enseignants sont ajoutés automatiquement lors de l'approbation des candidatures."
          />
        ) : (
          <Table
            label="Enseignants"
            columns={columns}
            rows={list.data?.items}
            rowKey={(row) => row.id}
            loading={list.isPending}
            busy={list.isFetching && !list.isPending}
          />
        )}
      </div>

      {dialog.kind === 'add' ? <AddTeacherDialog schoolId={schoolId} onClose={close} onSaved={invalidate} /> : null}
      {dialog.kind === 'edit' ? (
        <EditTeacherDialog schoolId={schoolId} teacher={dialog.teacher} taxEditable={taxEditable} onClose={close} />
      ) : null}
      {dialog.kind === 'courses' ? <TeacherCoursesDialog schoolId={schoolId} teacher={dialog.teacher} onClose={close} /> : null}
    </Card>
  );
}
