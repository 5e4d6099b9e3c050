import { useState, type FormEvent, type ReactNode } from 'react';
import { useMutation } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Link2 } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { Input } from '@/components/Input';
import { formatDateLong } from '@/core/dates';
import { isQueuedOffline } from '@/core/query-cache';
import { linkChild, type Parent, type ParentChild } from '@/services/parents.service';
import { errorText } from './errors';
import { childrenCountLabel, detailsEmail, personName, smartphoneLabel } from './parent-rules';

export interface ParentDetailsDialogProps {
  schoolId: string;
  parent: Parent;
  /** The service's own mail domain, whose addresses are not shown. */
  mailDomain: string | null;
  onClose: () => void;
  /** After a child was linked on the service: the page reads its list again. */
  onLinked: () => void;
}

const NUMBER_REQUIRED = 'Saisissez un numéro matricule ou Educmaster.';

/** A parent's details, children, and linking one more child by its number. */
export function ParentDetailsDialog({ schoolId, parent, mailDomain, onClose, onLinked }: ParentDetailsDialogProps) {
  const [children, setChildren] = useState<ParentChild[]>(parent.students ?? []);
  const [number, setNumber] = useState('');
  const [failure, setFailure] = useState<string | null>(null);

  const link = useMutation({
    mutationFn: (studentNumber: string) => linkChild(schoolId, parent.id, studentNumber),
    onSuccess: (answer) => {
      setNumber('');
      // Queued offline, the answer has no list: the children shown stay, and the queue's toast tells.
      if (isQueuedOffline(answer)) return;
      if (Array.isArray(answer?.students)) setChildren(answer.students);
      if (answer?.message) toast.success(answer.message);
      onLinked();
    },
    onError: (error) => setFailure(errorText(error, "Impossible de rattacher l'élève.")),
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (link.isPending) return;
    if (number.trim() === '') {
      setFailure(NUMBER_REQUIRED);
      return;
    }
    setFailure(null);
    link.mutate(number.trim());
  };

  const createdAt = formatDateLong(parent.createdAt);

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={personName(parent)}
      description="Détails du parent d'élève."
      footer={<DialogFooter cancelLabel="Fermer" />}
    >
      <div className="flex flex-col gap-5 pb-2">
        <div className="flex flex-wrap gap-2">
          <Badge tone="info">{parent.type || '-'}</Badge>
          <Badge tone="neutral">{childrenCountLabel(children.length)}</Badge>
        </div>

        <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 text-sm">
          <DetailLine label="Numéro NPI">{parent.npi || '-'}</DetailLine>
          <DetailLine label="Email">{detailsEmail(parent.email, mailDomain)}</DetailLine>
          <DetailLine label="Téléphone">{parent.phone || '-'}</DetailLine>
          <DetailLine label="Smartphone">{smartphoneLabel(parent.hasSmartphone)}</DetailLine>
          {createdAt ? <DetailLine label="Ajouté le">{createdAt}</DetailLine> : null}
        </dl>

        <section aria-labelledby="parent-children-title" className="flex flex-col gap-2">
          <h3 id="parent-children-title" className="text-sm font-semibold text-slate-900">
            {`Enfants (${children.length})`}
          </h3>
          {children.length === 0 ? (
            <p className="text-sm text-slate-500">Aucun enfant lié.</p>
          ) : (
            <ul className="divide-y divide-slate-100 rounded-md border border-slate-200 text-sm">
              {children.map((child) => (
                <li key={child.id} className="px-3 py-2 text-slate-800">
                  {personName(child)}
                </li>
              ))}
            </ul>
          )}
        </section>

        <section aria-labelledby="parent-link-title" className="flex flex-col gap-2">
          <h3 id="parent-link-title" className="text-sm font-semibold text-slate-900">
            Rattacher un autre enfant
          </h3>
          <form onSubmit={submit} noValidate className="flex gap-2">
            <Input
              value={number}
              onChange={(event) => {
                setNumber(event.target.value);
                setFailure(null);
              }}
              placeholder="N° matricule ou Educmaster"
              aria-label="N° matricule ou Educmaster"
              autoComplete="off"
            />
            <Button type="submit" variant="secondary" className="h-10" loading={link.isPending}>
              <Link2 aria-hidden />
              Rattacher
            </Button>
          </form>
          {failure ? <Alert tone="danger">{failure}</Alert> : null}
        </section>
      </div>
    </Dialog>
  );
}

function DetailLine({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-slate-500">{label}</dt>
      <dd className="min-w-0 break-words font-medium text-slate-900">{children}</dd>
    </>
  );
}
