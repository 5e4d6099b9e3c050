// Grade entry of one assessment: one line per pupil, a grade or an absence, online and offline.
import { useState } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import { useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ArrowLeft, UserCheck, UserX } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { Input } from '@/components/Input';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isQueuedOffline } from '@/core/query-cache';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import {
  assessmentKeys,
  gradesQueueId,
  listGrades,
  saveGrades,
  type GradeInput,
  type GradeRow,
} from '@/services/assessments.service';
import type { ClassroomStudent } from '@/services/teacher-area.service';
import { acceptsGradeText, gradedText, gradeOfText, gradeText, saveGradesLabel } from './assessment-rules';
import { errorText } from './errors';
import type { QueuedItem } from './pupil-entry';
import { usePupilEntry } from './usePupilEntry';

export const NO_STUDENTS_FOR_GRADES =
  'Liste des élèves indisponible hors-ligne. Ouvrez cette classe une fois connecté pour pouvoir saisir les notes sans réseau.';

export interface GradeEntry extends GradeRow {
  /** The text of the grade field. */
  inputValue: string;
}

export const gradeRowOfStudent = (student: ClassroomStudent): GradeRow => ({
  studentId: student.id,
  firstname: student.firstname,
  lastname: student.lastname,
  registrationId: student.registrationId,
  gradeId: null,
  value: null,
  isAbsent: false,
  comment: null,
});

/** A pupil's row with the grade waiting in the queue for that pupil. */
export const withQueuedGrade = (row: GradeRow, item: QueuedItem): GradeRow => ({
  ...row,
  value: typeof item.value === 'number' ? item.value : null,
  isAbsent: item.isAbsent === true,
  comment: typeof item.comment === 'string' ? item.comment : null,
});

const toEntry = (row: GradeRow): GradeEntry => ({ ...row, inputValue: row.isAbsent ? '' : gradeText(row.value) });

export const gradeInputOf = (entry: GradeEntry): GradeInput => ({
  studentId: entry.studentId,
  registrationId: entry.registrationId,
  value: entry.isAbsent ? null : entry.value,
  isAbsent: entry.isAbsent,
  comment: entry.comment,
});

export default function GradeEntryPage() {
  usePageTitle('Saisie des notes');
  useDocumentTitle('Saisie des notes - Enseignant');
  const { assessmentId = '' } = useParams();
  const [search] = useSearchParams();
  const title = search.get('title') || 'Évaluation';
  const maxText = search.get('maxGrade');
  const maxGrade = maxText && Number.isFinite(Number(maxText)) ? Number(maxText) : 20;
  const classroomId = search.get('classroomId') || null;
  const client = useQueryClient();
  const [saving, setSaving] = useState(false);

  const entry = usePupilEntry<GradeRow, GradeEntry>({
    recordId: assessmentId,
    classroomId,
    queryKey: assessmentKeys.grades(assessmentId),
    fetchRows: () => listGrades(assessmentId),
    queueId: gradesQueueId(assessmentId),
    listField: 'grades',
    fromStudent: gradeRowOfStudent,
    applyQueued: withQueuedGrade,
    toEntry,
    missingStudentsMessage: NO_STUDENTS_FOR_GRADES,
  });
  const { rows, changed } = entry;

  const type = (studentId: string, text: string) => {
    if (!acceptsGradeText(text, maxGrade)) return;
    entry.change(studentId, (row) => ({ ...row, inputValue: text, value: gradeOfText(text) }));
  };
  const toggleAbsent = (studentId: string) =>
    entry.change(studentId, (row) => ({ ...row, isAbsent: !row.isAbsent, value: null, inputValue: '' }));

  const save = async () => {
    const grades = changed.map(gradeInputOf);
    setSaving(true);
    try {
      const result = await saveGrades(assessmentId, grades);
      entry.clearChanges();
      if (isQueuedOffline(result)) {
        entry.keepSentInCache(withQueuedGrade, grades as unknown as QueuedItem[]);
        toast.success('Notes enregistrées hors-ligne');
      } else {
        toast.success('Notes enregistrées');
        void client.invalidateQueries({ queryKey: assessmentKeys.grades(assessmentId) });
      }
      void client.invalidateQueries({ queryKey: assessmentKeys.all });
      void client.invalidateQueries({ queryKey: assessmentKeys.averages });
    } catch (error) {
      toast.error(errorText(error, "Erreur lors de l'enregistrement"));
    } finally {
      setSaving(false);
    }
  };

  const header = (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div className="flex items-start gap-2">
        <Button asChild variant="ghost" size="icon" aria-label="Retour aux évaluations">
          <Link to="/enseignant/evaluations">
            <ArrowLeft />
          </Link>
        </Button>
        <div>
          <h1 className="text-lg font-semibold text-slate-900">Saisie des notes</h1>
          <p className="text-sm text-slate-500">{`${title} • /${maxGrade}`}</p>
        </div>
      </div>
      {rows ? (
        <div className="flex items-center gap-2">
          <Badge tone="info">
            {gradedText(rows.filter((row) => row.entry.isAbsent || row.entry.value !== null).length, rows.length)}
          </Badge>
          {changed.length > 0 ? <Badge tone="warning">{`${changed.length} modif.`}</Badge> : null}
        </div>
      ) : null}
    </div>
  );

  if (!rows) {
    return (
      <Page>
        {header}
        <OfflineDataNotice />
        {entry.query.isError ? (
          <Alert tone="danger" title="Erreur">
            {errorText(entry.query.error, 'Impossible de charger les notes.')}
          </Alert>
        ) : (
          <div className="space-y-2" aria-busy="true" data-testid="grades-placeholder">
            <Skeleton className="h-10 w-full" />
            {Array.from({ length: 6 }, (_, index) => (
              <Skeleton key={index} className="h-12 w-full" />
            ))}
          </div>
        )}
      </Page>
    );
  }

  return (
    <Page>
      {header}
      <OfflineDataNotice />
      <Card>
        <ul className="divide-y divide-slate-100" aria-label="Élèves">
          {rows.map(({ entry: row, changed: isChanged }) => {
            const name = `${row.lastname} ${row.firstname}`;
            return (
              <li
                key={row.studentId}
                data-changed={isChanged || undefined}
                className={cn('flex items-center justify-between gap-3 px-4 py-2', isChanged && 'bg-orange-50')}
              >
                <span className="min-w-0 truncate text-sm font-medium text-slate-800">{name}</span>
                <div className="flex items-center gap-2">
                  {row.isAbsent ? (
                    <Badge tone="danger">ABS</Badge>
                  ) : (
                    <span className="flex items-center gap-1 text-sm text-slate-500">
                      <Input
                        className="w-20 text-right"
                        inputMode="decimal"
                        placeholder="—"
                        aria-label={`Note de ${name}`}
                        value={row.inputValue}
                        onChange={(event) => type(row.studentId, event.target.value)}
                      />
                      /{maxGrade}
                    </span>
                  )}
                  <Button
                    variant="ghost"
                    size="icon"
                    title={row.isAbsent ? 'Marquer présent' : 'Marquer absent'}
                    aria-label={`${row.isAbsent ? 'Marquer présent' : 'Marquer absent'} ${name}`}
                    onClick={() => toggleAbsent(row.studentId)}
                  >
                    {row.isAbsent ? <UserCheck /> : <UserX />}
                  </Button>
                </div>
              </li>
            );
          })}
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
        {saveGradesLabel(changed.length)}
      </Button>
    </Page>
  );
}
