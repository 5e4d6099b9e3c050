import type { InputHTMLAttributes } from 'react';
import { Search } from 'lucide-react';
import { cn } from './cn';
import { Input } from './Input';

/** A search box: the text input with a magnifier on its left. `className` places the box. */
export function SearchInput({ className, ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <div className={cn('relative', className)}>
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
      <Input {...props} className="pl-9" />
    </div>
  );
}
