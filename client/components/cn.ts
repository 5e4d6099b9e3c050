import { clsx, type ClassValue } from 'clsx';
import { createTailwindMerge } from 'tailwind-merge';
import classGroups from 'virtual:class-groups';

// tailwind-merge merges by the class groups of the classes the sources use, found at build
// time (build-tools/class-groups-plugin.ts): its default configuration made the first call
// build a lookup of every Tailwind class there is.
const merge = createTailwindMerge(() => classGroups);

/** Joins class names and lets later Tailwind classes override earlier ones. */
export function cn(...inputs: ClassValue[]): string {
  return merge(clsx(inputs));
}
