import { useEffect, useId, useRef, useState } from 'react';
import { Button } from '@/components/Button';
import { serviceBaseUrl } from '@/core/config';
import { closeUpdate, isShellMode } from './shell-bridge';
import { checkForUpdate, installUpdate, UPDATE_CHECK_DELAY_MS, type UpdateCheckResult } from './update-check';
import { percentOf } from './update-progress';

const INSTALL_ERROR = 'La mise à jour n\'a pas pu être installée. Vérifiez votre connexion, puis réessayez.';
const LINK_COPIED_MS = 3000;

/** Address of the service's download page. */
export function downloadPageUrl(): string {
  const base = serviceBaseUrl() || (typeof window !== 'undefined' ? window.location.origin : '');
  return `${base}/telechargements`;
}

export interface UpdateNoticeProps {
  /** Delay after start before the check (3000 ms). */
  delayMs?: number;
}

/**
 * Asks the desktop shell for a newer release once, a few seconds after the client
 * starts, and shows the update notice when one is offered. Renders nothing in a browser.
 */
export function UpdateNotice({ delayMs = UPDATE_CHECK_DELAY_MS }: UpdateNoticeProps) {
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const [closed, setClosed] = useState(false);

  useEffect(() => {
    if (!isShellMode()) return;
    let live = true;
    const timer = setTimeout(() => {
      void checkForUpdate().then((found) => {
        if (live) setResult(found);
      });
    }, delayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [delayMs]);

  if (!result || closed) return null;
  return (
    <UpdateNoticeCard
      result={result}
      onClose={() => {
        setClosed(true);
        closeUpdate(result.update.rid).catch(() => undefined);
      }}
    />
  );
}

export interface UpdateNoticeCardProps {
  result: UpdateCheckResult;
  onClose: () => void;
}

/** The notice card with its three faces: offer, installing, manual download. */
export function UpdateNoticeCard({ result, onClose }: UpdateNoticeCardProps) {
  const { update, canInstall } = result;
  const [installing, setInstalling] = useState(false);
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [linkCopied, setLinkCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const headingId = useId();

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const install = () => {
    setInstalling(true);
    setPercent(0);
    setError(null);
    installUpdate(update, (report) => {
      const next = percentOf(report);
      if (next !== null) setPercent(next);
    }).catch((failure: unknown) => {
      console.error('Erreur de mise à jour :', failure);
      setError(INSTALL_ERROR);
      setInstalling(false);
    });
  };

  const pageUrl = downloadPageUrl();
  const copyLink = () => {
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(pageUrl))
      .then(() => {
        setLinkCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setLinkCopied(false), LINK_COPIED_MS);
      })
      .catch((failure: unknown) => console.error('Copie du lien impossible :', failure));
  };

  return (
    <section
      role="status"
      aria-live="polite"
      aria-labelledby={headingId}
      className="fixed right-4 bottom-4 z-[1000] w-[400px] max-w-[calc(100vw-2rem)] rounded-lg border border-slate-200 bg-white p-5 shadow-xl"
    >
      {!canInstall ? (
        <>
          <h2 id={headingId} className="text-base font-semibold text-slate-900">
            Norvane {update.version} est disponible
          </h2>
          <p className="mt-2 text-sm text-slate-600">
            Votre installation provient d'un paquet système (.deb ou .rpm) : elle ne peut pas se mettre à jour toute
            seule. Téléchargez le nouveau paquet depuis cette adresse, puis installez-le par-dessus.
          </p>
          <div
            data-testid="download-page-url"
            className="mt-3 rounded-md border border-slate-200 bg-slate-50 px-3 py-2 font-mono text-xs break-all text-slate-800 select-all"
          >
            {pageUrl}
          </div>
          <p className="mt-2 text-xs text-slate-500">Le format AppImage, proposé sur la même page, se met à jour automatiquement.</p>
          <div className="mt-4 flex justify-end gap-2">
            <Button variant="secondary" onClick={onClose}>
              Fermer
            </Button>
            <Button onClick={copyLink}>{linkCopied ? 'Lien copié' : 'Copier le lien'}</Button>
          </div>
        </>
      ) : installing ? (
        <>
          <h2 id={headingId} className="text-base font-semibold text-slate-900">
            Mise à jour d'Norvane
          </h2>
          <p className="mt-2 text-sm text-slate-600">Téléchargement de la version {update.version}…</p>
          <div className="mt-3 flex items-center gap-3">
            <div
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={percent}
              aria-label="Progression de la mise à jour"
              className="h-2 flex-1 overflow-hidden rounded-full bg-slate-200"
            >
              <div className="h-full rounded-full bg-brand-700 transition-[width]" style={{ width: `${percent}%` }} />
            </div>
            <span className="w-12 text-right text-sm font-medium text-slate-700 tabular-nums">{percent} %</span>
          </div>
          <p className="mt-2 text-xs text-slate-500">Ne fermez pas l'application pendant l'installation.</p>
        </>
      ) : (
        <>
          <div className="flex items-start gap-3">
            <span
              aria-hidden="true"
              className="flex size-9 shrink-0 items-center justify-center rounded-full bg-brand-50 text-lg text-brand-700"
            >
              ↻
            </span>
            <div className="min-w-0">
              <h2 id={headingId} className="text-base font-semibold text-slate-900">
                Nouvelle version disponible
              </h2>
              <p className="mt-1 text-sm text-slate-600">
                Norvane {update.version} est disponible. Vous pouvez l'installer maintenant ou continuer à utiliser la
                version actuelle.
              </p>
              {error ? (
                <p role="alert" className="mt-2 text-sm text-red-600">
                  {error}
                </p>
              ) : null}
            </div>
          </div>
          <div className="mt-4 flex justify-end gap-2">
            <Button variant="secondary" onClick={onClose}>
              Plus tard
            </Button>
            <Button onClick={install}>{error ? 'Réessayer' : 'Mettre à jour'}</Button>
          </div>
        </>
      )}
    </section>
  );
}

export default UpdateNotice;
