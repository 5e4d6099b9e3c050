// School fees and payments: a registration's ledger, the payment screens of the management
// and the cashier's desk. The family's routes and menu entries; the core composes them.
// The hub /paiements is reached from the accounting screens' tiles: the management menu
// has no entry for it.
import type { ScreenFamily } from '@/core/navigation/families';
import { canSeeRegistrations, isFeeDesk, isFinanceManager } from '@/core/roles';

export const paymentsFamily: ScreenFamily = {
  name: 'payments',
  routes: {
    management: [
      { path: 'inscriptions/:id', load: () => import('./RegistrationDetailPage'), allow: canSeeRegistrations },
      { path: 'paiements', load: () => import('./PaymentsHubPage'), allow: isFinanceManager },
      { path: 'comptabilite/paiements', load: () => import('./PaymentsPage'), allow: isFeeDesk },
    ],
    cashier: [{ path: 'scolarites', load: () => import('./CashierPaymentsPage') }],
  },
  menu: {
    cashier: [{ group: 'main', order: 10, label: 'Scolarités', path: '/caisse/scolarites', icon: 'fees' }],
  },
};
