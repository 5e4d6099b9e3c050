import { Link } from 'react-router';
import { ArrowLeftRight } from 'lucide-react';

/** "Passer en mode Enseignant" / "Passer en mode Responsable" for users holding both roles. */
export function AreaSwitchButton({ to, label, onNavigate }: { to: string; label: string; onNavigate?: () => void }) {
  return (
    <Link
      to={to}
      onClick={onNavigate}
      className="flex w-full items-center gap-3 rounded-md border border-white/20 px-3 py-2 text-sm font-medium text-white hover:bg-white/10"
    >
      <ArrowLeftRight className="size-4 shrink-0" aria-hidden />
      {label}
    </Link>
  );
}
