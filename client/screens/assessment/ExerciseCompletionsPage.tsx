// Follow-up of one exercise: which pupils did it, online and offline.
import { useState } from 'react';
import { Link, useNavigate, useParams, useSearchParams } from 'react-router';
import { useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ArrowLeft } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardHeader, Page } from '@/components/Card';
import { Checkbox } from '@/components/Checkbox';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isQueuedOffline } from '@/core/query-cache';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import {
  completionsQueueId,
  exerciseKeys,
  listCompletions,
  saveCompletions,
  type CompletionInput,
  type CompletionRow,
} from '@/services/exercises.service';
import type { ClassroomStudent } from '@/services/teacher-area.service';
import { changesText, doneText } from './assessment-rules';
import { errorText } from './errors';
import type { QueuedItem } from './pupil-entry';
import { usePupilEntry } from './usePupilEntry';

export const NO_STUDENTS_FOR_COMPLETIONS =
  'Liste des élèves indisponible hors-ligne. Ouvrez cette classe une fois connecté pour pouvoir saisir le suivi sans réseau.';

export const completionRowOfStudent = (student: ClassroomStudent): CompletionRow => ({
  studentId: student.id,
  firstname: student.firstname,
  lastname: student.lastname,
  registrationId: student.registrationId,
  completionId: '',
  isCompleted: false,
  completedAt: null,
  comment: null,
});

/** A pupil's row with the follow-up waiting in the queue for that pupil. */
export const withQueuedCompletion = (row: CompletionRow, item: QueuedItem): CompletionRow => ({
  ...row,
  isCompleted: item.isCompleted === true,
  comment: typeof item.comment === 'string' ? item.comment : null,
});

const same = (row: CompletionRow) => row;

const completionInputOf = (row: CompletionRow): CompletionInput => ({
  studentId: row.studentId,
  isCompleted: row.isCompleted,
  comment: row.comment,
});

export default function ExerciseCompletionsPage() {
  usePageTitle("Suivi de l'exercice");
  useDocumentTitle("Suivi de l'exercice - Enseignant");
  const { exerciseId = '' } = useParams();
  const [search] = useSearchParams();
  const title = search.get('title') ?? '';
  const classroomId = search.get('classroomId') || null;
  const navigate = useNavigate();
  const client = useQueryClient();
  const [saving, setSaving] = useState(false);

  const entry = usePupilEntry<CompletionRow, CompletionRow>({
    recordId: exerciseId,
    classroomId,
    queryKey: exerciseKeys.completions(exerciseId),
    fetchRows: () => listCompletions(exerciseId),
    queueId: completionsQueueId(exerciseId),
    listField: 'completions',
    fromStudent: completionRowOfStudent,
    applyQueued: withQueuedCompletion,
    toEntry: same,
    missingStudentsMessage: NO_STUDENTS_FOR_COMPLETIONS,
  });
  const { rows, changed } = entry;

  const save = async () => {
    const completions = changed.map(completionInputOf);
    setSaving(true);
    try {
      const result = await saveCompletions(exerciseId, completions);
      entry.clearChanges();
      if (isQueuedOffline(result)) {
        entry.keepSentInCache(withQueuedCompletion, completions as unknown as QueuedItem[]);
        toast.success('Suivi enregistré hors-ligne');
      } else {
        toast.success('Suivi enregistré');
        void client.invalidateQueries({ queryKey: exerciseKeys.completions(exerciseId) });
      }
      void client.invalidateQueries({ queryKey: exerciseKeys.all });
      navigate(-1);
    } catch (error) {
      toast.error(errorText(error, 'Erreur lors de la sauvegarde'));
    } finally {
      setSaving(false);
    }
  };

  const header = (
    <div className="flex items-start gap-2">
      <Button asChild variant="ghost" size="icon" aria-label="Retour aux exercices">
        <Link to="/enseignant/exercices">
          <ArrowLeft />
        </Link>
      </Button>
      <div>
        <h1 className="text-lg font-semibold text-slate-900">Suivi de l&apos;exercice</h1>
        <p className="text-sm text-slate-500">{title}</p>
      </div>
    </div>
  );

  if (!rows) {
    return (
      <Page>
        {header}
        <OfflineDataNotice />
        {entry.query.isError ? (
          <Alert tone="danger" title="Erreur">
            {errorText(entry.query.error, 'Erreur de chargement')}
          </Alert>
        ) : (
          <div className="space-y-2" aria-busy="true" data-testid="completions-placeholder">
            {Array.from({ length: 6 }, (_, index) => (
              <Skeleton key={index} className="h-10 w-full" />
            ))}
          </div>
        )}
      </Page>
    );
  }

  const done = rows.filter((row) => row.entry.isCompleted).length;
  return (
    <Page>
      {header}
      <OfflineDataNotice />
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex items-center gap-2">
          <span className="text-sm font-medium text-slate-700">{doneText(done, rows.length)}</span>
          {changed.length > 0 ? <Badge tone="warning">{changesText(changed.length)}</Badge> : null}
        </div>
        <div className="flex gap-2">
          <Button size="sm" variant="secondary" onClick={() => entry.changeAll((row) => ({ ...row, isCompleted: true }))}>
            Tout cocher
          </Button>
          <Button size="sm" variant="secondary" onClick={() => entry.changeAll((row) => ({ ...row, isCompleted: false }))}>
            Tout décocher
          </Button>
        </div>
      </div>
      <Card>
        <CardHeader title="Élèves" />
        <ul className="divide-y divide-slate-100" aria-label="Élèves">
          {rows.map(({ entry: row, changed: isChanged }) => (
            <li key={row.studentId} data-changed={isChanged || undefined} className={cn(isChanged && 'bg-amber-50')}>
              <Checkbox
                className="flex w-full px-4 py-2.5"
                label={`${row.lastname} ${row.firstname}`}
                checked={row.isCompleted}
                onChange={() => entry.change(row.studentId, (current) => ({ ...current, isCompleted: !current.isCompleted }))}
              />
            </li>
          ))}
        </ul>
      </Card>
      <Button
        className="w-full"
        size="lg"
        disabled={changed.length === 0}
        loading={saving}
        loadingText="Enregistrement..."
        onClick={save}
      >
        Enregistrer
      </Button>
    </Page>
  );
}
