import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { FormField } from '@/components/FormField';
import { ProgressBar } from '@/components/ProgressBar';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { ContextError } from '@/core/navigation/ContextError';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { isPedagogyManager } from '@/core/roles';
import { useSession } from '@/core/session';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { listSubjectPrograms, programKeys, type SubjectProgramSummary } from '@/services/programs.service';
import { pacingBadge } from './program-rules';
import { ProgramEditorDialog } from './ProgramEditorDialog';

/** The programmes of the subjects of a class, and their editor. */
export default function ProgramsPage() {
  usePageTitle('Programmes');
  useDocumentTitle('Programmes');
  const [classroomId, setClassroomId] = useState('');
  // A new school has other classes: the chosen one no longer applies.
  const context = useSelectedSchool(() => setClassroomId(''));
  const schoolId = context.schoolId;

  if (context.isError && !context.dashboardData) return <ContextError accented />;
  return (
    <Page>
      <SchoolPageFrame
        caption="Programmes"
        context={context}
        accentedTexts
        invalidateKeys={[['classrooms'], programKeys.allSubjectPrograms()]}
      >
        {schoolId ? <Programs key={schoolId} schoolId={schoolId} classroomId={classroomId} onClassroomChange={setClassroomId} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

function Programs({
  schoolId,
  classroomId,
  onClassroomChange,
}: {
  schoolId: string;
  classroomId: string;
  onClassroomChange: (id: string) => void;
}) {
  const classes = useQuery({ queryKey: classroomsAllKey(schoolId), queryFn: () => listAllClassrooms(schoolId) });
  const items = classes.data?.items ?? [];
  const subjects = useQuery({
    queryKey: programKeys.subjectPrograms(schoolId, classroomId),
    queryFn: () => listSubjectPrograms(schoolId, classroomId),
    enabled: classroomId !== '',
  });
  const [editing, setEditing] = useState<SubjectProgramSummary | null>(null);
  // Every manager follows the programmes; the heads and the dean write them.
  const canEdit = isPedagogyManager(useSession().user?.roles ?? []);

  let list;
  if (!classroomId) list = <p className="py-6 text-center text-sm text-slate-500">Sélectionnez une classe pour voir ses matières.</p>;
  else if (subjects.isPending)
    list = (
      <div className="flex flex-col gap-3" aria-busy="true">
        <Skeleton className="h-16 w-full" />
        <Skeleton className="h-16 w-full" />
      </div>
    );
  else if (subjects.isError && !subjects.data)
    list = (
      <Alert tone="danger" title="Erreur">
        Impossible de charger les données. Veuillez réessayer.
      </Alert>
    );
  else if (subjects.data.subjects.length === 0)
    list = (
      <p className="py-6 text-center text-sm text-slate-500">
        Aucune matière n&apos;est encore affectée à cette classe. Ajoutez des affectations d&apos;enseignants pour définir les matières.
      </p>
    );
  else
    list = (
      <ul className="divide-y divide-slate-100" aria-label="Matières">
        {subjects.data.subjects.map((subject) => (
          <SubjectRow key={subject.course.id} subject={subject} onEdit={canEdit ? () => setEditing(subject) : null} />
        ))}
      </ul>
    );

  const classroom = subjects.data?.classroom ?? items.find((c) => c.id === classroomId);
  return (
    <Card>
      <CardHeader
        title="Programmes des matières"
        description="Définissez le programme (chapitres et sous-éléments) de chaque matière d'une classe. La progression se met à jour au fil des séances des enseignants."
      />
      <CardContent className="flex flex-col gap-4">
        <FormField label="Classe" className="sm:max-w-sm">
          <Select
            value={classroomId || undefined}
            onValueChange={onClassroomChange}
            placeholder={classes.isPending ? 'Chargement...' : 'Sélectionnez une classe'}
            disabled={classes.isPending || items.length === 0}
            options={items.map((c) => ({ value: c.id, label: c.fullName }))}
          />
        </FormField>
        {list}
      </CardContent>
      {editing && classroom ? (
        <ProgramEditorDialog
          schoolId={schoolId}
          classroom={{ id: classroom.id, fullName: classroom.fullName }}
          subject={editing}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </Card>
  );
}

function SubjectRow({ subject, onEdit }: { subject: SubjectProgramSummary; onEdit: (() => void) | null }) {
  const program = subject.program && subject.program.itemCount > 0 ? subject.program : null;
  const pacing = pacingBadge(program?.pacingStatus);
  return (
    <li className="flex flex-col gap-3 py-3 sm:flex-row sm:items-center sm:justify-between" aria-label={subject.course.name}>
      <div className="min-w-0 flex-1">
        <p className="flex items-center gap-2 font-medium text-slate-900">
          {subject.course.name}
          {subject.course.code ? <Badge>{subject.course.code}</Badge> : null}
        </p>
        {program ? (
          <div className="mt-2 flex flex-col gap-1 text-sm text-slate-600">
            <div className="flex items-center gap-2">
              <ProgressBar value={program.progressPercent} label={`Progression — ${subject.course.name}`} className="max-w-xs" />
              <span className="tabular-nums">{`${program.progressPercent}%`}</span>
            </div>
            <p>{`${program.doneLeafCount}/${program.leafCount} élément(s) traité(s)`}</p>
            {program.totalExpectedDuration != null ? (
              <p>{`${program.totalRealHours}h / ${program.totalExpectedDuration}h prévu(s) · ${program.sessionCount} séance(s)`}</p>
            ) : null}
            {pacing ? <Badge tone={pacing.tone} className="self-start">{pacing.label}</Badge> : null}
          </div>
        ) : (
          <p className="mt-1 text-sm text-slate-500">Aucun programme défini</p>
        )}
      </div>
      {onEdit ? (
        <Button size="sm" variant={program ? 'secondary' : 'primary'} onClick={onEdit}>
          {program ? 'Modifier' : 'Définir le programme'}
        </Button>
      ) : null}
    </li>
  );
}
