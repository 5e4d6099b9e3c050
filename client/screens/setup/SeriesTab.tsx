import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { CheckCheck, Save } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { Checkbox } from '@/components/Checkbox';
import { Skeleton } from '@/components/Skeleton';
import { isQueuedOffline } from '@/core/query-cache';
import { classroomConfigKey } from '@/services/classrooms.service';
import {
  SCHOOL_SERIES_STALE_TIME,
  getSchoolSeries,
  saveSchoolSeries,
  schoolSeriesKey,
  type SchoolSeries,
  type SchoolSeriesAnswer,
} from '@/services/school-calendar.service';
import { errorText } from './errors';
import {
  allTicked,
  initialSelection,
  levelBadges,
  selectionSummary,
  seriesBody,
  seriesByCategory,
  toggleSeries,
} from './series-rules';
import type { SettingsTabProps } from './settings-tabs';

const TITLE = 'Séries / Filières proposées';
const SUBTITLE =
  "Cochez celles que votre établissement utilise. Elles seront les seules proposées lors de la création d'une classe qui en demande une.";
const NOTICE =
  'Tout cocher revient à suivre le catalogue Norvane : les nouvelles filières ajoutées par la suite vous seront automatiquement proposées. Une filière déjà portée par une classe ne peut pas être décochée.';

/** "Séries / Filières": which series of the catalogue the school offers. */
export default function SeriesTab({ schoolId }: SettingsTabProps) {
  return (
    <Card>
      <CardHeader title={TITLE} description={SUBTITLE} />
      <CardContent>{schoolId ? <SeriesEditor key={schoolId} schoolId={schoolId} /> : null}</CardContent>
    </Card>
  );
}

export { SeriesTab };

function SeriesEditor({ schoolId }: { schoolId: string }) {
  const queryClient = useQueryClient();
  const query = useQuery({
    queryKey: schoolSeriesKey(schoolId),
    queryFn: () => getSchoolSeries(schoolId),
    staleTime: SCHOOL_SERIES_STALE_TIME,
  });
  // The selection is set once, from the first answer.
  const [selection, setSelection] = useState<string[] | null>(null);
  if (selection === null && query.data) setSelection(initialSelection(query.data));

  const save = useMutation({
    mutationFn: (codes: string[]) => saveSchoolSeries(schoolId, codes),
    onSuccess: (result) => {
      // Queued offline, the API client has already said so.
      if (isQueuedOffline(result)) return;
      toast.success('Séries / filières enregistrées');
      void queryClient.invalidateQueries({ queryKey: schoolSeriesKey(schoolId) });
      void queryClient.invalidateQueries({ queryKey: classroomConfigKey(schoolId) });
    },
    onError: (error) => {
      toast.error(errorText(error));
      const saved = queryClient.getQueryData<SchoolSeriesAnswer>(schoolSeriesKey(schoolId));
      if (saved) setSelection(initialSelection(saved));
    },
  });

  if (!query.data || selection === null) {
    return query.isError ? (
      <Alert tone="danger">{errorText(query.error)}</Alert>
    ) : (
      <div className="flex flex-col gap-3" aria-busy="true">
        <Skeleton className="h-14 w-full" />
        <Skeleton className="h-24 w-full" />
        <Skeleton className="h-24 w-full" />
      </div>
    );
  }

  const { items, levelLabels } = query.data;
  const everything = allTicked(selection, items);

  const toggle = (series: SchoolSeries, ticked: boolean) => {
    const result = toggleSeries(selection, series, ticked);
    if (result.refusal !== undefined) toast.error(result.refusal);
    else setSelection(result.selection);
  };

  const submit = () => {
    const body = seriesBody(selection, items);
    if (body.refusal !== undefined) toast.error(body.refusal);
    else save.mutate(body.codes);
  };

  return (
    <div className="flex flex-col gap-5">
      <Alert tone="info">{NOTICE}</Alert>
      {seriesByCategory(items).map((group) => (
        <section key={group.label} aria-label={group.label} className="flex flex-col gap-2">
          <h3 className="text-sm font-semibold tracking-wide text-slate-500 uppercase">{group.label}</h3>
          <ul className="grid grid-cols-1 gap-2 lg:grid-cols-2">
            {group.series.map((series) => (
              <li key={series.code} className="flex flex-wrap items-center gap-2 rounded-md border border-slate-200 px-3 py-2">
                <Checkbox
                  id={`series-${series.code}`}
                  checked={selection.includes(series.code)}
                  disabled={save.isPending}
                  onChange={(event) => toggle(series, event.target.checked)}
                  label={
                    <span>
                      <span className="font-semibold text-slate-900">{series.code}</span> {series.label}
                    </span>
                  }
                />
                <span className="ml-auto flex flex-wrap gap-1">
                  {levelBadges(series, levelLabels).map((label) => (
                    <Badge key={label} tone="neutral">
                      {label}
                    </Badge>
                  ))}
                  {series.usageCount > 0 ? <Badge tone="info">{`${series.usageCount} classe(s)`}</Badge> : null}
                </span>
              </li>
            ))}
          </ul>
        </section>
      ))}
      <div className="flex flex-col gap-3 border-t border-slate-200 pt-4 sm:flex-row sm:items-center sm:justify-between">
        <p className="text-sm text-slate-700" role="status">
          {selectionSummary(selection, items)}
        </p>
        <div className="flex flex-wrap gap-2">
          <Button
            variant="secondary"
            disabled={everything || save.isPending}
            onClick={() => setSelection(items.map((series) => series.code))}
          >
            <CheckCheck aria-hidden />
            Tout cocher
          </Button>
          <Button onClick={submit} loading={save.isPending} loadingText="Enregistrement...">
            <Save aria-hidden />
            Enregistrer
          </Button>
        </div>
      </div>
    </div>
  );
}
