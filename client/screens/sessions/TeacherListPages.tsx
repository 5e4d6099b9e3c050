// The teacher's classes and courses: cards derived from the week of the dashboard.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Card, Page } from '@/components/Card';
import { Skeleton } from '@/components/Skeleton';
import type { TeacherDashboardContext } from '@/core/navigation/teacher-context';
import { OfflineDataNotice } from '@/core/query-cache/OfflineDataNotice';
import { useTeacherDashboard } from '@/services/useTeacherDashboard';

export const LOAD_ERROR = 'Impossible de charger les données. Veuillez réessayer.';

/** OfflineDataNotice, then the placeholders, the error or the page's content from the dashboard. */
export function TeacherListFrame({ children }: { children: (dashboard: TeacherDashboardContext) => ReactNode }) {
  const { query } = useTeacherDashboard();
  let body: ReactNode;
  if (query.data) body = children(query.data);
  else if (query.isError)
    body = (
      <Alert tone="danger" title="Erreur">
        {LOAD_ERROR}
      </Alert>
    );
  else
    body = (
      <div className="grid gap-4 sm:grid-cols-2" aria-busy="true">
        <Skeleton className="h-40 w-full" />
        <Skeleton className="h-40 w-full" />
      </div>
    );
  return (
    <Page>
      <OfflineDataNotice />
      {body}
    </Page>
  );
}

export interface ListCardProps {
  title: ReactNode;
  aside?: ReactNode;
  children: ReactNode;
  footer: string;
  links: { label: string; to: string }[];
}

export function ListCard({ title, aside, children, footer, links }: ListCardProps) {
  return (
    <li>
      <Card className="flex h-full flex-col gap-3 p-4">
        <div className="flex items-start justify-between gap-2">
          <h2 className="min-w-0 font-semibold text-slate-900">{title}</h2>
          {aside}
        </div>
        <div className="flex-1 text-sm text-slate-600">{children}</div>
        <p className="text-xs text-slate-500">{footer}</p>
        <div className="flex flex-wrap gap-2">
          {links.map((link) => (
            <Button key={link.to} asChild size="sm" variant="secondary">
              <Link to={link.to}>{link.label}</Link>
            </Button>
          ))}
        </div>
      </Card>
    </li>
  );
}

export function CountLine({ text }: { text: string }) {
  return <p className="text-sm text-slate-500">{text}</p>;
}

export function EmptyList({ text }: { text: string }) {
  return (
    <Card className="p-8 text-center text-sm text-slate-500">
      <p>{text}</p>
    </Card>
  );
}

export function CourseBadges({ names }: { names: string[] }) {
  return (
    <div className="flex flex-wrap gap-1.5">
      {names.map((name) => (
        <Badge key={name} tone="brand">
          {name}
        </Badge>
      ))}
    </div>
  );
}
