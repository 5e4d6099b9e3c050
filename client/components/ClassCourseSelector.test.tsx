import { describe, expect, it, vi } from 'vitest';
import { configure, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { ClassCourseSelector } from './ClassCourseSelector';
import { teacherClassOptions, type SlotClassCourse, type TeacherClassOption } from './class-course-options';

// Selects are slow to drive in jsdom on a busy machine.
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30000 });

const c6a = { id: 'c1', name: '6e A', fullName: 'Sixième A' };
const c5b = { id: 'c2', name: '5e B', fullName: 'Cinquième B' };
const cEl = { id: 'c3', name: 'Él', fullName: 'élémentaire 2' };
const maths = { id: 'k1', name: 'Mathématiques' };
const svt = { id: 'k2', name: 'SVT' };

describe('teacherClassOptions', () => {
  it.each<[string, SlotClassCourse[] | undefined, TeacherClassOption[]]>([
    ['no slot', undefined, []],
    ['slots without a class are skipped', [{ classroom: null, course: maths }, { course: svt }], []],
    [
      'courses kept once per class, in order of first appearance',
      [
        { classroom: c6a, course: svt },
        { classroom: c6a, course: maths },
        { classroom: c6a, course: svt },
      ],
      [{ ...c6a, courses: [svt, maths] }],
    ],
    ['a class without course', [{ classroom: c5b, course: null }], [{ ...c5b, courses: [] }]],
    [
      'classes sorted by full name, accents and case aside',
      [
        { classroom: c6a, course: maths },
        { classroom: cEl, course: maths },
        { classroom: c5b, course: svt },
        { classroom: c5b, course: maths },
      ],
      [
        { ...c5b, courses: [svt, maths] },
        { ...cEl, courses: [maths] },
        { ...c6a, courses: [maths] },
      ],
    ],
    [
      'a class without full name is shown by its name',
      [{ classroom: { id: 'c9', name: '3e' }, course: null }],
      [{ id: 'c9', name: '3e', fullName: '3e', courses: [] }],
    ],
  ])('%s', (_case, slots, expected) => {
    expect(teacherClassOptions(slots)).toEqual(expected);
  });
});

function Harness({ classes, onCourse }: { classes: TeacherClassOption[] | undefined; onCourse?: (id: string) => void }) {
  const [classroomId, setClassroomId] = useState<string | null>(null);
  const [courseId, setCourseId] = useState<string | null>(null);
  return (
    <ClassCourseSelector
      classes={classes}
      classroomId={classroomId}
      courseId={courseId}
      onClassroomChange={(id) => {
        setClassroomId(id);
        setCourseId(null);
      }}
      onCourseChange={(id) => {
        setCourseId(id);
        onCourse?.(id);
      }}
    />
  );
}

describe('ClassCourseSelector', () => {
  const classes = teacherClassOptions([
    { classroom: c6a, course: maths },
    { classroom: c5b, course: null },
  ]);

  it('shows a placeholder bar while the classes load', () => {
    render(<Harness classes={undefined} />);
    expect(screen.getByTestId('class-course-placeholder')).toBeInTheDocument();
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('offers the courses of the chosen class, and no course field for a class without course', async () => {
    const onCourse = vi.fn();
    render(<Harness classes={classes} onCourse={onCourse} />);
    expect(screen.getAllByRole('combobox')).toHaveLength(1);
    expect(screen.getByRole('combobox', { name: 'Classe' })).toHaveTextContent('Sélectionner une classe');

    await userEvent.click(screen.getByRole('combobox', { name: 'Classe' }));
    await screen.findByRole('option', { name: 'Cinquième B' });
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Cinquième B', 'Sixième A']);
    await userEvent.click(await screen.findByRole('option', { name: 'Sixième A' }));
    const course = await screen.findByRole('combobox', { name: 'Cours' });
    expect(course).toHaveTextContent('Sélectionner un cours');
    await userEvent.click(course);
    await userEvent.click(await screen.findByRole('option', { name: 'Mathématiques' }));
    expect(onCourse).toHaveBeenCalledWith('k1');

    await userEvent.click(screen.getByRole('combobox', { name: 'Classe' }));
    await userEvent.click(await screen.findByRole('option', { name: 'Cinquième B' }));
    expect(screen.queryByRole('combobox', { name: 'Cours' })).toBeNull();
  });
});
