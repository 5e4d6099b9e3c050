import { createElement, type KeyboardEvent } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { BellOff, CheckCheck, ExternalLink } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card } from '@/components/Card';
import { EmptyState } from '@/components/EmptyState';
import { Alert } from '@/components/Alert';
import { Skeleton } from '@/components/Skeleton';
import { cn } from '@/components/cn';
import { isApiError } from '@/core/api';
import { timeAgo } from '@/core/dates';
import { pageLoad } from '@/core/navigation/page-load';
import { usePageTitle } from '@/core/page-title';
import { useDocumentTitle } from '@/core/page-title';
import { isQueuedOffline } from '@/core/query-cache';
import {
  NOTIFICATIONS_KEY,
  listNotifications,
  markAllNotificationsRead,
  markNotificationRead,
  type Notification,
} from '@/services/notifications.service';
import { notificationIcon } from './notification-icons';
import { followableLink, unreadBadgeText } from './notification-rules';

const errorText = (error: unknown, fallback: string) => (isApiError(error) && error.message ? error.message : fallback);

/** The notifications of the signed-in user, in the three areas. */
export default function NotificationsPage() {
  usePageTitle('Notifications');
  useDocumentTitle('Notifications');
  const queryClient = useQueryClient();
  const list = useQuery({ queryKey: NOTIFICATIONS_KEY, queryFn: listNotifications });
  const refresh = () => queryClient.invalidateQueries({ queryKey: NOTIFICATIONS_KEY });

  const markOne = useMutation({
    mutationFn: markNotificationRead,
    onSuccess: () => void refresh(),
    onError: (error) => toast.error(errorText(error, 'Impossible de marquer la notification comme lue')),
  });

  const markAll = useMutation({
    mutationFn: markAllNotificationsRead,
    onSuccess: (result) => {
      void refresh();
      // Queued offline, the API client has already said so; nothing is read yet.
      if (!isQueuedOffline(result)) toast.success('Toutes les notifications ont été marquées comme lues');
    },
    onError: (error) => toast.error(errorText(error, 'Impossible de marquer les notifications comme lues')),
  });

  const open = async (notification: Notification) => {
    if (!notification.read) {
      try {
        await markOne.mutateAsync(notification.id);
      } catch {
        // Reported by the mutation; the link is still followed.
      }
    }
    const target = followableLink(notification.link);
    if (target) pageLoad.assign(target);
  };

  if (list.isPending) return <NotificationsSkeleton />;

  const data = list.data;
  const items = data?.items ?? [];
  const badge = unreadBadgeText(data?.unreadCount);

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <h2 className="text-xl font-semibold text-slate-900">Vos notifications</h2>
          {badge ? (
            <Badge tone="brand" size="md">
              {badge}
            </Badge>
          ) : null}
        </div>
        {badge ? (
          <Button variant="secondary" onClick={() => markAll.mutate()} disabled={markAll.isPending}>
            <CheckCheck aria-hidden />
            Tout marquer comme lu
          </Button>
        ) : null}
      </div>

      {list.isError && !data ? (
        <Alert tone="danger" title="Impossible de charger les notifications">
          {errorText(list.error, 'Réessayez dans un instant.')}
        </Alert>
      ) : items.length === 0 ? (
        <Card>
          <EmptyState icon={<BellOff />} title="Aucune notification" description="Vous n'avez pas encore de notifications." />
        </Card>
      ) : (
        <ul className="flex flex-col gap-3" aria-label="Notifications">
          {items.map((notification) => (
            <li key={notification.id}>
              <NotificationCard
                notification={notification}
                onOpen={() => void open(notification)}
                onMarkRead={() => markOne.mutate(notification.id)}
              />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The icon of a notification's type: one of the icon module's components, never made here. */
function NotificationTypeIcon({ type }: { type: string }) {
  return createElement(notificationIcon(type), { className: 'size-5', 'aria-hidden': true });
}

function NotificationCard({
  notification,
  onOpen,
  onMarkRead,
}: {
  notification: Notification;
  onOpen: () => void;
  onMarkRead: () => void;
}) {
  const unread = !notification.read;
  const hasLink = followableLink(notification.link) !== null;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen();
    }
  };

  return (
    <article
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      aria-label={notification.title}
      data-unread={unread}
      className={cn(
        'flex cursor-pointer gap-4 rounded-lg border border-slate-200 p-4 shadow-xs transition hover:shadow-md sm:p-5',
        unread ? 'border-l-4 border-l-brand-600 bg-brand-50/60' : 'bg-white',
      )}
    >
      <span
        className={cn(
          'flex size-10 shrink-0 items-center justify-center rounded-full',
          unread ? 'bg-brand-700 text-white' : 'bg-slate-100 text-slate-400',
        )}
      >
        <NotificationTypeIcon type={notification.type} />
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-baseline justify-between gap-x-3 gap-y-1">
          <h3 className={cn('text-sm text-slate-900 sm:text-base', unread ? 'font-semibold' : 'font-normal')}>{notification.title}</h3>
          <time dateTime={notification.createdAt} className="shrink-0 text-xs text-slate-500">
            {timeAgo(notification.createdAt)}
          </time>
        </div>
        <p className="mt-1 text-sm text-slate-600">{notification.message}</p>
        {hasLink || unread ? (
          <div className="mt-3 flex flex-wrap items-center gap-4">
            {hasLink ? (
              <span className="inline-flex items-center gap-1 text-sm font-medium text-brand-600">
                Voir les détails
                <ExternalLink className="size-3.5" aria-hidden />
              </span>
            ) : null}
            {unread ? (
              <Button
                variant="link"
                size="sm"
                className="h-auto px-0 font-medium text-brand-700"
                onClick={(event) => {
                  event.stopPropagation();
                  onMarkRead();
                }}
              >
                Marquer comme lu
              </Button>
            ) : null}
          </div>
        ) : null}
      </div>
    </article>
  );
}

function NotificationsSkeleton() {
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4" aria-busy="true" data-testid="notifications-loading">
      <div className="flex items-center justify-between gap-3">
        <Skeleton className="h-7 w-56" />
        <Skeleton className="h-9 w-44" />
      </div>
      {Array.from({ length: 5 }, (_, index) => (
        <div key={index} className="flex gap-4 rounded-lg border border-slate-200 bg-white p-4 sm:p-5">
          <Skeleton className="size-10 shrink-0 rounded-full" />
          <div className="flex-1 space-y-2">
            <Skeleton className="h-4 w-1/2" />
            <Skeleton className="h-3 w-5/6" />
          </div>
        </div>
      ))}
    </div>
  );
}
