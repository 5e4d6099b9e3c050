import { forwardRef, useEffect, useLayoutEffect, useRef, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { cva, type VariantProps } from 'class-variance-authority';
import { Slot } from 'radix-ui';
import { cn } from './cn';
import { watchWidth } from './idle-width';
import { Spinner } from './Spinner';

export const buttonVariants = cva(
  'inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-md font-medium transition-colors ' +
    'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand-500 ' +
    'disabled:pointer-events-none disabled:opacity-55 [&_svg]:shrink-0',
  {
    variants: {
      variant: {
        primary: 'bg-brand-700 text-white shadow-sm hover:bg-brand-800 active:bg-brand-900',
        secondary: 'border border-slate-300 bg-white text-slate-800 shadow-sm hover:bg-slate-50 active:bg-slate-100',
        ghost: 'text-slate-700 hover:bg-slate-100 active:bg-slate-200',
        destructive: 'bg-red-600 text-white shadow-sm hover:bg-red-700 active:bg-red-800',
        link: 'h-auto px-0 text-brand-600 underline-offset-4 hover:underline',
      },
      size: {
        sm: 'h-8 px-3 text-sm [&_svg]:size-4',
        md: 'h-9 px-4 text-sm [&_svg]:size-4',
        lg: 'h-11 px-5 text-base [&_svg]:size-5',
        icon: 'size-9 [&_svg]:size-5',
      },
    },
    defaultVariants: { variant: 'primary', size: 'md' },
  },
);

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement>, VariantProps<typeof buttonVariants> {
  /** Shows a spinner and the busy text, disables the button and keeps its width. */
  loading?: boolean;
  /** Text shown while loading ("Enregistrement..."); the label stays when absent. */
  loadingText?: ReactNode;
  /** Renders the only child (a link, for example) with the button's look. */
  asChild?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { className, variant, size, loading = false, loadingText, asChild = false, disabled, children, style, type, ...props },
  forwardedRef,
) {
  const innerRef = useRef<HTMLButtonElement | null>(null);
  const idleWidth = useRef<number | undefined>(undefined);
  const busy = useRef(loading);

  // Remember the idle width so that the busy state never makes the button shrink.
  useLayoutEffect(() => {
    busy.current = loading;
  });
  useEffect(() => {
    const node = innerRef.current;
    if (!node || asChild) return;
    return watchWidth(node, (width) => {
      if (!busy.current) idleWidth.current = Math.round(width) || undefined;
    });
  }, [asChild]);

  const setRefs = (node: HTMLButtonElement | null) => {
    innerRef.current = node;
    if (typeof forwardedRef === 'function') forwardedRef(node);
    else if (forwardedRef) forwardedRef.current = node;
  };

  if (asChild) {
    return (
      <Slot.Root ref={setRefs} className={cn(buttonVariants({ variant, size }), className)} style={style} {...props}>
        {children}
      </Slot.Root>
    );
  }

  return (
    <button
      ref={setRefs}
      type={type ?? 'button'}
      className={cn(buttonVariants({ variant, size }), loading && 'disabled:opacity-80', className)}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      style={loading && idleWidth.current ? { minWidth: idleWidth.current, ...style } : style}
      {...props}
    >
      {loading ? (
        <>
          <Spinner />
          {loadingText ?? children}
        </>
      ) : (
        children
      )}
    </button>
  );
});
