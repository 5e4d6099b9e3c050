import { useEffect } from 'react';

export const PRODUCT_NAME = 'Norvane';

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
