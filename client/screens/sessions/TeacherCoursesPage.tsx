import { Badge } from '@/components/Badge';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';
import { CountLine, EmptyList, ListCard, TeacherListFrame } from './TeacherListPages';
import { courseCards, courseCount, hoursText, slotsPerWeek } from './teacher-lists';

/** The courses the teacher teaches, with their classes and weekly hours. */
export default function TeacherCoursesPage() {
  usePageTitle('Mes matières');
  useDocumentTitle('Mes matières - Enseignant');
  return (
    <TeacherListFrame>
      {(dashboard) => {
        const cards = courseCards(dashboard.timetable);
        if (cards.length === 0) return <EmptyList text="Aucune matière attribuée" />;
        return (
          <>
            <CountLine text={courseCount(cards.length)} />
            <ul className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3" aria-label="Mes matières">
              {cards.map((card) => (
                <ListCard
                  key={card.course.id}
                  title={
                    <>
                      {card.course.name}
                      {card.course.code ? <span className="ml-2 text-sm font-normal text-slate-500">{card.course.code}</span> : null}
                    </>
                  }
                  aside={<Badge tone="info">{hoursText(card.weeklyHours)}h</Badge>}
                  footer={slotsPerWeek(card.slotCount)}
                  links={[
                    { label: 'Exercices', to: '/enseignant/exercices' },
                    { label: 'Notes', to: '/enseignant/evaluations' },
                  ]}
                >
                  {card.classNames.join(', ')}
                </ListCard>
              ))}
            </ul>
          </>
        );
      }}
    </TeacherListFrame>
  );
}
