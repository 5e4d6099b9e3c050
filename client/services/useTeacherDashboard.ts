// The teacher dashboard of the teacher's selected school: the one read the teacher screens
// share with the teacher layout (same key, same fetcher).
import { useQuery } from '@tanstack/react-query';
import { fetchTeacherDashboard } from '@/core/navigation/teacher-context';
import { useTeacherSchoolStore } from '@/core/navigation/teacher-school.store';
import { teacherAreaKeys } from './teacher-area-keys';

export function useTeacherDashboard() {
  const schoolId = useTeacherSchoolStore((state) => state.selectedSchoolId);
  const query = useQuery({
    queryKey: teacherAreaKeys.dashboard(schoolId),
    queryFn: () => fetchTeacherDashboard(schoolId),
    staleTime: 0,
  });
  return { schoolId, query };
}
