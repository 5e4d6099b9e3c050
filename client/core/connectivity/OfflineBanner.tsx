import { WifiOff } from 'lucide-react';
import { useNetworkStatus } from './useNetworkStatus';

export const OFFLINE_BANNER_TEXT =
  'Vous êtes hors-ligne. Les modifications sont enregistrées et seront synchronisées automatiquement.';

/** Full-width amber bar shown at the top of every layout while offline. */
export function OfflineBanner() {
  const { isOnline } = useNetworkStatus();
  if (isOnline) return null;
  return (
    <div
      role="status"
      className="flex w-full items-center justify-center gap-2 bg-amber-500 px-4 py-2 text-sm font-medium text-white"
    >
      <WifiOff className="h-4 w-4 shrink-0" aria-hidden="true" />
      <span>{OFFLINE_BANNER_TEXT}</span>
    </div>
  );
}
