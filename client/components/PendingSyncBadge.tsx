import { CloudUpload } from 'lucide-react';
import { Badge } from './Badge';

/** Marks a row whose change waits in the offline queue. */
export function PendingSyncBadge({ className }: { className?: string }) {
  return (
    <Badge tone="warning" className={className} title="Modification en attente de synchronisation">
      <CloudUpload aria-hidden />À synchroniser
    </Badge>
  );
}
