import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { fetchManagementContext, managementContextKey, schoolToAdopt, type ManagementContext } from './management-context';
import { useSelectedSchoolStore } from './selected-school.store';

export interface SelectedSchool {
  /** The management context for the selected school (undefined while it loads). */
  dashboardData: ManagementContext | undefined;
  /** The school the context is about. */
  schoolId: string | null;
  hasMultipleSchools: boolean;
  /** Stores the school, reloads the context for it and calls the screen's callback. */
  handleSchoolChange: (schoolId: string) => void;
  isLoading: boolean;
  isError: boolean;
  error: unknown;
}

/**
 * The school a management screen works on. Starts from the stored school and follows the
 * service: a first visit, or a school no longer available, falls back to the one it proposes.
 */
export function useSelectedSchool(onChange?: (schoolId: string) => void): SelectedSchool {
  const storedId = useSelectedSchoolStore((state) => state.schoolId);
  const setStoredId = useSelectedSchoolStore((state) => state.setSchoolId);
  const queryClient = useQueryClient();
  // The latest callback, for the stable change handler.
  const onChangeRef = useRef(onChange);
  useLayoutEffect(() => {
    onChangeRef.current = onChange;
  });

  const query = useQuery({
    queryKey: managementContextKey(storedId),
    queryFn: () => fetchManagementContext(storedId),
    staleTime: 0,
  });
  const data = query.data;
  const availableIds = (data?.availableSchools ?? []).map((school) => school.id).join('\n');

  useEffect(() => {
    const adopt = schoolToAdopt(useSelectedSchoolStore.getState().schoolId, data);
    if (adopt) setStoredId(adopt);
    // Only the access flag, the school and the list of schools matter here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data?.hasAccess, data?.school?.id, availableIds, setStoredId]);

  const handleSchoolChange = useCallback(
    (schoolId: string) => {
      setStoredId(schoolId);
      void queryClient.invalidateQueries({ queryKey: managementContextKey(schoolId) });
      onChangeRef.current?.(schoolId);
    },
    [queryClient, setStoredId],
  );

  return {
    dashboardData: data,
    schoolId: data?.school?.id ?? null,
    hasMultipleSchools: (data?.availableSchools?.length ?? 0) > 1,
    handleSchoolChange,
    isLoading: query.isPending,
    isError: query.isError,
    error: query.error,
  };
}
