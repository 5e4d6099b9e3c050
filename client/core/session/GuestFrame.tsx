import type { ReactNode } from 'react';
import { useDocumentTitle } from '@/core/page-title';

export interface GuestFrameProps {
  /** Document title of the screen ("Connexion", ...). */
  title: string;
  /** The illustration's heading and its two lines. */
  asideHeading: string;
  asideLines: [string, string];
  children: ReactNode;
}

/**
 * The guest screens' page: on wide windows a left half with the illustration, the white logo
 * and the text, the form on the right; on narrow windows the form alone with the colour logo.
 */
export function GuestFrame({ title, asideHeading, asideLines, children }: GuestFrameProps) {
  useDocumentTitle(title);
  return (
    <div className="flex flex-1">
      <aside className="relative hidden w-1/2 overflow-hidden bg-brand-800 lg:block">
        {/* Lazy: not fetched where the panel is hidden (phones, or a signed-in start). */}
        <img src="/images/login-image.webp" alt="" loading="lazy" className="absolute inset-0 size-full object-cover" />
        <div className="absolute inset-0 bg-gradient-to-t from-brand-950/85 via-brand-900/20 to-brand-900/10" />
        <div className="relative flex h-full flex-col justify-between p-10 xl:p-14">
          <div className="flex items-center gap-3 text-white">
            <img src="/logo-white.svg" alt="" className="size-10" />
            <span className="text-xl font-bold tracking-tight">Norvane</span>
          </div>
          <div className="max-w-md text-white">
            <p className="text-3xl font-bold leading-tight xl:text-4xl">{asideHeading}</p>
            <p className="mt-4 text-lg text-brand-100">
              {asideLines[0]}
              <br />
              {asideLines[1]}
            </p>
          </div>
        </div>
      </aside>
      <main className="flex w-full flex-col items-center justify-center px-5 py-10 sm:px-8 lg:w-1/2">
        <div className="w-full max-w-md">
          <div className="mb-8 flex items-center gap-3 lg:hidden">
            <img src="/logo-norvane.svg" alt="" className="size-10" />
            <span className="text-xl font-bold tracking-tight text-brand-700">Norvane</span>
          </div>
          {children}
        </div>
      </main>
    </div>
  );
}

export function GuestHeading({ title, text }: { title: string; text: string }) {
  return (
    <div className="mb-7">
      <h1 className="text-2xl font-bold tracking-tight text-slate-900 sm:text-3xl">{title}</h1>
      <p className="mt-2 text-base text-slate-600">{text}</p>
    </div>
  );
}
