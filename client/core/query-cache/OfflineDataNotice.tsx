import { CloudOff } from 'lucide-react';
import { useNetworkStatus } from '@/core/connectivity/useNetworkStatus';

export const OFFLINE_DATA_TEXT =
  'Données enregistrées lors de la dernière connexion. Vos saisies sont conservées et partiront à la synchronisation.';

/** Small notice for the screens that keep working offline. */
export function OfflineDataNotice() {
  const { isOnline } = useNetworkStatus();
  if (isOnline) return null;
  return (
    <div role="status" className="flex items-center gap-2 rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800">
      <CloudOff className="h-4 w-4 shrink-0" aria-hidden="true" />
      <span>{OFFLINE_DATA_TEXT}</span>
    </div>
  );
}
