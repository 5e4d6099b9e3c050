// The update check and installation of the desktop program, as the notice uses them.
import { canSelfUpdate, checkUpdate, downloadAndInstall, isShellMode, restartProgram, type UpdateDescriptor } from './shell-bridge';
import { initialProgress, progressStep, type ProgressReport } from './update-progress';

export interface UpdateCheckResult {
  update: UpdateDescriptor;
  /** May this installation replace itself (false for a system package). */
  canInstall: boolean;
}

/** Delay after the client's start before the shell is asked for an update. */
export const UPDATE_CHECK_DELAY_MS = 3000;

/** Nothing outside the shell, when no newer release exists, or when the check fails. */
export async function checkForUpdate(): Promise<UpdateCheckResult | null> {
  if (!isShellMode()) return null;
  try {
    const update = await checkUpdate();
    if (!update) return null;
    let canInstall = true;
    try {
      canInstall = await canSelfUpdate();
    } catch (error) {
      console.error("Impossible de déterminer le mode d'installation :", error);
    }
    return { update, canInstall };
  } catch (error) {
    console.error('Erreur lors de la vérification des mises à jour :', error);
    return null;
  }
}

/** Downloads and installs with progress reports, then restarts the program. */
export async function installUpdate(
  update: UpdateDescriptor,
  onProgress: (report: ProgressReport) => void,
): Promise<void> {
  let state = initialProgress;
  await downloadAndInstall(update.rid, (event) => {
    const step = progressStep(state, event);
    state = step.state;
    if (step.report) onProgress(step.report);
  });
  await restartProgram();
}
