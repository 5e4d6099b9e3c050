import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Pencil, Plus, Scale, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { EmptyState } from '@/components/EmptyState';
import { Skeleton } from '@/components/Skeleton';
import { isQueuedOffline } from '@/core/query-cache';
import {
  deleteGradingPolicy,
  GRADING_POLICIES_KEY,
  gradingPoliciesKey,
  listGradingPolicies,
  type GradingPolicies,
  type GradingPolicy,
} from '@/services/grading.service';
import { academicPeriodsKey, getAcademicPeriods } from '@/services/school-calendar.service';
import { SchoolYearPage } from '../SchoolYearPage';
import { errorText } from './errors';
import { GradingPolicyEditor } from './GradingPolicyEditor';
import { policyCountText, scaleListLabel, toShownFormula } from './grading-formula';

export const NO_PERIODS_TITLE = 'Aucune période définie pour cette année';
export const NO_PERIODS_TEXT =
  "Tant que l'année n'est pas découpée en trimestres ou en semestres, les enseignants ne peuvent créer aucune évaluation, et donc saisir aucune note. Le découpage se définit dans Paramètres, onglet « Périodes ».";

/** "Notation": the grading policies of a school and year, with their editor. */
export default function GradingPolicyPage() {
  return (
    <SchoolYearPage
      title="Notation"
      caption="Politique de notation"
      yearPlaceholder="Annee academique"
      invalidateKeys={[GRADING_POLICIES_KEY]}
    >
      {/* Another school or year closes the editor: the body starts afresh. */}
      {({ schoolId, yearId }) =>
        yearId ? <PoliciesBody key={`${schoolId}\n${yearId}`} schoolId={schoolId} yearId={yearId} /> : null
      }
    </SchoolYearPage>
  );
}

type Editing = { policy: GradingPolicy | null } | null;

function PoliciesBody({ schoolId, yearId }: { schoolId: string; yearId: string }) {
  const queryClient = useQueryClient();
  const [editing, setEditing] = useState<Editing>(null);
  const [deleting, setDeleting] = useState<GradingPolicy | null>(null);
  const policies = useQuery({
    queryKey: gradingPoliciesKey(schoolId, yearId),
    queryFn: () => listGradingPolicies(schoolId, yearId),
  });
  const periods = useQuery({
    queryKey: academicPeriodsKey(schoolId, yearId),
    queryFn: () => getAcademicPeriods(schoolId, yearId),
  });

  const remove = useMutation({
    mutationFn: (policy: GradingPolicy) => deleteGradingPolicy(policy.id, policy.name),
    onSuccess: (result) => {
      if (isQueuedOffline(result)) return;
      toast.success('Politique supprimee');
      void queryClient.invalidateQueries({ queryKey: GRADING_POLICIES_KEY });
    },
    onError: () => toast.error('Erreur lors de la suppression'),
  });

  const noPeriods =
    periods.data !== undefined && periods.data.items.length === 0 ? (
      <Alert tone="danger" title={NO_PERIODS_TITLE}>
        {NO_PERIODS_TEXT}
      </Alert>
    ) : null;

  if (editing && policies.data) {
    return (
      <>
        {noPeriods}
        <GradingPolicyEditor
          schoolId={schoolId}
          yearId={yearId}
          policy={editing.policy}
          context={policies.data}
          onClose={() => setEditing(null)}
        />
      </>
    );
  }

  const list = policies.data?.policies ?? [];
  return (
    <>
      {noPeriods}
      <Card>
        <CardHeader
          title="Politiques de notation"
          description={policies.data ? policyCountText(list.length) : undefined}
          actions={
            <Button onClick={() => setEditing({ policy: null })} disabled={!policies.data}>
              <Plus aria-hidden />
              Nouvelle politique
            </Button>
          }
        />
        <CardContent>
          {policies.isPending ? (
            <div className="flex flex-col gap-3" aria-busy="true">
              <Skeleton className="h-28 w-full rounded-lg" />
              <Skeleton className="h-28 w-full rounded-lg" />
            </div>
          ) : policies.isError && !policies.data ? (
            <Alert tone="danger">{errorText(policies.error, 'Impossible de charger les politiques de notation.')}</Alert>
          ) : list.length === 0 ? (
            <EmptyState
              icon={<Scale />}
              title="Aucune politique de notation definie."
              description="Creez une politique pour definir comment les moyennes sont calculees."
            />
          ) : (
            <ul className="flex flex-col gap-3" aria-label="Politiques de notation">
              {list.map((policy) => (
                <PolicyItem
                  key={policy.id}
                  policy={policy}
                  context={policies.data!}
                  onEdit={() => setEditing({ policy })}
                  onDelete={() => setDeleting(policy)}
                />
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title={deleting ? `Supprimer la politique "${deleting.name}" ?` : ''}
        confirmLabel="Supprimer"
        busyLabel="Suppression..."
        onConfirm={() => (deleting ? remove.mutateAsync(deleting) : undefined)}
      />
    </>
  );
}

function PolicyItem({
  policy,
  context,
  onEdit,
  onDelete,
}: {
  policy: GradingPolicy;
  context: GradingPolicies;
  onEdit: () => void;
  onDelete: () => void;
}) {
  return (
    <li className="flex flex-col gap-3 rounded-lg border border-slate-200 p-4 sm:flex-row sm:items-start sm:justify-between">
      <div className="min-w-0 flex-1 space-y-2">
        <div className="flex flex-wrap items-center gap-2">
          <h3 className="font-semibold text-slate-900">{policy.name}</h3>
          <Badge tone="brand">{scaleListLabel(policy.gradeScale)}</Badge>
          {policy.passingGrade !== null && policy.passingGrade !== undefined ? (
            <Badge tone="success">{`Moyenne: ${policy.passingGrade}`}</Badge>
          ) : null}
        </div>
        <code className="block break-all rounded bg-slate-50 px-2 py-1 font-mono text-sm text-slate-700">
          {toShownFormula(policy.formula)}
        </code>
        <div className="flex flex-wrap gap-1.5" aria-label="Catégories">
          {policy.categories.map((category) => (
            <Badge key={category.id ?? category.slug} tone="neutral">{`${category.name} (${category.slug})`}</Badge>
          ))}
        </div>
        <div className="flex flex-wrap gap-1.5" aria-label="Niveaux">
          {policy.levels.length === 0 ? (
            <Badge tone="warning">Aucun niveau assigne</Badge>
          ) : (
            policy.levels.map((level) => (
              <Badge key={level} tone="info">
                {context.levelLabels[level] ?? level}
              </Badge>
            ))
          )}
        </div>
      </div>
      <div className="flex shrink-0 gap-1">
        <Button variant="ghost" size="icon" aria-label={`Modifier ${policy.name}`} onClick={onEdit}>
          <Pencil aria-hidden />
        </Button>
        <Button variant="ghost" size="icon" aria-label={`Supprimer ${policy.name}`} onClick={onDelete}>
          <Trash2 aria-hidden className="text-red-600" />
        </Button>
      </div>
    </li>
  );
}
