// The frame of a school screen that shows one academic year: the page titles, the school
// page frame with its year selector, and the screen's body once a school is selected.
import type { ReactNode } from 'react';
import type { QueryKey } from '@tanstack/react-query';
import { Page } from '@/components/Card';
import { SchoolPageFrame } from '@/core/navigation/SchoolPageFrame';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { useAcademicYears } from '@/services/useAcademicYears';

export interface SelectedSchoolYear {
  schoolId: string;
  schoolName: string | null;
  yearId: string | null;
}

export function SchoolYearPage({
  title,
  caption,
  accentedTexts,
  yearPlaceholder,
  invalidateKeys,
  children,
}: {
  title: string;
  caption: string;
  accentedTexts?: boolean;
  yearPlaceholder?: string;
  /** The lists of the school that a change of school marks stale. */
  invalidateKeys: readonly QueryKey[];
  children: (selected: SelectedSchoolYear) => ReactNode;
}) {
  usePageTitle(title);
  useDocumentTitle(title);
  const context = useSelectedSchool();
  const { years, yearId, setYearId } = useAcademicYears();
  const schoolId = context.schoolId;
  return (
    <Page>
      <SchoolPageFrame
        caption={caption}
        context={context}
        accentedTexts={accentedTexts}
        yearPlaceholder={yearPlaceholder}
        years={years}
        yearId={yearId}
        onYearChange={setYearId}
        invalidateKeys={invalidateKeys}
      >
        {schoolId ? children({ schoolId, schoolName: context.dashboardData?.school?.name ?? null, yearId }) : null}
      </SchoolPageFrame>
    </Page>
  );
}
