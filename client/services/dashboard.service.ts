// The director dashboard: the management context's figures, and the answer to the requests
// to join a school shown on it.
import { api } from '@/core/api';
import type { AvailableSchool, ManagementContext } from '@/core/navigation/management-context';

export interface PendingJoinRequest {
  id: string;
  user: { firstname?: string | null; lastname?: string | null; email?: string | null };
  roles?: string[];
  roleLabels?: string[];
  message?: string | null;
  createdAt: string;
}

/** GET /api/dashboard/director: the management context with the dashboard's figures. */
export interface DirectorDashboard extends ManagementContext {
  user?: { id: string; firstname?: string | null; lastname?: string | null } | null;
  membership?: { id: string; roles?: string[]; roleLabels?: string[] } | null;
  school?: {
    id: string;
    name: string;
    city?: string | null;
    timeZone?: string | null;
    email?: string | null;
    phone1?: string | null;
    address?: string | null;
  } | null;
  availableSchools?: AvailableSchool[];
  academicYear?: { id: string; label: string } | null;
  statistics?: { totalStaff?: number; teacherCount?: number; pendingRequestsCount?: number } | null;
  pendingRequests?: PendingJoinRequest[];
  onlineServices?: { registrationEnabled?: boolean; recruitmentEnabled?: boolean } | null;
  sessionControl?: { qrEnabled?: boolean; qrRequiredAtClose?: boolean } | null;
}

/** Prefix of every management context query, whatever the school. */
export const DIRECTOR_DASHBOARD_KEY = ['director-dashboard'] as const;

const joinRequestPath = (schoolId: string, requestId: string, action: 'approve' | 'reject') =>
  `/api/schools/${encodeURIComponent(schoolId)}/join-requests/${encodeURIComponent(requestId)}/${action}`;

/** Accepts the request: the requester becomes a member with the requested roles. */
export function approveJoinRequest(schoolId: string, requestId: string): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(joinRequestPath(schoolId, requestId, 'approve'));
}

export function rejectJoinRequest(schoolId: string, requestId: string): Promise<{ message?: string }> {
  return api.post<{ message?: string }>(joinRequestPath(schoolId, requestId, 'reject'));
}
