import { Sun, Wallet } from 'lucide-react';
import { Card, Page } from '@/components/Card';
import { ModuleCards, type ModuleCard } from '@/components/ModuleCards';
import { SchoolSelector } from '@/core/navigation/SchoolSelector';
import { useSelectedSchool } from '@/core/navigation/useSelectedSchool';
import { useDocumentTitle, usePageTitle } from '@/core/page-title';

const MODULES: ModuleCard[] = [
  {
    title: 'Scolarités',
    description: 'Paiements de scolarité des élèves',
    icon: <Wallet />,
    to: '/comptabilite/paiements',
    tone: 'success',
  },
  {
    title: 'Paiements vacances',
    description: 'Paiements des inscriptions aux cours de vacances',
    icon: <Sun />,
    to: '/comptabilite/paiements-vacances',
    tone: 'warning',
  },
];

/** "Paiements": the hub of the fee collections. */
export default function PaymentsHubPage() {
  usePageTitle('Paiements');
  useDocumentTitle('Paiements');
  const context = useSelectedSchool();
  return (
    <Page>
      <Card className="flex flex-col gap-3 p-4 sm:flex-row sm:items-center sm:justify-between sm:p-5">
        <div>
          <p className="text-sm font-medium text-slate-500">Encaissements de scolarité</p>
          <h1 className="text-lg font-semibold text-slate-900">Paiements</h1>
        </div>
        {context.hasMultipleSchools ? (
          <SchoolSelector
            schools={context.dashboardData?.availableSchools}
            selectedId={context.schoolId}
            onChange={context.handleSchoolChange}
          />
        ) : null}
      </Card>
      <h2 className="text-base font-semibold text-slate-900">Modules</h2>
      <ModuleCards modules={MODULES} />
    </Page>
  );
}
