// The teacher pages' choice of one of the teacher's classes, then one of its courses.
// The caller holds the chosen ids; the classes come from the teacher dashboard's week.
import { FormField } from './FormField';
import { Select } from './Select';
import { Skeleton } from './Skeleton';
import type { TeacherClassOption } from './class-course-options';

export { teacherClassOptions, type TeacherClassOption, type TeacherCourseOption } from './class-course-options';

export const CLASS_PLACEHOLDER = 'Sélectionner une classe';
export const COURSE_PLACEHOLDER = 'Sélectionner un cours';

export interface ClassCourseSelectorProps {
  /** The teacher's classes; undefined while the dashboard loads. */
  classes: readonly TeacherClassOption[] | undefined;
  classroomId: string | null;
  courseId: string | null;
  onClassroomChange: (classroomId: string) => void;
  onCourseChange: (courseId: string) => void;
}

export function ClassCourseSelector({
  classes,
  classroomId,
  courseId,
  onClassroomChange,
  onCourseChange,
}: ClassCourseSelectorProps) {
  if (!classes) return <Skeleton className="h-16 w-full" data-testid="class-course-placeholder" />;
  const chosen = classes.find((entry) => entry.id === classroomId);
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <FormField label="Classe">
        <Select
          value={chosen ? chosen.id : ''}
          onValueChange={onClassroomChange}
          placeholder={CLASS_PLACEHOLDER}
          options={classes.map((entry) => ({ value: entry.id, label: entry.fullName }))}
        />
      </FormField>
      {chosen && chosen.courses.length > 0 ? (
        <FormField label="Cours">
          <Select
            value={courseId && chosen.courses.some((course) => course.id === courseId) ? courseId : ''}
            onValueChange={onCourseChange}
            placeholder={COURSE_PLACEHOLDER}
            options={chosen.courses.map((course) => ({ value: course.id, label: course.name }))}
          />
        </FormField>
      ) : null}
    </div>
  );
}
