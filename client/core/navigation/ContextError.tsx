import { Alert } from '@/components/Alert';
import { Page } from '@/components/Card';

/** The management context could not be read and none was kept: a school page stops here. */
export function ContextError({ accented }: { accented: boolean }) {
  return (
    <Page>
      <Alert tone="danger" title="Erreur">
        {accented
          ? 'Impossible de charger les données. Veuillez réessayer.'
          : 'Impossible de charger les donnees. Veuillez reessayer.'}
      </Alert>
    </Page>
  );
}
