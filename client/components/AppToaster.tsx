import { Toaster, toast } from 'sonner';

export const SUCCESS_TOAST_MS = 3000;
export const ERROR_TOAST_MS = 5000;

let errorDurationInstalled = false;

/**
 * Error toasts stay 5000 ms unless the caller gives its own duration; the Toaster itself only
 * has one default duration (3000 ms, for success toasts).
 */
export function installErrorToastDuration(): void {
  if (errorDurationInstalled) return;
  errorDurationInstalled = true;
  const showError = toast.error;
  toast.error = (message, data) => showError(message, { duration: ERROR_TOAST_MS, ...data });
}

// Loading the toast host installs the error duration (the host loads apart from the start-up code).
installErrorToastDuration();

/** The toast host: top right, at most 500 px wide; error toasts in light red. */
export function AppToaster() {
  return (
    <Toaster
      position="top-right"
      duration={SUCCESS_TOAST_MS}
      closeButton={false}
      toastOptions={{
        style: { maxWidth: '500px' },
        classNames: { error: 'norvane-toast-error' },
      }}
    />
  );
}
