import { useState, type ReactNode } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { CalendarPlus, ListRestart, Save, Trash2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { isQueuedOffline } from '@/core/query-cache';
import { isPedagogyManager } from '@/core/roles';
import { useSession } from '@/core/session';
import {
  ACADEMIC_PERIODS_KEY,
  academicPeriodsKey,
  getAcademicPeriods,
  saveAcademicPeriods,
  type AcademicPeriodsAnswer,
} from '@/services/school-calendar.service';
import { errorText } from './errors';
import {
  SCHEDULE_REFUSED,
  newPeriodRow,
  periodBlockingSchedule,
  periodsBody,
  proposeLabel,
  removeLabel,
  removeRefusal,
  rowsFromPeriods,
  scheduleRefusalDetail,
  yearRuleNotice,
  type PeriodRow,
} from './period-rules';
import type { SettingsTabProps } from './settings-tabs';

const SUBTITLE =
  'Trimestres ou semestres. Une évaluation est toujours rattachée à une période : sans découpage, les enseignants ne peuvent rien noter.';
const READ_ONLY_NOTICE = 'Vous consultez le découpage. Sa modification est réservée à la direction et au censeur.';

/** "Périodes": how the selected academic year is cut into periods. */
export default function PeriodsTab({ schoolId, year }: SettingsTabProps) {
  const fallbackLabel = year ? `${year.startYear}-${year.endYear}` : '';
  if (!schoolId || !year?.id) {
    return (
      <PeriodsCard yearLabel={fallbackLabel}>
        <Alert tone="info">Sélectionnez un établissement et une année pour définir le découpage.</Alert>
      </PeriodsCard>
    );
  }
  // Another school or year starts from its own saved periods.
  return <PeriodsEditor key={`${schoolId}\n${year.id}`} schoolId={schoolId} yearId={year.id} fallbackLabel={fallbackLabel} />;
}

export { PeriodsTab };

function PeriodsCard({ yearLabel, children }: { yearLabel: string; children: ReactNode }) {
  return (
    <Card>
      <CardHeader title={`Périodes de l'année ${yearLabel}`} description={SUBTITLE} />
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}

function PeriodsEditor({ schoolId, yearId, fallbackLabel }: { schoolId: string; yearId: string; fallbackLabel: string }) {
  const queryClient = useQueryClient();
  const canEdit = isPedagogyManager(useSession().user?.roles);
  const query = useQuery({
    queryKey: academicPeriodsKey(schoolId, yearId),
    queryFn: () => getAcademicPeriods(schoolId, yearId),
    // Edits start from the service's current periods, not from a copy kept across a reload.
    refetchOnMount: 'always',
  });

  // The working list is copied once, from the read made on opening (or the cached copy when
  // that read fails); later reads leave edits alone, except the first one after a save.
  const [rows, setRows] = useState<PeriodRow[] | null>(null);
  const [recopyAfter, setRecopyAfter] = useState<number | null>(null);
  const data = query.data;
  if (data && rows === null && (query.isFetchedAfterMount || query.isError)) {
    setRows(rowsFromPeriods(data.items));
  } else if (data && recopyAfter !== null && query.dataUpdatedAt >= recopyAfter && !query.isFetching) {
    setRecopyAfter(null);
    setRows(rowsFromPeriods(data.items));
  }

  const save = useMutation({
    mutationFn: (list: PeriodRow[]) => saveAcademicPeriods(schoolId, periodsBody(yearId, list)),
    onSuccess: (result) => {
      // Queued offline, the API client has already said so; the working list stays as sent.
      if (isQueuedOffline(result)) return;
      toast.success('Découpage enregistré');
      setRecopyAfter(Date.now());
      void queryClient.invalidateQueries({ queryKey: ACADEMIC_PERIODS_KEY });
    },
    // The working list is kept for correction.
    onError: (error) => toast.error('Découpage refusé', { description: errorText(error) }),
  });

  const yearLabel = data?.year.label || fallbackLabel;
  if (!data) {
    return (
      <PeriodsCard yearLabel={yearLabel}>
        {query.isError ? (
          <Alert tone="danger">{`Impossible de charger les périodes : ${errorText(query.error)}`}</Alert>
        ) : (
          <PeriodsSkeleton />
        )}
      </PeriodsCard>
    );
  }
  if (rows === null) {
    return (
      <PeriodsCard yearLabel={yearLabel}>
        <PeriodsSkeleton />
      </PeriodsCard>
    );
  }

  const change = (key: string, fields: Partial<PeriodRow>) =>
    setRows(rows.map((row) => (row.key === key ? { ...row, ...fields } : row)));

  const propose = (type: string) => {
    const blocking = periodBlockingSchedule(data.items);
    if (blocking) {
      toast.error(SCHEDULE_REFUSED, { description: scheduleRefusalDetail(blocking) });
      return;
    }
    setRows(rowsFromPeriods(data.defaultSchedules[type] ?? []));
  };

  return (
    <PeriodsCard yearLabel={yearLabel}>
      <Alert tone="info">{yearRuleNotice(data.year)}</Alert>
      {canEdit ? null : <Alert tone="warning">{READ_ONLY_NOTICE}</Alert>}
      {rows.length === 0 ? (
        <p className="rounded-md border border-dashed border-slate-300 px-4 py-6 text-center text-sm text-slate-500">
          Aucune période définie pour cette année.
        </p>
      ) : (
        <ul className="flex flex-col gap-3" aria-label="Périodes">
          {rows.map((row, index) => (
            <PeriodLine
              key={row.key}
              row={row}
              index={index}
              answer={data}
              disabled={!canEdit}
              onChange={(fields) => change(row.key, fields)}
              onRemove={() => setRows(rows.filter((other) => other.key !== row.key))}
            />
          ))}
        </ul>
      )}
      {canEdit ? (
        <div className="flex flex-col gap-3 border-t border-slate-200 pt-4 lg:flex-row lg:items-center lg:justify-between">
          <div className="flex flex-wrap gap-2">
            <Button variant="secondary" onClick={() => setRows([...rows, newPeriodRow(rows, data.year.startDate)])}>
              <CalendarPlus aria-hidden />
              Ajouter une période
            </Button>
            {Object.entries(data.types).map(([type, label]) => (
              <Button key={type} variant="secondary" onClick={() => propose(type)}>
                <ListRestart aria-hidden />
                {proposeLabel(label)}
              </Button>
            ))}
          </div>
          <Button onClick={() => save.mutate(rows)} loading={save.isPending} loadingText="Enregistrement…">
            <Save aria-hidden />
            Enregistrer
          </Button>
        </div>
      ) : null}
    </PeriodsCard>
  );
}

function PeriodLine({
  row,
  index,
  answer,
  disabled,
  onChange,
  onRemove,
}: {
  row: PeriodRow;
  index: number;
  answer: AcademicPeriodsAnswer;
  disabled: boolean;
  onChange: (fields: Partial<PeriodRow>) => void;
  onRemove: () => void;
}) {
  const { year, types } = answer;
  const refusal = removeRefusal(row);
  const typeOptions = Object.entries(types).map(([value, label]) => ({ value, label }));
  if (row.type && !types[row.type]) typeOptions.push({ value: row.type, label: row.type });
  return (
    <li className="grid grid-cols-1 gap-3 rounded-md border border-slate-200 p-3 sm:grid-cols-2 lg:grid-cols-[2fr_1.3fr_1fr_1fr_auto] lg:items-end">
      <FormField label="Nom">
        <Input
          value={row.name}
          placeholder="Trimestre 1"
          disabled={disabled}
          onChange={(event) => onChange({ name: event.target.value })}
        />
      </FormField>
      <FormField label="Type">
        <Select value={row.type} onValueChange={(type) => onChange({ type })} options={typeOptions} disabled={disabled} />
      </FormField>
      <FormField label="Début">
        <Input
          type="date"
          value={row.startDate}
          min={year.startDate}
          max={year.endDate}
          disabled={disabled}
          onChange={(event) => onChange({ startDate: event.target.value })}
        />
      </FormField>
      <FormField label="Fin">
        <Input
          type="date"
          value={row.endDate}
          min={row.startDate || year.startDate}
          max={year.endDate}
          disabled={disabled}
          onChange={(event) => onChange({ endDate: event.target.value })}
        />
      </FormField>
      {disabled ? null : (
        // A disabled button receives no pointer events: the wrapper carries the tooltip.
        <span title={refusal} className="justify-self-end">
          <Button
            variant="ghost"
            size="icon"
            className="text-red-600 hover:bg-red-50"
            aria-label={removeLabel(row, index)}
            title={refusal}
            disabled={!!refusal}
            onClick={onRemove}
          >
            <Trash2 />
          </Button>
        </span>
      )}
    </li>
  );
}

function PeriodsSkeleton() {
  return (
    <div className="flex flex-col gap-3" aria-busy="true">
      <Skeleton className="h-12 w-full" />
      <Skeleton className="h-16 w-full" />
      <Skeleton className="h-16 w-full" />
      <Skeleton className="h-16 w-full" />
    </div>
  );
}
