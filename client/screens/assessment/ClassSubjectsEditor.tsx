import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { ListRestart, Plus, Save, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { Input } from '@/components/Input';
import { Select, SelectItem } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { Switch } from '@/components/Switch';
import { isApiError } from '@/core/api';
import { isQueuedOffline } from '@/core/query-cache';
import {
  classroomCoursesChangeKeys,
  classroomCoursesKey,
  getClassroomCourses,
  saveClassroomCourses,
  type Course,
} from '@/services/classrooms.service';
import {
  coefficientProblem,
  coefficientTotal,
  courseChoices,
  courseName,
  formatTotal,
  nextRow,
  rowsFromCourses,
  syllabusBody,
  templateTakenText,
  type SyllabusRow,
} from './syllabus-rules';

const DESCRIPTION =
  'Les matières inscrites ici composent le bulletin de la classe. Une matière sans note y figure, signalée comme non notée — son coefficient est alors retiré du calcul de la moyenne générale.';

export interface ClassSubjectsEditorProps {
  schoolId: string;
  classroomId: string | null;
  yearId: string | null;
  /** Pedagogy managers edit; the others see the syllabus with every field disabled. */
  canEdit: boolean;
}

/** "Matières et coefficients": the report-card syllabus of one class for one academic year. */
export function ClassSubjectsEditor({ schoolId, classroomId, yearId, canEdit }: ClassSubjectsEditorProps) {
  return (
    <Card>
      <CardHeader title="Matières et coefficients" description={DESCRIPTION} />
      <CardContent>
        {classroomId && yearId ? (
          // A new class or year starts from its own stored rows.
          <SyllabusForm
            key={`${classroomId}\n${yearId}`}
            schoolId={schoolId}
            classroomId={classroomId}
            yearId={yearId}
            canEdit={canEdit}
          />
        ) : (
          <Alert tone="info">Choisissez une classe pour définir son programme et ses coefficients.</Alert>
        )}
      </CardContent>
    </Card>
  );
}

function SyllabusForm({
  schoolId,
  classroomId,
  yearId,
  canEdit,
}: {
  schoolId: string;
  classroomId: string;
  yearId: string;
  canEdit: boolean;
}) {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: classroomCoursesKey(schoolId, classroomId, yearId),
    queryFn: () => getClassroomCourses(schoolId, classroomId, yearId),
    // Edits start from the service's current rows, not from a copy kept across a reload.
    refetchOnMount: 'always',
  });
  // The rows are copied once, from the data read on opening (or, when that read fails, as
  // offline, from the cached copy); later reads never overwrite edits.
  const [rows, setRows] = useState<SyllabusRow[] | null>(null);
  const settled = query.data !== undefined && (query.isFetchedAfterMount || query.isError);
  if (rows === null && settled) setRows(rowsFromCourses(query.data.items));

  const save = useMutation({
    mutationFn: (body: SyllabusRow[]) => saveClassroomCourses(schoolId, { classroomId, yearId, courses: syllabusBody(body) }),
    onSuccess: (result) => {
      // Queued offline, the API client has already said so.
      if (!isQueuedOffline(result)) toast.success(result?.message || 'Enregistré');
      for (const key of classroomCoursesChangeKeys()) void queryClient.invalidateQueries({ queryKey: key });
    },
    onError: (error) => toast.error('Enregistrement impossible', { description: isApiError(error) ? error.message : undefined }),
  });

  if (query.isPending || (rows === null && query.data)) {
    return (
      <div className="flex flex-col gap-2" aria-busy="true">
        <Skeleton className="h-10 w-full" />
        <Skeleton className="h-10 w-full" />
        <Skeleton className="h-10 w-full" />
      </div>
    );
  }
  if (!query.data || rows === null) {
    return <Alert tone="danger">{isApiError(query.error) ? query.error.message : 'Une erreur est survenue'}</Alert>;
  }

  const courses = query.data.courses;
  const template = query.data.levelTemplate;
  const addable = nextRow(rows, courses);
  const change = (index: number, fields: Partial<SyllabusRow>) =>
    setRows(rows.map((row, i) => (i === index ? { ...row, ...fields } : row)));

  const takeTemplate = () => {
    setRows(rowsFromCourses(template));
    toast.success(templateTakenText(template.length), {
      description: 'Ajustez si cette classe a ses propres options, puis enregistrez.',
    });
  };

  const submit = () => {
    const problem = coefficientProblem(rows, courses);
    if (problem) {
      toast.error(problem);
      return;
    }
    save.mutate(rows);
  };

  return (
    <div className="flex flex-col gap-4">
      {rows.length === 0 ? (
        <Alert tone="warning">
          Aucune matière au programme de cette classe. Les bulletins ne peuvent pas être calculés tant que ce barème est vide.
        </Alert>
      ) : (
        <ul className="flex flex-col gap-2" aria-label="Matières du bulletin">
          {rows.map((row, index) => (
            <SubjectLine
              key={`${index}-${row.courseId}`}
              row={row}
              choices={courseChoices(rows, courses, row.courseId)}
              name={courseName(courses, row.courseId)}
              disabled={!canEdit}
              onChange={(fields) => change(index, fields)}
              onRemove={() => setRows(rows.filter((_, i) => i !== index))}
            />
          ))}
        </ul>
      )}

      <div className="flex flex-col gap-3 border-t border-slate-200 pt-4 sm:flex-row sm:items-center sm:justify-between">
        <p className="text-sm text-slate-700">
          Total des coefficients :{' '}
          <span className="font-semibold tabular-nums text-slate-900">{formatTotal(coefficientTotal(rows))}</span>
        </p>
        {canEdit ? (
          <div className="flex flex-wrap gap-2">
            {template.length > 0 ? (
              <Button variant="secondary" onClick={takeTemplate}>
                <ListRestart aria-hidden />
                Reprendre le barème du niveau
              </Button>
            ) : null}
            <Button variant="secondary" disabled={!addable} onClick={() => addable && setRows([...rows, addable])}>
              <Plus aria-hidden />
              Ajouter une matière
            </Button>
            <Button onClick={submit} loading={save.isPending} loadingText="Enregistrement…">
              <Save aria-hidden />
              Enregistrer
            </Button>
          </div>
        ) : null}
      </div>
    </div>
  );
}

function SubjectLine({
  row,
  choices,
  name,
  disabled,
  onChange,
  onRemove,
}: {
  row: SyllabusRow;
  choices: Course[];
  name: string | undefined;
  disabled: boolean;
  onChange: (fields: Partial<SyllabusRow>) => void;
  onRemove: () => void;
}) {
  return (
    <li className="flex flex-col gap-2 rounded-md border border-slate-200 p-2 sm:flex-row sm:items-center">
      <Select
        value={row.courseId}
        onValueChange={(courseId) => onChange({ courseId })}
        disabled={disabled}
        aria-label="Matière"
        valueLabel={name ?? 'Matière'}
        className="sm:flex-1"
      >
        {choices.map((course) => (
          <SelectItem
            key={course.id}
            value={course.id}
            extra={course.code ? <Badge className="ml-auto">{course.code}</Badge> : undefined}
          >
            {course.name}
          </SelectItem>
        ))}
      </Select>
      <label className="flex items-center gap-2 text-sm text-slate-700">
        Coef.
        <Input
          type="number"
          inputMode="decimal"
          min={0.5}
          max={99}
          step={0.5}
          value={row.coefficient}
          disabled={disabled}
          onChange={(event) => onChange({ coefficient: event.target.value })}
          aria-label={`Coefficient de ${name ?? 'la matière'}`}
          className="h-9 w-20"
        />
      </label>
      <label className="flex items-center gap-2 text-sm text-slate-700">
        <Switch
          checked={row.optional}
          onCheckedChange={(optional) => onChange({ optional })}
          disabled={disabled}
          aria-label={`Facultative : ${name ?? 'la matière'}`}
        />
        Facultative
      </label>
      {disabled ? null : (
        <Button
          variant="ghost"
          size="icon"
          className="size-9 text-red-600 hover:bg-red-50"
          aria-label={`Retirer ${name ?? 'la matière'}`}
          onClick={onRemove}
        >
          <Trash2 />
        </Button>
      )}
    </li>
  );
}
