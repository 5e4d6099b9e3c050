import { useState } from 'react';
import { Link } from 'react-router';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Building2, Calendar, Check, Clock, GraduationCap, Mail, QrCode, UserPlus, Users, X } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button, buttonVariants } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { CopyLinkButton } from '@/components/CopyLinkButton';
import { CounterCard, CounterGrid } from '@/components/CounterCard';
import { EmptyState } from '@/components/EmptyState';
import { RevealInTurn } from '@/components/RevealInTurn';
import { Skeleton } from '@/components/Skeleton';
import { isApiError } from '@/core/api';
import { timeAgo } from '@/core/dates';
import { SchoolSelector } from '@/core/navigation/SchoolSelector';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { isQueuedOffline } from '@/core/query-cache';
import { isDirector, isSchoolStaff } from '@/core/roles';
import {
  DIRECTOR_DASHBOARD_KEY,
  approveJoinRequest,
  rejectJoinRequest,
  type DirectorDashboard,
  type PendingJoinRequest,
} from '@/services/dashboard.service';
import { publicLinks } from '@/services/public-links';

const errorText = (error: unknown, fallback: string) => (isApiError(error) && error.message ? error.message : fallback);

const fullName = (person: { firstname?: string | null; lastname?: string | null } | null | undefined) =>
  [person?.firstname, person?.lastname].filter(Boolean).join(' ');

/** The first screen of the management area: greeting, school, counters, join requests, public links. */
export default function DashboardPage() {
  usePageTitle('Tableau de bord');
  useDocumentTitle('Tableau de bord');
  const queryClient = useQueryClient();
  const refresh = () => queryClient.invalidateQueries({ queryKey: DIRECTOR_DASHBOARD_KEY });
  const context = useSelectedSchool(() => void refresh());
  const data = context.dashboardData as DirectorDashboard | undefined;

  if (!data) {
    if (context.isError) {
      return (
        <Page>
          <Alert tone="danger" title="Erreur">
            Impossible de charger le tableau de bord. Veuillez réessayer.
          </Alert>
        </Page>
      );
    }
    return <DashboardSkeleton />;
  }

  if (!data.hasAccess) {
    return (
      <Page>
        <Alert tone="danger" title="Accès refusé">
          {data.message || "Vous n'avez pas accès à ce tableau de bord."}
        </Alert>
      </Page>
    );
  }

  const schools = data.availableSchools ?? [];
  const school = data.school;
  const stats = data.statistics;
  const pendingCount = stats?.pendingRequestsCount ?? 0;
  const membershipRoles = data.membership?.roles ?? [];
  const showQr = !!school?.id && !!data.sessionControl?.qrEnabled && isSchoolStaff(membershipRoles);

  return (
    <Page>
      <RevealInTurn>
        <div className="flex flex-col gap-4 sm:gap-6">
          {context.hasMultipleSchools ? (
            <div className="flex flex-wrap items-center justify-between gap-3">
              <p className="text-sm text-slate-600">Vous avez accès à {schools.length} écoles</p>
              <SchoolSelector schools={schools} selectedId={context.schoolId} onChange={context.handleSchoolChange} />
            </div>
          ) : null}

          <Card>
            <CardContent className="flex flex-col gap-3">
              <h2 className="text-xl font-semibold text-slate-900 sm:text-2xl">Bienvenue, {fullName(data.user)}</h2>
              {data.membership?.roleLabels?.length ? (
                <div className="flex flex-wrap gap-1.5">
                  {data.membership.roleLabels.map((label) => (
                    <Badge key={label} tone="brand">
                      {label}
                    </Badge>
                  ))}
                </div>
              ) : null}
              <div className="flex flex-wrap gap-x-6 gap-y-1 text-sm text-slate-600">
                {school ? (
                  <span className="inline-flex items-center gap-1.5">
                    <Building2 className="size-4 text-slate-400" aria-hidden />
                    {school.name}
                  </span>
                ) : null}
                {data.academicYear ? (
                  <span className="inline-flex items-center gap-1.5">
                    <Calendar className="size-4 text-slate-400" aria-hidden />
                    Année {data.academicYear.label}
                  </span>
                ) : null}
              </div>
            </CardContent>
          </Card>

          <CounterGrid className="xl:grid-cols-3">
            <CounterCard label="Personnel total" value={stats?.totalStaff ?? 0} icon={<Users />} tone="brand" />
            <CounterCard label="Enseignants" value={stats?.teacherCount ?? 0} icon={<GraduationCap />} tone="success" />
            <CounterCard
              label="Demandes en attente"
              value={pendingCount}
              icon={<Clock />}
              tone="warning"
              hint={pendingCount > 0 ? 'Actions requises' : undefined}
              hintTone="warning"
            />
          </CounterGrid>
        </div>

        {school?.id ? <JoinRequestsCard schoolId={school.id} requests={data.pendingRequests ?? []} onChanged={refresh} /> : null}

        {school?.id ? (
          <div className={showQr ? 'grid gap-4 sm:gap-6 lg:grid-cols-2' : undefined}>
            <PublicLinksCard schoolId={school.id} online={data.onlineServices} />
            {showQr ? (
              <QrCard requiredAtClose={!!data.sessionControl?.qrRequiredAtClose} showScreenLink={isDirector(membershipRoles)} />
            ) : null}
          </div>
        ) : null}

        {school ? (
          <Card>
            <CardHeader title="Informations de l'école" icon={<Building2 />} />
            <CardContent>
              <dl className="grid gap-4 text-sm sm:grid-cols-2">
                <SchoolField label="Nom" value={school.name} />
                <SchoolField label="Email" value={school.email} />
                <SchoolField label="Téléphone" value={school.phone1} />
                <SchoolField label="Adresse" value={school.address} />
              </dl>
            </CardContent>
          </Card>
        ) : null}
      </RevealInTurn>
    </Page>
  );
}

function SchoolField({ label, value }: { label: string; value: string | null | undefined }) {
  return (
    <div>
      <dt className="font-medium text-slate-500">{label}</dt>
      <dd className="mt-0.5 text-slate-900">{value || '—'}</dd>
    </div>
  );
}

function JoinRequestsCard({
  schoolId,
  requests,
  onChanged,
}: {
  schoolId: string;
  requests: PendingJoinRequest[];
  onChanged: () => Promise<unknown>;
}) {
  const [rejecting, setRejecting] = useState<PendingJoinRequest | null>(null);
  const report = (result: { message?: string } | unknown, fallback: string) => {
    void onChanged();
    // Queued offline, the API client has already said so.
    if (isQueuedOffline(result)) return;
    const message = (result as { message?: string } | undefined)?.message;
    toast.success(message || fallback);
  };

  const approve = useMutation({
    mutationFn: (id: string) => approveJoinRequest(schoolId, id),
    onSuccess: (result) => report(result, 'Demande approuvée'),
    onError: (error) => {
      void onChanged();
      toast.error(errorText(error, "Impossible d'approuver la demande"));
    },
  });
  const reject = useMutation({
    mutationFn: (id: string) => rejectJoinRequest(schoolId, id),
    onSuccess: (result) => report(result, 'Demande refusée'),
    onError: (error) => {
      void onChanged();
      toast.error(errorText(error, 'Impossible de refuser la demande'));
    },
  });
  const busy = approve.isPending || reject.isPending;

  return (
    <Card>
      <CardHeader
        title={
          <span className="inline-flex items-center gap-2">
            Demandes d'adhésion en attente
            {requests.length > 0 ? <Badge tone="warning">{requests.length}</Badge> : null}
          </span>
        }
        icon={<UserPlus />}
      />
      <CardContent>
        {requests.length === 0 ? (
          <EmptyState icon={<Users />} title="Aucune demande en attente" className="py-6" />
        ) : (
          <ul className="divide-y divide-slate-100">
            {requests.map((request) => {
              const name = fullName(request.user) || request.user.email || '';
              return (
                <li key={request.id} className="flex flex-wrap items-start justify-between gap-3 py-3 first:pt-0 last:pb-0">
                  <div className="min-w-0 flex-1">
                    <p className="font-medium text-slate-900">{name}</p>
                    {request.user.email ? (
                      <p className="inline-flex items-center gap-1 text-sm text-slate-500">
                        <Mail className="size-3.5" aria-hidden />
                        {request.user.email}
                      </p>
                    ) : null}
                    {request.roleLabels?.length ? (
                      <div className="mt-1 flex flex-wrap gap-1">
                        {request.roleLabels.map((label) => (
                          <Badge key={label} tone="info">
                            {label}
                          </Badge>
                        ))}
                      </div>
                    ) : null}
                    {request.message ? <p className="mt-1 text-sm italic text-slate-600">"{request.message}"</p> : null}
                    <p className="mt-1 text-xs text-slate-500">{timeAgo(request.createdAt)}</p>
                  </div>
                  <div className="flex gap-2">
                    <Button
                      size="sm"
                      variant="primary"
                      aria-label={`Approuver la demande de ${name}`}
                      title="Approuver"
                      loading={approve.isPending && approve.variables === request.id}
                      disabled={busy}
                      onClick={() => approve.mutate(request.id)}
                    >
                      <Check aria-hidden />
                      Approuver
                    </Button>
                    <Button
                      size="sm"
                      variant="secondary"
                      aria-label={`Refuser la demande de ${name}`}
                      title="Refuser"
                      disabled={busy}
                      onClick={() => setRejecting(request)}
                      className="text-red-700"
                    >
                      <X aria-hidden />
                      Refuser
                    </Button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </CardContent>
      <ConfirmDialog
        open={rejecting !== null}
        onOpenChange={(open) => {
          if (!open) setRejecting(null);
        }}
        title="Refuser la demande ?"
        description={
          rejecting
            ? `La demande d'adhésion de ${fullName(rejecting.user) || rejecting.user.email || ''} sera refusée.`
            : undefined
        }
        confirmLabel="Refuser"
        busyLabel="Refus..."
        onConfirm={() => (rejecting ? reject.mutateAsync(rejecting.id) : undefined)}
      />
    </Card>
  );
}

const LINK_ROWS = [
  {
    key: 'registration',
    title: 'Inscription en ligne',
    description: "Permet aux parents d'inscrire leurs enfants depuis chez eux.",
  },
  { key: 'payment', title: 'Paiement de la scolarité', description: 'Permet aux parents de régler la scolarité en ligne.' },
  {
    key: 'recruitment',
    title: 'Recrutement des enseignants',
    description: 'Permet aux enseignants de déposer leur candidature.',
  },
] as const;

function PublicLinksCard({ schoolId, online }: { schoolId: string; online: DirectorDashboard['onlineServices'] }) {
  const links = publicLinks(schoolId);
  const shown = LINK_ROWS.filter(
    (row) =>
      row.key === 'payment' ||
      (row.key === 'registration' && !!online?.registrationEnabled) ||
      (row.key === 'recruitment' && !!online?.recruitmentEnabled),
  );
  return (
    <Card>
      <CardHeader
        title="Liens à partager"
        description="Copiez ces adresses pour les diffuser aux parents et aux candidats enseignants."
      />
      <CardContent>
        <ul className="flex flex-col gap-4">
          {shown.map((row) => (
            <li key={row.key} aria-label={row.title} className="flex flex-col gap-1.5">
              <p className="text-sm font-medium text-slate-900">{row.title}</p>
              <p className="text-xs text-slate-500">{row.description}</p>
              <div className="flex flex-wrap items-center gap-2">
                <code className="min-w-0 flex-1 break-all rounded-md bg-slate-50 px-2 py-1.5 text-xs text-slate-700 ring-1 ring-inset ring-slate-200">
                  {links[row.key]}
                </code>
                <CopyLinkButton value={links[row.key]} label="Copier" aria-label={`Copier le lien : ${row.title}`} />
              </div>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}

/** The session check-in requirement. The QR code display itself belongs to the presence control screen. */
function QrCard({ requiredAtClose, showScreenLink }: { requiredAtClose: boolean; showScreenLink: boolean }) {
  return (
    <Card>
      <CardHeader title="Contrôle de présence par QR" icon={<QrCode />} />
      <CardContent className="flex flex-col gap-3 text-sm text-slate-600">
        <p>
          {requiredAtClose
            ? 'Le QR est exigé au démarrage et à la clôture des cours.'
            : 'Le QR est exigé au démarrage des cours.'}
        </p>
        {showScreenLink ? (
          <Link to="/controle-presence?tab=qr" className={buttonVariants({ variant: 'link', className: 'self-start' })}>
            Ouvrir l'écran dédié
          </Link>
        ) : null}
      </CardContent>
    </Card>
  );
}

function DashboardSkeleton() {
  return (
    <Page aria-busy>
      <Skeleton className="h-28 w-full" />
      <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
        <Skeleton className="h-24" />
        <Skeleton className="h-24" />
        <Skeleton className="h-24" />
      </div>
      <Skeleton className="h-48 w-full" />
      <Skeleton className="h-48 w-full" />
    </Page>
  );
}
