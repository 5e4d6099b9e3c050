import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from 'react';
import { cn } from './cn';

export interface FormFieldProps {
  label: ReactNode;
  /** Adds the red asterisk after the label. */
  required?: boolean;
  hint?: ReactNode;
  /** The field's error message, shown in red under it. */
  error?: string;
  /** Id of the control; generated when absent. */
  id?: string;
  className?: string;
  /** Something next to the label on the right (a "Mot de passe oublié ?" link, for example). */
  aside?: ReactNode;
  /**
   * The control. A single element gets the id, aria-invalid and aria-describedby wired in;
   * pass a render function to wire them yourself.
   */
  children: ReactElement | ((control: { id: string; 'aria-invalid'?: boolean; 'aria-describedby'?: string }) => ReactNode);
}

/** Label (with a red asterisk when required), control, grey hint and red error message. */
export function FormField({ label, required, hint, error, id, className, aside, children }: FormFieldProps) {
  const generated = useId();
  const controlId = id ?? `field-${generated}`;
  const hintId = hint ? `${controlId}-hint` : undefined;
  const errorId = error ? `${controlId}-error` : undefined;
  const describedBy = [errorId, hintId].filter(Boolean).join(' ') || undefined;
  const controlProps = { id: controlId, 'aria-invalid': error ? true : undefined, 'aria-describedby': describedBy };

  let control: ReactNode;
  if (typeof children === 'function') control = children(controlProps);
  else if (isValidElement(children)) control = cloneElement(children as ReactElement<Record<string, unknown>>, controlProps);
  else control = children;

  return (
    <div className={cn('space-y-1.5', className)}>
      <div className="flex items-baseline justify-between gap-2">
        <label htmlFor={controlId} className="text-sm font-medium text-slate-700">
          {label}
          {required ? (
            <span className="ml-0.5 text-red-600" aria-hidden>
              *
            </span>
          ) : null}
        </label>
        {aside}
      </div>
      {control}
      {hint ? (
        <p id={hintId} className="text-xs text-slate-500">
          {hint}
        </p>
      ) : null}
      {error ? (
        <p id={errorId} className="text-sm text-red-600" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
