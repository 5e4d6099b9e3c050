import { ExternalLink, Link2, Share2 } from 'lucide-react';
import { Button } from './Button';
import { Card, CardContent, CardHeader } from './Card';
import { CopyLinkButton, useCopyLink } from './CopyLinkButton';

export interface PublicLinkCardProps {
  title: string;
  description: string;
  /** The public address; the buttons are disabled while it is empty (school not known yet). */
  url: string;
}

/** A cancelled share sheet rejects with an AbortError: the user changed their mind. */
const isCancelledShare = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

/**
 * A public address of the school handed to parents or candidates: the address in full, a copy
 * button, the system share sheet where the platform offers one (a copy otherwise) and a button
 * that opens it in a new tab.
 */
export function PublicLinkCard({ title, description, url }: PublicLinkCardProps) {
  const copier = useCopyLink(url);

  const share = async () => {
    if (typeof navigator.share !== 'function') {
      await copier.copy();
      return;
    }
    try {
      await navigator.share({ title, text: description, url });
    } catch (error) {
      // A share refused by the platform (not by the user) falls back to the clipboard.
      if (!isCancelledShare(error)) await copier.copy();
    }
  };

  return (
    <Card aria-label={title} role="region">
      <CardHeader title={title} description={description} icon={<Link2 />} />
      <CardContent className="flex flex-col gap-3">
        <code className="block break-all rounded-md bg-slate-50 px-3 py-2 text-sm text-slate-700 ring-1 ring-inset ring-slate-200">
          {url}
        </code>
        <div className="flex flex-wrap gap-2">
          <CopyLinkButton value={url} copier={copier} />
          <Button variant="secondary" size="sm" disabled={!url} onClick={() => void share()}>
            <Share2 aria-hidden />
            Partager le lien
          </Button>
          <Button variant="secondary" size="sm" disabled={!url} onClick={() => window.open(url, '_blank', 'noopener,noreferrer')}>
            <ExternalLink aria-hidden />
            Ouvrir dans un nouvel onglet
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
