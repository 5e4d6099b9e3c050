import type { HTMLAttributes } from 'react';
import { cn } from './cn';

/** A grey placeholder block with the shape of the content that is loading. */
export function Skeleton({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div aria-hidden className={cn('animate-pulse rounded-md bg-slate-200/80', className)} {...props} />;
}
