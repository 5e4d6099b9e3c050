// The screen families of the client. Each folder exports its family (routes and menu
// entries per area) from its family.ts; adding a family is adding it to this list. The core
// composes the route table and the menus from it and never imports a screen itself.
import { buildRoutes } from '@/core/navigation/routes';
import type { ScreenFamily } from '@/core/navigation/families';
import { academicsFamily } from './academics/family';
import { accountingFamily } from './accounting/family';
import { assessmentFamily } from './assessment/family';
import { dashboardFamily } from './dashboard/family';
import { enrolmentFamily } from './enrolment/family';
import { parentsFamily } from './parents/family';
import { paymentsFamily } from './payments/family';
import { sessionsFamily } from './sessions/family';
import { setupFamily } from './setup/family';
import { staffFamily } from './staff/family';
import { summerFamily } from './summer/family';

export const SCREEN_FAMILIES: readonly ScreenFamily[] = [
  dashboardFamily,
  enrolmentFamily,
  parentsFamily,
  paymentsFamily,
  setupFamily,
  academicsFamily,
  assessmentFamily,
  sessionsFamily,
  staffFamily,
  accountingFamily,
  summerFamily,
];

/** The client's route table: the core's screens and every family's. */
export const routes = buildRoutes(SCREEN_FAMILIES);
