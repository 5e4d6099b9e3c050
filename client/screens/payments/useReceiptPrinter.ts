import { useCallback, useState } from 'react';
import { toast } from 'sonner';
import { isApiError } from '@/core/api';
import { openReceipt, type Payment } from '@/services/payments.service';

export const RECEIPT_ERROR = 'Impossible de générer le reçu.';

/**
 * Prints receipts: fetches the PDF through the API client (with the session's token) and
 * opens it in a new window. `printing` holds the payments whose receipt is being fetched.
 */
export function useReceiptPrinter(): {
  printing: ReadonlySet<string>;
  print: (payment: Pick<Payment, 'id' | 'reference'>) => Promise<void>;
} {
  const [printing, setPrinting] = useState<ReadonlySet<string>>(() => new Set());
  const print = useCallback(async ({ id: paymentId, reference }: Pick<Payment, 'id' | 'reference'>) => {
    setPrinting((current) => new Set(current).add(paymentId));
    try {
      // Opened within the click: the window is asked for before the file is fetched.
      await openReceipt(paymentId, reference);
    } catch (error) {
      toast.error(isApiError(error) && error.message ? error.message : RECEIPT_ERROR);
    } finally {
      setPrinting((current) => {
        const next = new Set(current);
        next.delete(paymentId);
        return next;
      });
    }
  }, []);
  return { printing, print };
}
