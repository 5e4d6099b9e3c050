import { forwardRef, type InputHTMLAttributes, type ReactNode } from 'react';
import { cn } from './cn';

export interface CheckboxProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  label: ReactNode;
}

/** A native check box with its label; works with react-hook-form's register(). */
export const Checkbox = forwardRef<HTMLInputElement, CheckboxProps>(function Checkbox({ label, className, id, ...props }, ref) {
  return (
    <label
      className={cn('inline-flex cursor-pointer select-none items-center gap-2 text-sm text-slate-700', className)}
      htmlFor={id}
    >
      <input
        ref={ref}
        id={id}
        type="checkbox"
        className="size-4 rounded border-slate-300 accent-brand-700 focus-visible:outline-2 focus-visible:outline-brand-500"
        {...props}
      />
      {label}
    </label>
  );
});
