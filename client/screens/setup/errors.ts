import { failureText } from './SettingSwitch';

export const SETTINGS_ERROR = "Une erreur s'est produite";

/** The service's message of a failure, else the settings screens' fallback. */
export function errorText(error: unknown, fallback = SETTINGS_ERROR): string {
  return failureText(error, fallback);
}
