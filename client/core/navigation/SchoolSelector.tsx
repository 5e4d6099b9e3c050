import { Building2 } from 'lucide-react';
import { Select, SelectItem } from '@/components/Select';
import { Badge } from '@/components/Badge';
import { cn } from '@/components/cn';
import type { AvailableSchool } from './management-context';

export interface SchoolSelectorProps {
  schools: readonly AvailableSchool[] | undefined;
  selectedId: string | null | undefined;
  onChange: (schoolId: string) => void;
  className?: string;
}

/** The school choice of the management screens; nothing for one school or none. */
export function SchoolSelector({ schools, selectedId, onChange, className }: SchoolSelectorProps) {
  if (!schools || schools.length <= 1) return null;
  const current = schools.find((school) => school.id === selectedId);
  return (
    <Select
      value={current ? current.id : undefined}
      onValueChange={onChange}
      placeholder="Sélectionner une école"
      icon={<Building2 />}
      valueLabel={current?.name}
      aria-label="École"
      className={cn('w-full sm:w-72', className)}
    >
      {schools.map((school) => (
        <SelectItem
          key={school.id}
          value={school.id}
          extra={
            school.roleLabels && school.roleLabels.length > 0 ? (
              <span className="ml-auto flex flex-wrap justify-end gap-1">
                {school.roleLabels.map((label) => (
                  <Badge key={label} tone="brand" className="px-1.5 text-[10px]">
                    {label}
                  </Badge>
                ))}
              </span>
            ) : null
          }
        >
          {school.name}
        </SelectItem>
      ))}
    </Select>
  );
}
