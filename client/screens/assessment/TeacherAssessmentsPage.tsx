// The teacher's assessments of a course in a class, by period and category, online and offline.
import { useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { BarChart3, Plus } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardHeader, Page } from '@/components/Card';
import { ClassCourseSelector } from '@/components/ClassCourseSelector';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { PendingSyncBadge } from '@/components/PendingSyncBadge';
import { RowActions } from '@/components/RowActions';
import { Skeleton } from '@/components/Skeleton';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isOfflinePending } from '@/core/query-cache';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import {
  assessmentKeys,
  deleteAssessment,
  getGradingPolicy,
  listAssessments,
  type Assessment,
} from '@/services/assessments.service';
import { workingPeriodId } from '@/services/teacher-area.service';
import { useTeacherClasses } from '@/services/useTeacherClasses';
import { assessmentLine, gradesCountText, groupByCategory } from './assessment-rules';
import { errorText } from './errors';
import { removeRecord } from './record-removal';
import { CreateAssessmentDialog } from './CreateAssessmentDialog';
import { PeriodButtons } from './PeriodButtons';

export const NO_POLICY_TEXT = "Aucune politique de notation configurée pour cette classe. Contactez l'administration.";

export default function TeacherAssessmentsPage() {
  usePageTitle('Évaluations');
  useDocumentTitle('Évaluations - Enseignant');
  const navigate = useNavigate();
  const client = useQueryClient();
  const { classes, membershipId } = useTeacherClasses();
  const [classroomId, setClassroomId] = useState<string | null>(null);
  const [courseId, setCourseId] = useState<string | null>(null);
  const [chosenPeriod, setChosenPeriod] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ assessment: Assessment | null } | null>(null);
  const [removing, setRemoving] = useState<Assessment | null>(null);

  const policy = useQuery({
    queryKey: assessmentKeys.gradingPolicy(classroomId ?? ''),
    queryFn: () => getGradingPolicy(classroomId!),
    enabled: !!classroomId,
  });
  const periods = policy.data?.periods ?? [];
  const periodId = chosenPeriod ?? workingPeriodId(policy.data);
  const categories = policy.data?.policy?.categories ?? [];
  const hasPolicy = !!policy.data?.policy;
  const ready = !!(classroomId && courseId && periodId && hasPolicy);

  const list = useQuery({
    queryKey: assessmentKeys.list(courseId ?? '', classroomId ?? '', periodId ?? ''),
    queryFn: () => listAssessments(courseId!, classroomId!, periodId!),
    enabled: !!(classroomId && courseId && periodId),
  });

  const chooseClass = (id: string) => {
    setClassroomId(id);
    setCourseId(null);
    setChosenPeriod(null);
  };

  const reload = () => void client.invalidateQueries({ queryKey: assessmentKeys.all });

  const remove = (assessment: Assessment) =>
    removeRecord(assessment.id, assessmentKeys.all, () => deleteAssessment(assessment.id), {
      deleted: 'Évaluation supprimée',
      dropped: "Évaluation retirée de la file d'attente",
    });

  const openGrades = (assessment: Assessment) => {
    const query = new URLSearchParams({
      title: assessment.title,
      maxGrade: String(assessment.maxGrade),
      classroomId: classroomId ?? '',
      date: assessment.date,
    });
    navigate(`/enseignant/evaluations/${encodeURIComponent(assessment.id)}/notes?${query}`);
  };

  let policyPart = null;
  if (classroomId) {
    if (policy.isPending) policyPart = <Skeleton className="h-10 w-full" data-testid="policy-placeholder" />;
    else if (!hasPolicy)
      policyPart = (
        <Alert tone="warning" title="Politique de notation">
          {NO_POLICY_TEXT}
        </Alert>
      );
    else policyPart = <PeriodButtons periods={periods} chosen={periodId} onChoose={setChosenPeriod} />;
  }

  const items = list.data?.items ?? [];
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
      {policyPart}
      {ready ? (
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => setDialog({ assessment: null })}>
            <Plus aria-hidden /> Nouvelle évaluation
          </Button>
          <Button asChild variant="secondary">
            <Link
              to={`/enseignant/evaluations/moyennes?${new URLSearchParams({ courseId: courseId!, classroomId: classroomId!, periodId: periodId! })}`}
            >
              <BarChart3 aria-hidden /> Moyennes
            </Link>
          </Button>
        </div>
      ) : null}
      {classroomId && courseId && periodId ? (
        list.data ? (
          items.length === 0 ? (
            <Card className="p-8 text-center text-sm text-slate-500">Aucune évaluation pour cette période.</Card>
          ) : (
            groupByCategory(items).map((group) => (
              <Card key={group.name} aria-label={group.name}>
                <CardHeader title={group.name.toUpperCase()} as="h2" />
                <ul className="divide-y divide-slate-100">
                  {group.items.map((assessment) => (
                    <li key={assessment.id} className="flex flex-wrap items-center justify-between gap-3 px-4 py-3 sm:px-6">
                      <div className="min-w-0">
                        <p className="font-medium text-slate-900">{assessment.title}</p>
                        <p className="text-sm text-slate-500">{assessmentLine(assessment)}</p>
                      </div>
                      <div className="flex flex-wrap items-center gap-2">
                        {isOfflinePending(assessment) ? <PendingSyncBadge /> : null}
                        <Badge tone="info">{gradesCountText(assessment.gradesCount ?? 0)}</Badge>
                        <RowActions
                          name={assessment.title}
                          onEdit={() => setDialog({ assessment })}
                          onDelete={() => setRemoving(assessment)}
                        >
                          <Button size="sm" variant="secondary" onClick={() => openGrades(assessment)}>
                            Saisir notes
                          </Button>
                        </RowActions>
                      </div>
                    </li>
                  ))}
                </ul>
              </Card>
            ))
          )
        ) : list.isError ? (
          <Alert tone="danger" title="Erreur">
            {errorText(list.error, 'Impossible de charger les évaluations.')}
          </Alert>
        ) : (
          <div className="space-y-3" aria-busy="true">
            <Skeleton className="h-24 w-full" />
            <Skeleton className="h-24 w-full" />
          </div>
        )
      ) : null}
      {ready && dialog ? (
        <CreateAssessmentDialog
          open
          onOpenChange={(open) => !open && setDialog(null)}
          categories={categories}
          assessment={dialog.assessment}
          context={{ courseId: courseId!, classroomId: classroomId!, periodId: periodId!, membershipId: membershipId ?? '' }}
          onSaved={reload}
        />
      ) : null}
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title={`Supprimer l'évaluation "${removing?.title ?? ''}" ?`}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (removing ? remove(removing) : undefined)}
      />
    </Page>
  );
}
