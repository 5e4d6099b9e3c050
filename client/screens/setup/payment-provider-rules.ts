// The online payment providers of a school, as the payments tab shows and saves them.
import type { PaymentProvider } from '@/services/school-settings.service';

/** The providers shown: every one the service has not switched off, in the order received. */
export function shownProviders(providers: readonly PaymentProvider[] | undefined): PaymentProvider[] {
  return (providers ?? []).filter((provider) => !provider.disabledGlobally);
}

export function hasConfigFields(provider: Pick<PaymentProvider, 'configFields'>): boolean {
  return Object.keys(provider.configFields ?? {}).length > 0;
}

/**
 * Flipping the enable switch saves at once when the provider needs no configuration or the
 * service already holds its required configuration; otherwise the new state waits for
 * "Enregistrer", with the configuration typed.
 */
export function savesOnSwitch(provider: Pick<PaymentProvider, 'configFields' | 'hasRequiredConfig'>): boolean {
  return !hasConfigFields(provider) || provider.hasRequiredConfig;
}
