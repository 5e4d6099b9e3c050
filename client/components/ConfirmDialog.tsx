import { useState, type ReactNode } from 'react';
import { Dialog, DialogFooter } from './Dialog';
import { Button } from './Button';

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel: string;
  /** Text of the confirm button while the action runs. */
  busyLabel?: string;
  /** Red confirm button; true by default since confirmations guard destructive actions. */
  destructive?: boolean;
  /**
   * The confirmed action. While its promise runs the dialog cannot be closed; it closes when
   * the promise resolves and stays open (for another try) when it rejects.
   */
  onConfirm: () => void | Promise<unknown>;
  children?: ReactNode;
}

export function ConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel,
  busyLabel,
  destructive = true,
  onConfirm,
  children,
}: ConfirmDialogProps) {
  const [busy, setBusy] = useState(false);

  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm();
      onOpenChange(false);
    } catch {
      // The action reports its own failure (toast); the dialog stays open for another try.
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={title}
      description={description}
      busy={busy}
      size="md"
      footer={
        <DialogFooter>
          <Button variant={destructive ? 'destructive' : 'primary'} loading={busy} loadingText={busyLabel} onClick={confirm}>
            {confirmLabel}
          </Button>
        </DialogFooter>
      }
    >
      {children}
    </Dialog>
  );
}
