import { Link, useSearchParams } from 'react-router';
import { useQuery } from '@tanstack/react-query';
import { ArrowDown, ArrowLeft, ArrowUp, Calculator, Users } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { Skeleton } from '@/components/Skeleton';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { getStudentAverages, studentAveragesKey, type StudentAverages } from '@/services/averages.service';
import { averageText, averageTone, gradesCountText, passMark, policyLine, rankStudents } from './average-rules';

/** The subject averages of a class for one course and period, with the class figures and the ranking. */
export default function AveragesPage() {
  usePageTitle('Moyennes');
  useDocumentTitle('Moyennes - Enseignant');
  const [params] = useSearchParams();
  const courseId = params.get('courseId') ?? '';
  const classroomId = params.get('classroomId') ?? '';
  const periodId = params.get('periodId') ?? '';
  const complete = courseId !== '' && classroomId !== '' && periodId !== '';
  const averages = useQuery({
    queryKey: studentAveragesKey(courseId, classroomId, periodId),
    queryFn: () => getStudentAverages(courseId, classroomId, periodId),
    enabled: complete,
  });

  let body;
  if (averages.data) body = <Averages data={averages.data} />;
  else if (!complete || averages.isError)
    body = (
      <Alert tone="danger" title="Erreur">
        Impossible de charger les moyennes.
      </Alert>
    );
  else
    body = (
      <div className="flex flex-col gap-4" aria-busy="true">
        <CounterGrid>
          {[1, 2, 3, 4].map((n) => (
            <Skeleton key={n} className="h-24 w-full" />
          ))}
        </CounterGrid>
        <Skeleton className="h-64 w-full" />
      </div>
    );

  return (
    <Page>
      <OfflineDataNotice />
      <div className="flex items-start gap-3">
        <Button asChild variant="ghost" size="icon" aria-label="Retour aux évaluations">
          <Link to="/enseignant/evaluations">
            <ArrowLeft />
          </Link>
        </Button>
        <div className="min-w-0">
          <h1 className="text-xl font-semibold text-slate-900">Moyennes des élèves</h1>
          {averages.data ? <p className="text-sm text-slate-500">{policyLine(averages.data.policy)}</p> : null}
        </div>
      </div>
      {body}
    </Page>
  );
}

function Averages({ data }: { data: StudentAverages }) {
  const { statistics } = data;
  const mark = passMark(data.policy);
  const ranking = rankStudents(data.students);
  return (
    <>
      <CounterGrid>
        <CounterCard label="Moyenne" value={averageText(statistics.classAverage)} icon={<Calculator />} />
        <CounterCard label="Plus haute" value={averageText(statistics.highest)} icon={<ArrowUp />} tone="success" />
        <CounterCard label="Plus basse" value={averageText(statistics.lowest)} icon={<ArrowDown />} tone="danger" />
        <CounterCard
          label="Notés"
          value={`${statistics.gradedStudents}/${statistics.totalStudents}`}
          icon={<Users />}
          tone="info"
        />
      </CounterGrid>
      <Card>
        <CardHeader title="Classement des élèves" />
        <CardContent>
          {ranking.length === 0 ? (
            <p className="py-6 text-center text-sm text-slate-500">Aucun élève dans cette classe.</p>
          ) : (
            <ol className="divide-y divide-slate-100" aria-label="Classement des élèves">
              {ranking.map(({ student, position }) => (
                <li key={student.studentId} className="flex items-center gap-3 py-2.5">
                  <span className="w-8 shrink-0 text-center text-sm font-semibold tabular-nums text-slate-500">
                    {position ?? '—'}
                  </span>
                  <div className="min-w-0 flex-1">
                    <p className="truncate font-medium text-slate-900">{`${student.lastname} ${student.firstname}`}</p>
                    <p className="text-xs text-slate-500">{gradesCountText(student.gradesCount)}</p>
                  </div>
                  <Badge tone={averageTone(student.average, mark)} size="md" className="tabular-nums">
                    {averageText(student.average)}
                  </Badge>
                </li>
              ))}
            </ol>
          )}
        </CardContent>
      </Card>
    </>
  );
}
