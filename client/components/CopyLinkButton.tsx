import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Check, Copy } from 'lucide-react';
import { Button, type ButtonProps } from './Button';

/**
 * Copying an address: writes it to the clipboard, says so in a toast and reports `copied` for
 * 2 s (the check mark); a refused clipboard toasts the failure.
 */
export function useCopyLink(value: string): { copied: boolean; copy: () => Promise<void> } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(async () => {
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(value);
      toast.success('Lien copié dans le presse-papiers');
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), 2000);
    } catch {
      toast.error('Impossible de copier le lien');
    }
  }, [value]);

  return { copied, copy };
}

export interface CopyLinkButtonProps extends Omit<ButtonProps, 'onClick' | 'children'> {
  /** The address written to the clipboard; the button is disabled while it is empty. */
  value: string;
  label?: string;
  /** A copy shared with other controls (the share button's fall-back); the button's own otherwise. */
  copier?: { copied: boolean; copy: () => Promise<void> };
}

/** Copies an address to the clipboard, says so in a toast and shows a check mark for 2 s. */
export function CopyLinkButton({
  value,
  label = 'Copier le lien',
  variant = 'secondary',
  size = 'sm',
  disabled,
  copier,
  ...props
}: CopyLinkButtonProps) {
  const own = useCopyLink(value);
  const { copied, copy } = copier ?? own;

  return (
    <Button variant={variant} size={size} disabled={disabled || !value} onClick={() => void copy()} {...props}>
      {copied ? <Check className="text-green-600" aria-hidden /> : <Copy aria-hidden />}
      {label}
    </Button>
  );
}
