import type { ReactNode } from 'react';
import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { Alert } from '@/components/Alert';
import { Card } from '@/components/Card';
import { Select } from '@/components/Select';
import { Skeleton } from '@/components/Skeleton';
import { academicYearLabel, type AcademicYear } from './academic-years';
import { SchoolSelector } from './SchoolSelector';
import type { SelectedSchool } from './useSelectedSchool';

export interface SchoolPageFrameProps {
  /** The screen's caption, over the school name. */
  caption: string;
  /** The screen's `useSelectedSchool()`. */
  context: SelectedSchool;
  /** Academic years; the year selector appears when there are some. */
  years?: readonly AcademicYear[];
  yearId?: string | null;
  onYearChange?: (yearId: string) => void;
  yearPlaceholder?: string;
  /** The screen's own list keys, marked stale when the school changes. */
  invalidateKeys?: readonly QueryKey[];
  /** Screens that write the access texts with their accents. */
  accentedTexts?: boolean;
  /** More controls on the right of the header (a reload button, for example). */
  actions?: ReactNode;
  /** The screen's body, shown only when access is granted. */
  children?: ReactNode;
}

const ACCESS_TEXTS = {
  plain: { title: 'Acces refuse', message: "Vous n'avez pas acces a cette page." },
  accented: { title: 'Accès refusé', message: "Vous n'avez pas accès à cette page." },
} as const;

/**
 * The common top of the management screens that work on one school and one academic year:
 * placeholders while the context loads, the access alert alone when it is refused, otherwise
 * a header card with the caption, the school name and the year and school selectors.
 */
export function SchoolPageFrame({
  caption,
  context,
  years,
  yearId,
  onYearChange,
  yearPlaceholder = 'Année académique',
  invalidateKeys = [],
  accentedTexts = false,
  actions,
  children,
}: SchoolPageFrameProps) {
  const queryClient = useQueryClient();
  const texts = accentedTexts ? ACCESS_TEXTS.accented : ACCESS_TEXTS.plain;
  const { dashboardData, isLoading } = context;

  if (isLoading) {
    return (
      <div className="flex flex-col gap-4 sm:gap-6" aria-busy="true">
        <Skeleton className="h-24 w-full rounded-lg" />
        <Skeleton className="h-72 w-full rounded-lg" />
      </div>
    );
  }

  // A failed re-read (offline, service unreachable) keeps the context already read.
  if (!dashboardData || !dashboardData.hasAccess) {
    const message = dashboardData?.message;
    return (
      <Alert tone="danger" title={texts.title}>
        {typeof message === 'string' && message !== '' ? message : texts.message}
      </Alert>
    );
  }

  const changeSchool = (schoolId: string) => {
    context.handleSchoolChange(schoolId);
    // The context of the new school is read under its own key; older copies only become stale.
    void queryClient.invalidateQueries({ queryKey: ['director-dashboard'], refetchType: 'none' });
    for (const key of invalidateKeys) void queryClient.invalidateQueries({ queryKey: key });
  };

  return (
    <div className="flex flex-col gap-4 sm:gap-6">
      <Card className="flex flex-col gap-4 p-4 sm:flex-row sm:items-center sm:justify-between sm:p-5">
        <div className="min-w-0">
          <p className="text-sm font-medium text-slate-500">{caption}</p>
          <p className="truncate text-lg font-semibold text-slate-900">{dashboardData.school?.name}</p>
        </div>
        <div className="flex flex-col gap-2 sm:flex-row sm:items-center">
          {years && years.length > 0 && onYearChange ? (
            <Select
              value={yearId ?? undefined}
              onValueChange={onYearChange}
              placeholder={yearPlaceholder}
              aria-label="Année académique"
              className="w-full sm:w-52"
              options={years.map((year) => ({ value: year.id, label: academicYearLabel(year) }))}
            />
          ) : null}
          <SchoolSelector schools={dashboardData.availableSchools} selectedId={context.schoolId} onChange={changeSchool} />
          {actions}
        </div>
      </Card>
      {children}
    </div>
  );
}
