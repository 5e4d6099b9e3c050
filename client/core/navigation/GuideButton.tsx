import { BookOpenText } from 'lucide-react';
import { openUserGuide } from './user-guide';

export function GuideButton() {
  return (
    <button
      type="button"
      onClick={() => void openUserGuide()}
      className="flex w-full items-center gap-3 rounded-md px-3 py-2 text-sm font-medium text-brand-100 hover:bg-white/10 hover:text-white"
    >
      <BookOpenText className="size-4 shrink-0" aria-hidden />
      Guide d'utilisation
    </button>
  );
}
