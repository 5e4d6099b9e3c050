// The two titles of a screen: the heading of the top bar and the document title
// ("{title} - Norvane"). A shared leaf: screens of every core folder set them.
import { useEffect } from 'react';
import { create } from 'zustand';

export const PRODUCT_NAME = 'Norvane';
export const DEFAULT_PAGE_TITLE = PRODUCT_NAME;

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

export function documentTitle(title: string): string {
  return `${title} - ${PRODUCT_NAME}`;
}

/** While the calling screen is shown, the document title is "{title} - Norvane"; the previous one comes back after. */
export function useDocumentTitle(title: string): void {
  useEffect(() => {
    const previous = document.title;
    document.title = documentTitle(title);
    return () => {
      document.title = previous;
    };
  }, [title]);
}
