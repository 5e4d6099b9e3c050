import { Suspense } from 'react';
import { useSearchParams } from 'react-router';
import { Page } from '@/components/Card';
import { Skeleton } from '@/components/Skeleton';
import { Tabs } from '@/components/Tabs';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { useAcademicYears } from '@/services/useAcademicYears';
import { SETTINGS_TABS, settingsTabOf } from './settings-tabs';

/** The lists of a school that the settings tabs read; a change of school marks them stale. */
const SCHOOL_KEYS = [
  ['registration-settings'],
  ['classroom-fees'],
  ['required-documents'],
  ['teacher-recruitment-settings'],
  ['teacher-required-documents'],
  ['payroll-settings'],
  ['school-payment-providers'],
  ['school-series'],
] as const;

/** The direction's settings of a school for an academic year, one tab per subject. */
export default function SettingsPage() {
  usePageTitle('Parametres');
  useDocumentTitle('Parametres');
  const context = useSelectedSchool();
  const schoolId = context.schoolId;
  const { years: yearList, yearId, setYearId, pending: yearsPending } = useAcademicYears();
  const year = yearList?.find((item) => item.id === yearId);

  const [params, setParams] = useSearchParams();
  const tab = settingsTabOf(params.get('tab'));
  const changeTab = (value: string) =>
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        next.set('tab', value);
        return next;
      },
      { replace: true },
    );

  return (
    <Page>
      <SchoolPageFrame
        caption="Parametres"
        context={context}
        years={yearList}
        yearId={yearId}
        onYearChange={setYearId}
        yearPlaceholder="Annee academique"
        invalidateKeys={SCHOOL_KEYS}
      >
        {schoolId && year ? (
          <Tabs
            label="Parametres"
            value={tab}
            onValueChange={changeTab}
            tabs={SETTINGS_TABS.map(({ value, label, Component }) => ({
              value,
              label,
              content: (
                <Suspense fallback={<TabSkeleton />}>
                  {/* A new school or year starts the tab afresh: no form keeps the other's values. */}
                  <Component key={`${schoolId}:${year.id}`} schoolId={schoolId} year={year} />
                </Suspense>
              ),
            }))}
          />
        ) : yearsPending ? (
          <TabSkeleton />
        ) : null}
      </SchoolPageFrame>
    </Page>
  );
}

function TabSkeleton() {
  return (
    <div className="flex flex-col gap-4 sm:gap-6" aria-busy="true">
      <Skeleton className="h-40 w-full rounded-lg" />
      <Skeleton className="h-72 w-full rounded-lg" />
    </div>
  );
}
