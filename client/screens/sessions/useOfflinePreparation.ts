import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { isOffline } from '@/core/connectivity';
import type { TeacherDashboardContext } from '@/core/navigation/teacher-context';
import { prepareOffline, whenBrowserIdle, type PreparationState } from './offline-preparation';

/** Starts the offline preparation for the dashboard's (school, membership) pair; answers its state. */
export function useOfflinePreparation(schoolId: string | null, dashboard: TeacherDashboardContext | undefined): PreparationState {
  const client = useQueryClient();
  const [state, setState] = useState<PreparationState>('idle');
  const membershipId = dashboard?.hasAccess === false ? undefined : dashboard?.membership?.id;
  // The latest timetable, read when the preparation starts.
  const timetable = useRef(dashboard?.timetable);
  useLayoutEffect(() => {
    timetable.current = dashboard?.timetable;
  });

  useEffect(() => {
    if (!membershipId) return;
    let live = true;
    const cancel = whenBrowserIdle(() => {
      void prepareOffline({ schoolId, membershipId, timetable: timetable.current ?? [] }, { client, isOffline }, (next) => {
        if (live) setState(next);
      });
    });
    return () => {
      live = false;
      cancel();
    };
  }, [client, schoolId, membershipId]);

  return state;
}
