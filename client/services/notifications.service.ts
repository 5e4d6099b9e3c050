// Notifications of the signed-in user.
import { api } from '@/core/api';

export interface Notification {
  id: string;
  type: string;
  title: string;
  message: string;
  link?: string | null;
  read: boolean;
  createdAt: string;
}

export interface NotificationList {
  items: Notification[];
  unreadCount: number;
}

export const NOTIFICATIONS_KEY = ['notifications'] as const;

/** The first 100 notifications, in the service's order. */
export function listNotifications(): Promise<NotificationList> {
  return api.get<NotificationList>('/api/notifications?limit=100&offset=0');
}

export function markNotificationRead(id: string): Promise<unknown> {
  return api.patch(`/api/notifications/${encodeURIComponent(id)}`);
}

export function markAllNotificationsRead(): Promise<unknown> {
  return api.post('/api/notifications/read-all');
}
