import { useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Download, Users } from 'lucide-react';
import { Button } from '@/components/Button';
import { Card, CardContent, CardHeader, Page } from '@/components/Card';
import { FormField } from '@/components/FormField';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { TimetableGrid } from '@/components/TimetableGrid';
import { ContextError } from '@/core/navigation/ContextError';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { classroomGroupsKey, listClassroomGroups, type Classroom } from '@/services/classrooms.service';
import {
  classroomTimetablesKey,
  getClassroomTimetable,
  listSchoolClassrooms,
  schoolClassroomsKey,
} from '@/services/timetables.service';
import { GroupManagerDialog } from './GroupManagerDialog';
import { downloadTimetablePdf } from './timetable-pdf';
import { gridTitle, slotsForGroup } from './timetable-rules';

const ALL_GROUPS = '__all__';

/** The week of each class of the school, filtered by group, with its PDF. */
export default function TimetablesPage() {
  usePageTitle('Emplois du temps');
  useDocumentTitle('Emplois du temps');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;

  if (context.isError && !context.dashboardData) return <ContextError accented />;

  return (
    <Page>
      <SchoolPageFrame caption="Emplois du temps" context={context} accentedTexts invalidateKeys={[['school-classrooms']]}>
        {/* A new school starts with no class and no group chosen. */}
        {schoolId ? <SchoolTimetables key={schoolId} schoolId={schoolId} /> : null}
      </SchoolPageFrame>
    </Page>
  );
}

function SchoolTimetables({ schoolId }: { schoolId: string }) {
  const [classroomId, setClassroomId] = useState<string | null>(null);
  const [groupId, setGroupId] = useState<string | null>(null);
  const [managing, setManaging] = useState(false);

  const classrooms = useQuery({ queryKey: schoolClassroomsKey(schoolId), queryFn: () => listSchoolClassrooms(schoolId) });
  const classroom = classrooms.data?.items.find((c) => c.id === classroomId) ?? null;
  const groups = useQuery({
    queryKey: classroomGroupsKey(classroomId ?? ''),
    queryFn: () => listClassroomGroups(classroomId!),
    enabled: !!classroomId,
  });
  const groupList = classroomId ? (groups.data?.items ?? []) : [];

  const chooseClassroom = (id: string) => {
    setClassroomId(id);
    setGroupId(null);
  };

  return (
    <Card>
      <CardHeader title="Emplois du temps" description="Consultez les emplois du temps par classe" />
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-col gap-3 sm:flex-row sm:items-end">
          <FormField label="Sélectionner une classe" className="w-full sm:w-72">
            <Select
              value={classroomId ?? undefined}
              onValueChange={chooseClassroom}
              placeholder="Choisir une classe..."
              options={(classrooms.data?.items ?? []).map((c) => ({ value: c.id, label: c.fullName }))}
            />
          </FormField>
          {groupList.length > 0 ? (
            <FormField label="Groupe" className="w-full sm:w-56">
              <Select
                value={groupId ?? ALL_GROUPS}
                onValueChange={(value) => setGroupId(value === ALL_GROUPS ? null : value)}
                options={[
                  { value: ALL_GROUPS, label: 'Tous les groupes' },
                  ...groupList.map((group) => ({ value: group.id, label: group.name })),
                ]}
              />
            </FormField>
          ) : null}
          {classroom ? (
            <Button variant="secondary" onClick={() => setManaging(true)}>
              <Users aria-hidden />
              Gérer les groupes
            </Button>
          ) : null}
        </div>

        {classroom ? (
          <ClassroomWeek
            classroom={classroom}
            groupId={groupId}
            groupName={groupList.find((group) => group.id === groupId)?.name ?? null}
          />
        ) : (
          <p className="py-8 text-center text-sm text-slate-500">Sélectionnez une classe pour voir son emploi du temps.</p>
        )}
      </CardContent>
      {managing && classroom ? <GroupManagerDialog classroom={classroom} onClose={() => setManaging(false)} /> : null}
    </Card>
  );
}

function ClassroomWeek({ classroom, groupId, groupName }: { classroom: Classroom; groupId: string | null; groupName: string | null }) {
  const gridRef = useRef<HTMLDivElement>(null);
  const [downloading, setDownloading] = useState(false);
  const timetable = useQuery({
    queryKey: classroomTimetablesKey(classroom.id),
    queryFn: () => getClassroomTimetable(classroom.id),
  });

  if (timetable.isPending) return <Skeleton className="h-[600px] w-full" />;

  const fullName = timetable.data?.classroom?.fullName || classroom.fullName;
  // A failed read shows the empty text, like a class with no slot.
  const slots = slotsForGroup(timetable.data?.items ?? [], groupId);

  const download = async () => {
    if (!gridRef.current) return;
    setDownloading(true);
    try {
      await downloadTimetablePdf(gridRef.current, fullName);
    } catch (error) {
      console.error('Error generating PDF:', error);
    } finally {
      setDownloading(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-semibold text-slate-900">Emploi du temps de la classe {fullName}</h3>
        {slots.length > 0 ? (
          <Button variant="secondary" onClick={() => void download()} loading={downloading} loadingText="Téléchargement...">
            <Download aria-hidden />
            Télécharger PDF
          </Button>
        ) : null}
      </div>
      {slots.length > 0 ? (
        <TimetableGrid ref={gridRef} slots={slots} title={gridTitle(fullName, groupName)} />
      ) : (
        <p className="py-8 text-center text-sm text-slate-500">Aucun cours programmé pour cette classe.</p>
      )}
    </div>
  );
}
