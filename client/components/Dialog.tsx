import { createContext, useContext, type ReactNode } from 'react';
import { Dialog as RadixDialog } from 'radix-ui';
import { X } from 'lucide-react';
import { cn } from './cn';
import { Button } from './Button';

const DialogBusyContext = createContext(false);

const SIZES = {
  sm: 'max-w-sm',
  md: 'max-w-lg',
  lg: 'max-w-2xl',
  xl: 'max-w-4xl',
} as const;

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  /** The footer, usually a <DialogFooter> with the primary action. */
  footer?: ReactNode;
  /** While true, Escape, outside clicks, the close cross and "Annuler" cannot close the dialog. */
  busy?: boolean;
  size?: keyof typeof SIZES;
  className?: string;
}

/**
 * A modal dialog: title, optional description, body and footer. Focus is trapped inside and
 * Escape closes it unless a request is running.
 */
export function Dialog({
  open,
  onOpenChange,
  title,
  description,
  children,
  footer,
  busy = false,
  size = 'md',
  className,
}: DialogProps) {
  const guardedChange = (next: boolean) => {
    if (!next && busy) return;
    onOpenChange(next);
  };
  const blockWhileBusy = (event: Event) => {
    if (busy) event.preventDefault();
  };

  return (
    <RadixDialog.Root open={open} onOpenChange={guardedChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-50 bg-slate-900/45 backdrop-blur-[1px]" />
        <RadixDialog.Content
          className={cn(
            'fixed left-1/2 top-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-[calc(100vw-2rem)] -translate-x-1/2 -translate-y-1/2 flex-col',
            'rounded-lg border border-slate-200 bg-white shadow-xl outline-none',
            SIZES[size],
            className,
          )}
          onEscapeKeyDown={blockWhileBusy}
          onPointerDownOutside={blockWhileBusy}
          onInteractOutside={blockWhileBusy}
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          <DialogBusyContext.Provider value={busy}>
            <div className="flex items-start justify-between gap-4 px-6 pt-5 pb-3">
              <div className="min-w-0">
                <RadixDialog.Title className="text-lg font-semibold text-slate-900">{title}</RadixDialog.Title>
                {description ? (
                  <RadixDialog.Description className="mt-1 text-sm text-slate-600">{description}</RadixDialog.Description>
                ) : null}
              </div>
              <RadixDialog.Close asChild>
                <Button variant="ghost" size="icon" className="-mr-2 -mt-1 size-8" aria-label="Fermer" disabled={busy}>
                  <X />
                </Button>
              </RadixDialog.Close>
            </div>
            {children ? <div className="min-h-0 flex-1 overflow-y-auto px-6 py-2">{children}</div> : null}
            {footer ? <div className="px-6 pt-3 pb-5">{footer}</div> : null}
          </DialogBusyContext.Provider>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

/** "Annuler" on the left of the primary action(s); cancelling is disabled while the dialog is busy. */
export function DialogFooter({
  children,
  cancelLabel = 'Annuler',
  onCancel,
  className,
}: {
  children?: ReactNode;
  cancelLabel?: string;
  onCancel?: () => void;
  className?: string;
}) {
  const busy = useContext(DialogBusyContext);
  return (
    <div className={cn('flex flex-col-reverse gap-2 sm:flex-row sm:justify-end', className)}>
      <RadixDialog.Close asChild>
        <Button variant="secondary" disabled={busy} onClick={onCancel}>
          {cancelLabel}
        </Button>
      </RadixDialog.Close>
      {children}
    </div>
  );
}
