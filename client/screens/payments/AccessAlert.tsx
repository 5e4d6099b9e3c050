import { Alert } from '@/components/Alert';
import { isApiError } from '@/core/api';

/** "Accès refusé": what the payment lists show when their read fails, offline included. */
export function AccessAlert({ error, message }: { error?: unknown; message?: string | null }) {
  const text = message || (isApiError(error) && !error.offline && error.message ? error.message : null);
  return (
    <Alert tone="danger" title="Accès refusé">
      {text || "Vous n'avez pas accès à cette page."}
    </Alert>
  );
}
