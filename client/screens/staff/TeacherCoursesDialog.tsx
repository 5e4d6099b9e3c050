import { useState } from 'react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Checkbox } from '@/components/Checkbox';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { Skeleton } from '@/components/Skeleton';
import { updateOrQueue } from '@/core/query-cache';
import { COURSES_KEY, listCourses } from '@/services/classrooms.service';
import { schoolTeachersKey, setTeacherCourses, type Teacher } from '@/services/teachers.service';
import { errorText } from './errors';
import { coursesChanged } from './teacher-rules';

export interface TeacherCoursesDialogProps {
  schoolId: string;
  teacher: Teacher;
  onClose: () => void;
}

/** "Matières enseignées": every course of the catalogue, ticked for those the teacher teaches. */
export function TeacherCoursesDialog({ schoolId, teacher, onClose }: TeacherCoursesDialogProps) {
  const courses = useQuery({ queryKey: COURSES_KEY, queryFn: () => listCourses() });
  const [ticked, setTicked] = useState<string[]>(() => teacher.courses.map((course) => course.id));

  const toggle = (id: string) =>
    setTicked((current) => (current.includes(id) ? current.filter((other) => other !== id) : [...current, id]));

  const save = useMutation({
    mutationFn: () => {
      // The complete ticked list, in the catalogue's order.
      const all = courses.data?.items ?? [];
      const chosen = all.filter((course) => ticked.includes(course.id));
      const courseIds = chosen.map((course) => course.id);
      return updateOrQueue<Teacher>(
        teacher.id,
        { courseIds },
        { courses: chosen.map(({ id, name }) => ({ id, name })) },
        schoolTeachersKey(schoolId),
        () => setTeacherCourses(teacher.id, courseIds),
      );
    },
    onSuccess: () => {
      toast.success('Matières mises à jour');
      onClose();
    },
    onError: (error) => toast.error(errorText(error)),
  });

  const items = courses.data?.items ?? [];
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={save.isPending}
      title="Matières enseignées"
      description={`Sélectionnez les matières de ${teacher.fullname}`}
      footer={
        <DialogFooter>
          <Button
            disabled={!courses.data || !coursesChanged(ticked, teacher)}
            loading={save.isPending}
            loadingText="Enregistrement..."
            onClick={() => save.mutate()}
          >
            Enregistrer
          </Button>
        </DialogFooter>
      }
    >
      <fieldset className="pb-2">
        <legend className="mb-2 text-sm font-medium text-slate-700">Matières</legend>
        {courses.isPending ? (
          <div className="space-y-2" aria-busy="true">
            {[0, 1, 2, 3].map((row) => (
              <Skeleton key={row} className="h-6 w-2/3" />
            ))}
          </div>
        ) : courses.isError && !courses.data ? (
          <p className="text-sm text-red-700">{errorText(courses.error)}</p>
        ) : items.length === 0 ? (
          <p className="text-sm text-slate-500">Aucune matière disponible</p>
        ) : (
          <div className="grid gap-2 sm:grid-cols-2">
            {items.map((course) => (
              <Checkbox
                key={course.id}
                label={course.name}
                checked={ticked.includes(course.id)}
                onChange={() => toggle(course.id)}
                disabled={save.isPending}
              />
            ))}
          </div>
        )}
      </fieldset>
    </Dialog>
  );
}
