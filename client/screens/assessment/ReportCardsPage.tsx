import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert } from '@/components/Alert';
import { Card } from '@/components/Card';
import { FormField } from '@/components/FormField';
import { Select } from '@/components/Select';
import { Tabs } from '@/components/Tabs';
import { localDateISO } from '@/core/dates';
import { isPedagogyManager } from '@/core/roles';
import { useSession } from '@/core/session';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { REPORT_CARDS_KEY } from '@/services/report-cards.service';
import { academicPeriodsKey, getAcademicPeriods } from '@/services/school-calendar.service';
import { SchoolYearPage } from '../SchoolYearPage';
import { ClassSubjectsEditor } from './ClassSubjectsEditor';
import { initialPeriodId } from './report-card-rules';
import { ReportCardsTab } from './ReportCardsTab';

export const NO_PERIOD_ALERT =
  "L'année n'est découpée en aucune période. Définissez les trimestres ou semestres depuis Paramètres → Périodes : sans période, rien ne peut être noté ni mis sur un bulletin.";

/** The report-cards page: the year, class and period pickers over the report cards and the class syllabus. */
export default function ReportCardsPage() {
  return (
    <SchoolYearPage
      title="Bulletins"
      caption="Bulletins"
      accentedTexts
      yearPlaceholder="Choisir une année"
      invalidateKeys={[['classrooms'], REPORT_CARDS_KEY]}
    >
      {({ schoolId, yearId }) => <ReportCardsBody key={schoolId} schoolId={schoolId} yearId={yearId} />}
    </SchoolYearPage>
  );
}

function ReportCardsBody({ schoolId, yearId }: { schoolId: string; yearId: string | null }) {
  const canEdit = isPedagogyManager(useSession().user?.roles ?? []);
  const [tab, setTab] = useState('bulletins');
  const [chosenClass, setChosenClass] = useState<string | null>(null);
  const [chosenPeriod, setChosenPeriod] = useState<string | null>(null);
  const classes = useQuery({
    queryKey: classroomsAllKey(schoolId, yearId),
    queryFn: () => listAllClassrooms(schoolId, yearId),
    enabled: yearId !== null,
  });
  const periods = useQuery({
    queryKey: academicPeriodsKey(schoolId, yearId ?? ''),
    queryFn: () => getAcademicPeriods(schoolId, yearId!),
    enabled: yearId !== null,
  });

  const classItems = yearId ? (classes.data?.items ?? []) : [];
  const classroom = classItems.find((c) => c.id === chosenClass) ?? null;
  const periodItems = yearId ? (periods.data?.items ?? []).filter((p): p is typeof p & { id: string } => !!p.id) : [];
  const periodId =
    chosenPeriod !== null && periodItems.some((p) => p.id === chosenPeriod)
      ? chosenPeriod
      : initialPeriodId(periodItems, periods.data?.currentPeriodId, localDateISO());
  const period = periodItems.find((p) => p.id === periodId) ?? null;
  const noPeriods = yearId !== null && periods.data !== undefined && periodItems.length === 0;

  return (
    <>
      <Card className="grid gap-4 p-4 sm:grid-cols-2 sm:p-5">
        <FormField label="Classe">
          <Select
            value={classroom?.id}
            onValueChange={setChosenClass}
            placeholder="Choisir une classe"
            disabled={classItems.length === 0}
            options={classItems.map((c) => ({ value: c.id, label: c.fullName }))}
          />
        </FormField>
        <FormField label="Période">
          <Select
            value={periodId ?? undefined}
            onValueChange={setChosenPeriod}
            placeholder="Choisir une période"
            disabled={periodItems.length === 0}
            options={periodItems.map((p) => ({ value: p.id, label: p.name }))}
          />
        </FormField>
      </Card>
      {noPeriods ? <Alert tone="warning">{NO_PERIOD_ALERT}</Alert> : null}
      <Tabs
        label="Bulletins"
        value={tab}
        onValueChange={setTab}
        tabs={[
          {
            value: 'bulletins',
            label: 'Bulletins',
            content: (
              <ReportCardsTab
                schoolId={schoolId}
                classroom={classroom ? { id: classroom.id, name: classroom.fullName } : null}
                period={period}
                canEdit={canEdit}
              />
            ),
          },
          {
            value: 'matieres',
            label: 'Matières et coefficients',
            content: (
              <ClassSubjectsEditor schoolId={schoolId} classroomId={classroom?.id ?? null} yearId={yearId} canEdit={canEdit} />
            ),
          },
        ]}
      />
    </>
  );
}
