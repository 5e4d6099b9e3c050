import { useEffect } from 'react';
import { create } from 'zustand';

export const DEFAULT_PAGE_TITLE = 'Norvane';

interface PageTitleState {
  title: string;
  setTitle: (title: string) => void;
}

/** The title shown in the top bar; each screen sets its own. */
export const usePageTitleStore = create<PageTitleState>((set) => ({
  title: DEFAULT_PAGE_TITLE,
  setTitle: (title) => set({ title }),
}));

/** Sets the top bar's title while the calling screen is shown. */
export function usePageTitle(title: string): void {
  const setTitle = usePageTitleStore((state) => state.setTitle);
  useEffect(() => {
    setTitle(title);
  }, [title, setTitle]);
}
