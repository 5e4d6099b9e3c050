import type { HTMLAttributes } from 'react';
import { cva, type VariantProps } from 'class-variance-authority';
import { cn } from './cn';

export const badgeVariants = cva('inline-flex items-center gap-1 whitespace-nowrap rounded-full font-medium [&_svg]:size-3.5', {
  variants: {
    tone: {
      neutral: 'bg-slate-100 text-slate-700 ring-1 ring-inset ring-slate-200',
      brand: 'bg-brand-50 text-brand-700 ring-1 ring-inset ring-brand-200',
      success: 'bg-green-50 text-green-700 ring-1 ring-inset ring-green-200',
      warning: 'bg-amber-50 text-amber-800 ring-1 ring-inset ring-amber-200',
      danger: 'bg-red-50 text-red-700 ring-1 ring-inset ring-red-200',
      info: 'bg-blue-50 text-blue-700 ring-1 ring-inset ring-blue-200',
      purple: 'bg-purple-50 text-purple-700 ring-1 ring-inset ring-purple-200',
      pink: 'bg-pink-50 text-pink-700 ring-1 ring-inset ring-pink-200',
      solid: 'bg-brand-700 text-white',
    },
    size: {
      sm: 'px-2 py-0.5 text-xs',
      md: 'px-2.5 py-0.5 text-sm',
    },
  },
  defaultVariants: { tone: 'neutral', size: 'sm' },
});

export type BadgeTone = NonNullable<VariantProps<typeof badgeVariants>['tone']>;

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement>, VariantProps<typeof badgeVariants> {}

/** A small rounded pill carrying a status in words and a semantic colour. */
export function Badge({ className, tone, size, ...props }: BadgeProps) {
  return <span className={cn(badgeVariants({ tone, size }), className)} {...props} />;
}
