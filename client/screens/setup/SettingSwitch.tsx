import { useId } from 'react';
import { Switch } from '@/components/Switch';
import { cn } from '@/components/cn';
import { isApiError } from '@/core/api';

/** The service's message of a failed write, else the screen's fall-back. */
export function failureText(error: unknown, fallback: string): string {
  return isApiError(error) && error.message ? error.message : fallback;
}

export interface SettingSwitchProps {
  label: string;
  description?: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
  className?: string;
}

/** A setting's on/off switch with its label and one line of explanation; greyed when disabled. */
export function SettingSwitch({ label, description, checked, onCheckedChange, disabled, className }: SettingSwitchProps) {
  const id = useId();
  return (
    <div className={cn('flex items-start justify-between gap-4', disabled && 'opacity-55', className)}>
      <div className="min-w-0">
        <label htmlFor={id} className="text-sm font-medium text-slate-800">
          {label}
        </label>
        {description ? <p className="text-xs text-slate-500">{description}</p> : null}
      </div>
      <Switch id={id} checked={checked} onCheckedChange={onCheckedChange} disabled={disabled} />
    </div>
  );
}
