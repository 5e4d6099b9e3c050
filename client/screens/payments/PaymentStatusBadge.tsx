import { Check, Clock, RotateCcw, X } from 'lucide-react';
import { Badge, type BadgeTone } from '@/components/Badge';
import { cn } from '@/components/cn';
import { statusLook, type StatusLook } from './payment-rules';

const LOOKS: Record<StatusLook, { tone: BadgeTone; icon: typeof Check; className?: string }> = {
  pending: { tone: 'neutral', icon: Clock },
  completed: { tone: 'solid', icon: Check },
  failed: { tone: 'danger', icon: X },
  // Outlined: a white pill with a border.
  refunded: { tone: 'neutral', icon: RotateCcw, className: 'bg-white' },
};

/** The state of a payment: the service's label with the icon and colour of its status. */
export function PaymentStatusBadge({ status, label }: { status: string; label: string }) {
  const look = LOOKS[statusLook(status)];
  const Icon = look.icon;
  return (
    <Badge tone={look.tone} className={cn(look.className)} data-status={statusLook(status)}>
      <Icon aria-hidden />
      {label || status}
    </Badge>
  );
}
