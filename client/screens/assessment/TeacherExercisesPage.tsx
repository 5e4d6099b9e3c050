// The exercises the teacher gave in a class for a course and period, online and offline.
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { ClassCourseSelector } from '@/components/ClassCourseSelector';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { RowActions } from '@/components/RowActions';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isOfflinePending } from '@/core/query-cache';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { getGradingPolicy } from '@/services/assessments.service';
import { deleteExercise, exerciseKeys, listExercises, type Exercise } from '@/services/exercises.service';
import { teacherAreaKeys } from '@/services/teacher-area-keys';
import { workingPeriodId } from '@/services/teacher-area.service';
import { useTeacherClasses } from '@/services/useTeacherClasses';
import { completionRate, isOverdue, shortFrenchDate } from './assessment-rules';
import { errorText } from './errors';
import { removeRecord } from './record-removal';
import { CreateExerciseDialog } from './CreateExerciseDialog';
import { PeriodButtons } from './PeriodButtons';

export default function TeacherExercisesPage() {
  usePageTitle('Exercices');
  useDocumentTitle('Exercices - Enseignant');
  const navigate = useNavigate();
  const client = useQueryClient();
  const { classes, membershipId } = useTeacherClasses();
  const [classroomId, setClassroomId] = useState<string | null>(null);
  const [courseId, setCourseId] = useState<string | null>(null);
  const [chosenPeriod, setChosenPeriod] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ exercise: Exercise | null } | null>(null);
  const [removing, setRemoving] = useState<Exercise | null>(null);

  const policy = useQuery({
    queryKey: teacherAreaKeys.gradingPolicy(classroomId ?? ''),
    queryFn: () => getGradingPolicy(classroomId!),
    enabled: !!classroomId,
  });
  const periods = policy.data?.periods ?? [];
  const periodId = chosenPeriod ?? workingPeriodId(policy.data);
  const scoped = !!(classroomId && courseId && periodId);

  const list = useQuery({
    queryKey: exerciseKeys.list(courseId ?? '', classroomId ?? '', periodId ?? ''),
    queryFn: () => listExercises(courseId!, classroomId!, periodId!),
    enabled: scoped,
  });

  const chooseClass = (id: string) => {
    setClassroomId(id);
    setCourseId(null);
    setChosenPeriod(null);
  };

  const reload = () => void client.invalidateQueries({ queryKey: exerciseKeys.all });

  const remove = (exercise: Exercise) =>
    removeRecord(exercise.id, exerciseKeys.all, () => deleteExercise(exercise.id), {
      deleted: 'Exercice supprimé',
      dropped: "Exercice retiré de la file d'attente",
    });

  const follow = (exercise: Exercise) => {
    const query = new URLSearchParams({
      classroomId: classroomId ?? '',
      title: exercise.title,
      date: exercise.date,
      dueDate: exercise.dueDate ?? '',
      description: exercise.description ?? '',
    });
    navigate(`/enseignant/exercices/${encodeURIComponent(exercise.id)}/suivi?${query}`);
  };

  const now = new Date();
  let body = null;
  if (scoped) {
    const items = list.data?.items;
    if (items && items.length === 0)
      body = <Card className="p-8 text-center text-sm text-slate-500">Aucun exercice pour cette période</Card>;
    else if (items)
      body = (
        <ul className="space-y-3" aria-label="Exercices">
          {items.map((exercise) => (
            <li key={exercise.id}>
              <Card className="flex flex-wrap items-start justify-between gap-3 p-4">
                <div className="min-w-0 flex-1 space-y-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <h2 className="font-semibold text-slate-900">{exercise.title}</h2>
                    {isOfflinePending(exercise) ? <PendingSyncBadge /> : null}
                  </div>
                  {exercise.description ? <p className="line-clamp-2 text-sm text-slate-600">{exercise.description}</p> : null}
                  <p className="text-xs text-slate-500">
                    <span>Donné le {shortFrenchDate(exercise.date)}</span>
                    {exercise.dueDate ? (
                      <span
                        className={cn('ml-2', isOverdue(exercise.dueDate, now) && 'font-medium text-red-600')}
                        data-overdue={isOverdue(exercise.dueDate, now) || undefined}
                      >
                        À rendre le {shortFrenchDate(exercise.dueDate)}
                      </span>
                    ) : null}
                  </p>
                </div>
                <div className="flex flex-col items-end gap-2">
                  <div className="text-right">
                    <p className="text-lg font-semibold text-slate-900">{`${completionRate(exercise.completionCount, exercise.totalStudents)}%`}</p>
                    <p className="text-xs text-slate-500">{`${exercise.completionCount}/${exercise.totalStudents}`}</p>
                  </div>
                  <RowActions name={exercise.title} onEdit={() => setDialog({ exercise })} onDelete={() => setRemoving(exercise)}>
                    <Button size="sm" variant="secondary" onClick={() => follow(exercise)}>
                      Suivi
                    </Button>
                  </RowActions>
                </div>
              </Card>
            </li>
          ))}
        </ul>
      );
    else if (list.isError)
      body = (
        <Alert tone="danger" title="Erreur">
          {errorText(list.error, 'Erreur de chargement')}
        </Alert>
      );
    else
      body = (
        <div className="space-y-3" aria-busy="true">
          <Skeleton className="h-24 w-full" />
          <Skeleton className="h-24 w-full" />
        </div>
      );
  }

  return (
    <Page>
      <ClassCourseSelector
        classes={classes}
        classroomId={classroomId}
        courseId={courseId}
        onClassroomChange={chooseClass}
        onCourseChange={setCourseId}
      />
      <OfflineDataNotice />
      {classroomId && courseId && periods.length > 1 ? (
        <PeriodButtons periods={periods} chosen={periodId} onChoose={setChosenPeriod} />
      ) : null}
      {scoped ? (
        <Button className="w-full" onClick={() => setDialog({ exercise: null })}>
          <Plus aria-hidden /> Nouvel exercice
        </Button>
      ) : null}
      {body}
      {scoped && dialog ? (
        <CreateExerciseDialog
          open
          onOpenChange={(open) => !open && setDialog(null)}
          exercise={dialog.exercise}
          context={{ courseId: courseId!, classroomId: classroomId!, periodId: periodId!, membershipId: membershipId ?? '' }}
          onSaved={reload}
        />
      ) : null}
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title={`Supprimer "${removing?.title ?? ''}" ? Cette action est irréversible.`}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (removing ? remove(removing) : undefined)}
      />
    </Page>
  );
}
