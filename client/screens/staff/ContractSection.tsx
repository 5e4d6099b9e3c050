import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { PaidMonthsSelector } from '@/components/PaidMonthsSelector';
import { Select } from '@/components/Select';
import type { ContractType } from '@/services/teachers.service';
import { CONTRACT_TYPES, type ContractForm } from './teacher-rules';

export interface ContractSectionProps {
  value: ContractForm;
  onChange: (contract: ContractForm) => void;
  disabled?: boolean;
}

/** "Contrat (optionnel)": the type, then a permanent's salary and months, or the type's pay rule, and the start date. */
export function ContractSection({ value, onChange, disabled }: ContractSectionProps) {
  const type = CONTRACT_TYPES.find((entry) => entry.value === value.type);
  return (
    <section className="flex flex-col gap-4 rounded-lg border border-slate-200 p-4" aria-label="Contrat (optionnel)">
      <h3 className="text-sm font-semibold text-slate-900">Contrat (optionnel)</h3>
      <FormField label="Type de contrat">
        <Select
          value={value.type}
          onValueChange={(next) => onChange({ ...value, type: next as ContractType })}
          placeholder="Sélectionner un type"
          options={CONTRACT_TYPES.map((entry) => ({ value: entry.value, label: entry.label }))}
          disabled={disabled}
        />
      </FormField>
      {value.type === 'permanent' ? (
        <>
          <FormField label="Salaire mensuel (FCFA)">
            <Input
              inputMode="numeric"
              value={value.salary}
              onChange={(event) => onChange({ ...value, salary: event.target.value.replace(/\D/g, '') })}
              placeholder="Ex: 150000"
              disabled={disabled}
            />
          </FormField>
          <PaidMonthsSelector value={value.months} onChange={(months) => onChange({ ...value, months })} disabled={disabled} />
        </>
      ) : type?.rule ? (
        <p className="rounded-md bg-slate-50 p-3 text-sm text-slate-600">{type.rule}</p>
      ) : null}
      {value.type !== '' ? (
        <FormField label="Date de début du contrat">
          <Input
            type="date"
            value={value.startDate}
            onChange={(event) => onChange({ ...value, startDate: event.target.value })}
            disabled={disabled}
          />
        </FormField>
      ) : null}
    </section>
  );
}
