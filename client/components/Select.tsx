import { forwardRef, useLayoutEffect, useRef, useState, type ComponentPropsWithoutRef, type ReactNode } from 'react';
import { Select as RadixSelect } from 'radix-ui';
import { Check, ChevronDown } from 'lucide-react';
import { cn } from './cn';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps {
  value?: string;
  onValueChange: (value: string) => void;
  /** Text shown while nothing is chosen. */
  placeholder?: string;
  options?: SelectOption[];
  /** Custom items (<SelectItem>) instead of `options`. */
  children?: ReactNode;
  disabled?: boolean;
  id?: string;
  name?: string;
  className?: string;
  /** An icon shown at the left of the trigger. */
  icon?: ReactNode;
  /** Shown inside the trigger instead of the chosen item's text. */
  valueLabel?: ReactNode;
  'aria-label'?: string;
  'aria-invalid'?: boolean;
  'aria-describedby'?: string;
}

/** A select built on the Radix primitive, with a placeholder and keyboard support. */
export function Select({
  value,
  onValueChange,
  placeholder,
  options,
  children,
  disabled,
  id,
  name,
  className,
  icon,
  valueLabel,
  ...aria
}: SelectProps) {
  // What the closed trigger shows: without it, the trigger takes the chosen item's text from
  // the item itself, so the list must be there.
  const shownLabel = valueLabel ?? options?.find((option) => option.value === value)?.label;
  const deferrable = !value || shownLabel !== undefined;
  const live = useLiveSelect(deferrable);
  const listReady = useListReady(deferrable);
  const trigger = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (live.ready && live.wokenBy === 'focus') trigger.current?.focus();
  }, [live.ready, live.wokenBy]);
  const iconPart = icon ? <span className="text-slate-500 [&_svg]:size-4">{icon}</span> : null;
  if (!live.ready) {
    return (
      <StaticSelectTrigger
        id={id}
        className={className}
        disabled={disabled}
        empty={!value}
        // The select opens as the button is pressed: replaced, the button gets no click.
        onPointerDown={(event) => !disabled && event.button === 0 && live.wake('pointer')}
        onClick={() => !disabled && live.wake('pointer')}
        onFocus={() => live.wake('focus')}
        {...aria}
      >
        {iconPart}
        <span className="min-w-0 flex-1 truncate text-left">
          <span style={{ pointerEvents: 'none' }}>{value ? shownLabel : placeholder}</span>
        </span>
      </StaticSelectTrigger>
    );
  }
  return (
    // Always controlled: an empty value shows the placeholder.
    <RadixSelect.Root
      value={value ?? ''}
      onValueChange={onValueChange}
      disabled={disabled}
      name={name}
      defaultOpen={live.wokenBy === 'pointer'}
      onOpenChange={(open) => open && listReady.now()}
    >
      <SelectTrigger ref={trigger} id={id} className={className} onFocus={listReady.now} {...aria}>
        {iconPart}
        <span className="min-w-0 flex-1 truncate text-left">
          <RadixSelect.Value placeholder={placeholder}>{shownLabel}</RadixSelect.Value>
        </span>
      </SelectTrigger>
      {listReady.ready || live.wokenBy === 'pointer' ? (
        <SelectContent>
          {options?.map((option) => (
            <SelectItem key={option.value} value={option.value} disabled={option.disabled}>
              {option.label}
            </SelectItem>
          ))}
          {children}
        </SelectContent>
      ) : null}
    </RadixSelect.Root>
  );
}

type Waker = 'pointer' | 'focus';

/**
 * Whether the Radix select is mounted yet. Mounting it sets its state from its refs and
 * layout effects, which makes React render it again at once and run every effect waiting in
 * the same task: in a screen's first commit, that made the commit one long task. When the
 * trigger can show its text by itself (`deferrable`), a plain button that looks the same
 * stands in for it until it is used: pressed, the select replaces it open; focused, the
 * select replaces it and takes the focus.
 */
function useLiveSelect(deferrable: boolean): { ready: boolean; wokenBy: Waker | null; wake: (by: Waker) => void } {
  const [wokenBy, setWokenBy] = useState<Waker | null>(null);
  return { ready: wokenBy !== null || !deferrable, wokenBy, wake: (by) => setWokenBy((current) => current ?? by) };
}

/**
 * Whether a select's list is built yet. Closed, the Radix list renders its items into a
 * detached fragment, and building the list of a select with many items is a long task of
 * its own. When the trigger can show its text without the items (`deferrable`), the list is
 * built when the select first takes the focus (typing on a closed select picks an item,
 * which needs the list) or opens.
 */
function useListReady(deferrable: boolean): { ready: boolean; now: () => void } {
  const [ready, setReady] = useState(!deferrable);
  return { ready: ready || !deferrable, now: () => setReady(true) };
}

const triggerClasses = (className?: string) =>
  cn(
    'flex h-10 w-full items-center gap-2 rounded-md border border-slate-300 bg-white px-3 text-sm text-slate-900 shadow-xs',
    'focus:border-brand-500 focus:outline-none focus:ring-2 focus:ring-brand-500/25',
    'disabled:cursor-not-allowed disabled:bg-slate-100 disabled:text-slate-500 data-[placeholder]:text-slate-400',
    'aria-[invalid=true]:border-red-500',
    className,
  );

const chevron = <ChevronDown className="size-4 shrink-0 text-slate-500" aria-hidden />;

/** The closed trigger as the Radix select renders it, without the select behind it. */
function StaticSelectTrigger({
  empty,
  disabled,
  className,
  children,
  ...props
}: ComponentPropsWithoutRef<'button'> & { empty: boolean }) {
  return (
    <button
      type="button"
      role="combobox"
      aria-expanded={false}
      aria-autocomplete="none"
      disabled={disabled}
      data-state="closed"
      data-disabled={disabled ? '' : undefined}
      data-placeholder={empty ? '' : undefined}
      className={triggerClasses(className)}
      {...props}
    >
      {children}
      {chevron}
    </button>
  );
}

export const SelectTrigger = forwardRef<HTMLButtonElement, ComponentPropsWithoutRef<typeof RadixSelect.Trigger>>(
  function SelectTrigger({ className, children, ...props }, ref) {
    return (
      <RadixSelect.Trigger ref={ref} className={triggerClasses(className)} {...props}>
        {children}
        <RadixSelect.Icon asChild>{chevron}</RadixSelect.Icon>
      </RadixSelect.Trigger>
    );
  },
);

export function SelectContent({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <RadixSelect.Portal>
      <RadixSelect.Content
        position="popper"
        sideOffset={4}
        className={cn(
          'z-50 max-h-[min(24rem,var(--radix-select-content-available-height))] min-w-[var(--radix-select-trigger-width)] overflow-hidden',
          'rounded-md border border-slate-200 bg-white shadow-lg',
          className,
        )}
      >
        <RadixSelect.Viewport className="p-1">{children}</RadixSelect.Viewport>
      </RadixSelect.Content>
    </RadixSelect.Portal>
  );
}

export const SelectItem = forwardRef<HTMLDivElement, ComponentPropsWithoutRef<typeof RadixSelect.Item> & { extra?: ReactNode }>(
  function SelectItem({ className, children, extra, ...props }, ref) {
    return (
      <RadixSelect.Item
        ref={ref}
        className={cn(
          'relative flex cursor-default select-none items-center gap-2 rounded-sm py-2 pr-8 pl-2 text-sm text-slate-800 outline-none',
          'data-[highlighted]:bg-brand-50 data-[highlighted]:text-brand-800 data-[disabled]:pointer-events-none data-[disabled]:opacity-50',
          className,
        )}
        {...props}
      >
        <RadixSelect.ItemText>{children}</RadixSelect.ItemText>
        {extra}
        <span className="absolute right-2 flex size-4 items-center justify-center">
          <RadixSelect.ItemIndicator>
            <Check className="size-4 text-brand-700" aria-hidden />
          </RadixSelect.ItemIndicator>
        </span>
      </RadixSelect.Item>
    );
  },
);

/** A group of items under a heading; without a heading the items simply follow. */
export function SelectGroup({ label, children }: { label?: ReactNode; children: ReactNode }) {
  return (
    <RadixSelect.Group>
      {label ? (
        <RadixSelect.Label className="px-2 pt-2 pb-1 text-xs font-semibold uppercase tracking-wide text-slate-500">
          {label}
        </RadixSelect.Label>
      ) : null}
      {children}
    </RadixSelect.Group>
  );
}
