import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { FileText } from 'lucide-react';
import { Card } from '@/components/Card';
import { EmptyState } from '@/components/EmptyState';
import { FormField } from '@/components/FormField';
import { Select } from '@/components/Select';
import { Tabs } from '@/components/Tabs';
import { SchoolYearPage } from '../SchoolYearPage';
import { isPedagogyManager } from '@/core/roles';
import { useSession } from '@/core/session';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { ClassSubjectsEditor } from './ClassSubjectsEditor';

/** The report-cards page: the class and year pickers over the report cards and the class syllabus. */
export default function ReportCardsPage() {
  return (
    <SchoolYearPage title="Bulletins" caption="Bulletins" accentedTexts invalidateKeys={[['classrooms']]}>
      {({ schoolId, yearId }) => <ReportCardsBody key={schoolId} schoolId={schoolId} yearId={yearId} />}
    </SchoolYearPage>
  );
}

function ReportCardsBody({ schoolId, yearId }: { schoolId: string; yearId: string | null }) {
  const roles = useSession().user?.roles ?? [];
  const [tab, setTab] = useState('bulletins');
  const [chosen, setChosen] = useState<string | null>(null);
  const classes = useQuery({
    queryKey: classroomsAllKey(schoolId, yearId),
    queryFn: () => listAllClassrooms(schoolId, yearId),
    enabled: yearId !== null,
  });
  const items = classes.data?.items ?? [];
  const classroomId = chosen !== null && items.some((c) => c.id === chosen) ? chosen : null;

  return (
    <>
      <Card className="p-4 sm:p-5">
        <FormField label="Classe" className="sm:max-w-sm">
          <Select
            value={classroomId ?? undefined}
            onValueChange={setChosen}
            placeholder="Sélectionner une classe"
            options={items.map((c) => ({ value: c.id, label: c.fullName }))}
          />
        </FormField>
      </Card>
      <Tabs
        label="Bulletins"
        value={tab}
        onValueChange={setTab}
        tabs={[
          {
            value: 'bulletins',
            label: 'Bulletins',
            content: (
              <Card>
                <EmptyState
                  icon={<FileText />}
                  title="Bulletins"
                  description="Les bulletins de notes ne sont pas encore disponibles."
                />
              </Card>
            ),
          },
          {
            value: 'matieres',
            label: 'Matières et coefficients',
            content: (
              <ClassSubjectsEditor
                schoolId={schoolId}
                classroomId={classroomId}
                yearId={yearId}
                canEdit={isPedagogyManager(roles)}
              />
            ),
          },
        ]}
      />
    </>
  );
}
