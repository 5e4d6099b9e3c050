import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Calculator, ChevronDown, ChevronRight, FileText, Send, Undo2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { Textarea } from '@/components/Input';
import { Skeleton } from '@/components/Skeleton';
import { Table, type TableColumn } from '@/components/Table';
import { isQueuedOffline } from '@/core/query-cache';
import {
  generateReportCards,
  listReportCards,
  openReportCardsPdf,
  publishReportCards,
  REPORT_CARDS_KEY,
  reportCardsKey,
  saveReportCardRemark,
  type ReportCard,
  type ReportCardLine,
} from '@/services/report-cards.service';
import { errorText } from './errors';
import {
  formatAverage,
  formatCoefficient,
  generalAverageText,
  generateToast,
  NONE,
  pdfFileName,
  publishToast,
  rankText,
  summaryText,
  tableScale,
} from './report-card-rules';

export interface ReportCardsTabProps {
  schoolId: string;
  classroom: { id: string; name: string } | null;
  period: { id: string; name: string } | null;
  /** Computing, publishing and the council's remark. */
  canEdit: boolean;
}

export const CHOOSE_FIRST = 'Choisissez une classe et une période pour consulter les bulletins.';
export const NOTHING_COMPUTED =
  "Rien n'est encore calculé. Vérifiez d'abord que la classe a des matières avec coefficients, une politique de notation couvrant son niveau, et des notes saisies sur la période.";
export const PUBLISHED_PLACEHOLDER = 'Bulletin publié : dépubliez pour modifier.';
const REMARK_PLACEHOLDER = 'Ensemble satisfaisant, des efforts à poursuivre…';
const PDF_ERROR = "Impossible d'ouvrir le bulletin.";

const pupilName = (card: Pick<ReportCard, 'lastname' | 'firstname'>) => `${card.lastname} ${card.firstname}`;

/** "Bulletins": the report cards of a class and period, their life cycle and their PDFs. */
export function ReportCardsTab({ schoolId, classroom, period, canEdit }: ReportCardsTabProps) {
  if (!classroom || !period) {
    return (
      <Card>
        <CardContent>
          <p className="py-6 text-center text-sm text-slate-500">{CHOOSE_FIRST}</p>
        </CardContent>
      </Card>
    );
  }
  return (
    <ClassReportCards
      key={`${classroom.id}\n${period.id}`}
      schoolId={schoolId}
      classroom={classroom}
      period={period}
      canEdit={canEdit}
    />
  );
}

function ClassReportCards({
  schoolId,
  classroom,
  period,
  canEdit,
}: {
  schoolId: string;
  classroom: { id: string; name: string };
  period: { id: string; name: string };
  canEdit: boolean;
}) {
  const queryClient = useQueryClient();
  const [openId, setOpenId] = useState<string | null>(null);
  const target = { classroomId: classroom.id, periodId: period.id };
  const query = useQuery({
    queryKey: reportCardsKey(schoolId, classroom.id, period.id),
    queryFn: () => listReportCards(schoolId, target),
  });
  const refresh = () => queryClient.invalidateQueries({ queryKey: REPORT_CARDS_KEY });

  const generate = useMutation({
    mutationFn: () => generateReportCards(schoolId, target),
    onSuccess: (answer) => {
      const { text, description } = generateToast(answer);
      toast.success(text, description ? { description } : undefined);
      void refresh();
    },
    onError: (error) => toast.error('Calcul impossible', { description: errorText(error) }),
  });
  const publish = useMutation({
    mutationFn: (publishing: boolean) => publishReportCards(schoolId, { ...target, publish: publishing }),
    onSuccess: (answer, publishing) => {
      const { text, description } = publishToast(answer, publishing);
      toast.success(text, description ? { description } : undefined);
      void refresh();
    },
    onError: (error) => toast.error('Publication impossible', { description: errorText(error) }),
  });

  const data = query.data;
  if (!data) {
    return (
      <Card>
        <CardContent>
          {query.isError ? (
            <Alert tone="danger">{errorText(query.error, 'Impossible de charger les bulletins.')}</Alert>
          ) : (
            <div className="flex flex-col gap-3" aria-busy="true">
              <Skeleton className="h-8 w-1/3" />
              <Skeleton className="h-48 w-full rounded-lg" />
            </div>
          )}
        </CardContent>
      </Card>
    );
  }

  const cards = data.items;
  const scale = tableScale(cards);
  const periodName = data.period?.name || period.name;
  // Opened straight from the click: the window is asked for before the file is fetched.
  const openPdf = (card?: ReportCard) => {
    const scope = card?.studentId ? { ...target, studentId: card.studentId } : target;
    const name = pdfFileName(classroom.name, periodName, card ? pupilName(card) : undefined);
    openReportCardsPdf(schoolId, scope, name).catch((error: unknown) => toast.error(errorText(error, PDF_ERROR)));
  };
  const busy = generate.isPending || publish.isPending;

  const columns: TableColumn<ReportCard>[] = [
    {
      id: 'pupil',
      header: 'Élève',
      cell: (card) => (
        <button
          type="button"
          className="inline-flex items-center gap-1 text-left font-medium text-slate-900 hover:underline"
          aria-expanded={openId === card.id}
          onClick={(event) => {
            event.stopPropagation();
            setOpenId(openId === card.id ? null : card.id);
          }}
        >
          {openId === card.id ? <ChevronDown aria-hidden className="size-4" /> : <ChevronRight aria-hidden className="size-4" />}
          {pupilName(card)}
        </button>
      ),
    },
    { id: 'average', header: 'Moy. générale', numeric: true, cell: (card) => generalAverageText(card.generalAverage, scale) },
    { id: 'rank', header: 'Rang', numeric: true, cell: (card) => rankText(card.rank, card.rankedCount) },
    { id: 'mention', header: 'Mention', cell: (card) => card.mentionLabel || NONE },
    { id: 'absences', header: 'Abs.', numeric: true, cell: (card) => card.absencesCount ?? 0 },
    {
      id: 'status',
      header: 'Statut',
      cell: (card) => <Badge tone={card.status === 'published' ? 'success' : 'warning'}>{card.statusLabel}</Badge>,
    },
    {
      id: 'pdf',
      header: <span className="sr-only">PDF</span>,
      align: 'right',
      cell: (card) =>
        card.studentId ? (
          <Button
            variant="ghost"
            size="icon"
            aria-label={`PDF de ${pupilName(card)}`}
            onClick={(event) => {
              event.stopPropagation();
              openPdf(card);
            }}
          >
            <FileText aria-hidden />
          </Button>
        ) : null,
    },
  ];

  return (
    <Card>
      <CardHeader
        title={`Bulletins — ${periodName}`}
        description={summaryText(data.summary)}
        actions={
          <div className="flex flex-wrap gap-2">
            {canEdit ? (
              <Button onClick={() => generate.mutate()} disabled={busy} loading={generate.isPending} loadingText="Calcul...">
                <Calculator aria-hidden />
                {cards.length === 0 ? 'Calculer les bulletins' : 'Recalculer'}
              </Button>
            ) : null}
            {cards.length > 0 ? (
              <Button variant="secondary" onClick={() => openPdf()}>
                <FileText aria-hidden />
                PDF de la classe
              </Button>
            ) : null}
            {canEdit && cards.length > 0 ? (
              data.summary.drafts > 0 ? (
                <Button variant="secondary" onClick={() => publish.mutate(true)} disabled={busy} loading={publish.isPending}>
                  <Send aria-hidden />
                  Publier
                </Button>
              ) : (
                <Button variant="secondary" onClick={() => publish.mutate(false)} disabled={busy} loading={publish.isPending}>
                  <Undo2 aria-hidden />
                  Dépublier
                </Button>
              )
            ) : null}
          </div>
        }
      />
      <CardContent>
        {cards.length === 0 ? (
          <Alert tone="info">{NOTHING_COMPUTED}</Alert>
        ) : (
          <Table
            label={`Bulletins — ${periodName}`}
            columns={columns}
            rows={cards}
            rowKey={(card) => card.id}
            busy={query.isFetching}
            onRowClick={(card) => setOpenId(openId === card.id ? null : card.id)}
            detail={(card) =>
              openId === card.id ? <ReportCardDetail key={`${card.id}\n${card.status}`} card={card} canEdit={canEdit} /> : null
            }
          />
        )}
      </CardContent>
    </Card>
  );
}

function ReportCardDetail({ card, canEdit }: { card: ReportCard; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const published = card.status === 'published';
  const [remark, setRemark] = useState(card.generalAppreciation ?? '');
  const save = useMutation({
    mutationFn: () => saveReportCardRemark(card.id, remark, pupilName(card)),
    onSuccess: (result) => {
      if (isQueuedOffline(result)) return;
      toast.success('Appréciation enregistrée');
      void queryClient.invalidateQueries({ queryKey: REPORT_CARDS_KEY });
    },
    onError: (error) => toast.error('Enregistrement impossible', { description: errorText(error) }),
  });

  const columns: TableColumn<ReportCardLine>[] = [
    { id: 'course', header: 'Matière', cell: (line) => (line.optional ? `${line.courseName} (opt.)` : line.courseName) },
    { id: 'coefficient', header: 'Coef.', numeric: true, cell: (line) => formatCoefficient(line.coefficient) },
    {
      id: 'average',
      header: 'Moyenne',
      numeric: true,
      cell: (line) =>
        line.average === null || line.average === undefined ? (
          <span className="italic text-slate-500" title="Aucune note sur la période : le coefficient est retiré du calcul">
            non noté
          </span>
        ) : (
          formatAverage(line.average)
        ),
    },
    {
      id: 'rank',
      header: 'Rang',
      numeric: true,
      cell: (line) => (line.rank === null || line.rank === undefined ? NONE : String(line.rank)),
    },
    { id: 'class', header: 'Moy. classe', numeric: true, cell: (line) => formatAverage(line.classAverage) },
    {
      id: 'appreciation',
      header: 'Appréciation',
      cell: (line) => `${line.appreciation || NONE}${line.teacherName ? ` — ${line.teacherName}` : ''}`,
    },
  ];
  const editable = canEdit && !published;
  const remarkId = `remark-${card.id}`;

  return (
    <div className="flex flex-col gap-4" onClick={(event) => event.stopPropagation()}>
      <Table
        label={`Matières de ${pupilName(card)}`}
        columns={columns}
        rows={card.lines}
        rowKey={(line) => line.id}
        maxHeight="none"
      />
      <div className="flex flex-col gap-2">
        <label htmlFor={remarkId} className="text-sm font-medium text-slate-700">
          Appréciation du conseil de classe
        </label>
        <Textarea
          id={remarkId}
          rows={2}
          value={remark}
          disabled={!editable}
          placeholder={published ? PUBLISHED_PLACEHOLDER : REMARK_PLACEHOLDER}
          onChange={(event) => setRemark(event.target.value)}
        />
        {editable ? (
          <div>
            <Button size="sm" onClick={() => save.mutate()} loading={save.isPending} loadingText="Enregistrement...">
              Enregistrer l'appréciation
            </Button>
          </div>
        ) : null}
      </div>
    </div>
  );
}
