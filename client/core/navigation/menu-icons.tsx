import {
  BookOpen,
  Calculator,
  ClipboardList,
  GraduationCap,
  LayoutDashboard,
  Presentation,
  Settings,
  Sun,
  UserRound,
  UsersRound,
  Wallet,
  Banknote,
  type LucideIcon,
} from 'lucide-react';
import type { MenuIcon } from './menus';

export const MENU_ICONS: Record<MenuIcon, LucideIcon> = {
  dashboard: LayoutDashboard,
  pedagogy: BookOpen,
  students: GraduationCap,
  accounting: Calculator,
  teams: UsersRound,
  teachers: Presentation,
  settings: Settings,
  account: UserRound,
  assessment: ClipboardList,
  summer: Sun,
  finances: Banknote,
  fees: Wallet,
};
