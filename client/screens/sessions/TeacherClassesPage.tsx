import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { CountLine, CourseBadges, EmptyList, ListCard, TeacherListFrame } from './TeacherListPages';
import { classCards, classCount, hoursText, slotsPerWeek } from './teacher-lists';

/** The classes the teacher teaches, with their courses and weekly hours. */
export default function TeacherClassesPage() {
  usePageTitle('Mes classes');
  useDocumentTitle('Mes classes - Enseignant');
  return (
    <TeacherListFrame>
      {(dashboard) => {
        const cards = classCards(dashboard.timetable);
        if (cards.length === 0) return <EmptyList text="Aucune classe attribuée" />;
        return (
          <>
            <CountLine text={classCount(cards.length)} />
            <ul className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3" aria-label="Mes classes">
              {cards.map((card) => (
                <ListCard
                  key={card.classroom.id}
                  title={card.classroom.fullName || card.classroom.name}
                  aside={<span className="whitespace-nowrap text-sm text-slate-500">{hoursText(card.weeklyHours)}h / semaine</span>}
                  footer={slotsPerWeek(card.slotCount)}
                  links={[
                    { label: 'Punitions', to: '/enseignant/punitions' },
                    { label: 'Exercices', to: '/enseignant/exercices' },
                    { label: 'Notes', to: '/enseignant/evaluations' },
                  ]}
                >
                  <CourseBadges names={card.courses.map((course) => course.name)} />
                </ListCard>
              ))}
            </ul>
          </>
        );
      }}
    </TeacherListFrame>
  );
}
