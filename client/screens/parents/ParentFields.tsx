import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select } from '@/components/Select';
import type { ParentFieldErrors, ParentFieldName, ParentFieldValues } from './parent-fields';

export interface ParentFieldsProps {
  values: ParentFieldValues;
  errors: ParentFieldErrors;
  onChange: (field: ParentFieldName, value: string) => void;
  disabled?: boolean;
}

const SMARTPHONE_ANSWERS = [
  { value: 'yes', label: 'Oui' },
  { value: 'no', label: 'Non' },
];

/**
 * The parent block of a form: NPI, names, phone, e-mail and smartphone, each with its message
 * under it. The form validates it with `validateParentFields` and sends `parentFieldsBody`.
 */
export function ParentFields({ values, errors, onChange, disabled = false }: ParentFieldsProps) {
  const text = (field: ParentFieldName) => ({
    value: values[field],
    disabled,
    onChange: (event: { target: { value: string } }) => onChange(field, event.target.value),
  });
  return (
    <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
      <FormField label="Numéro NPI" required error={errors.npiNumber} className="sm:col-span-2">
        <Input {...text('npiNumber')} placeholder="10 chiffres" maxLength={10} inputMode="numeric" />
      </FormField>
      <FormField label="Nom du parent" required error={errors.parentLastname}>
        <Input {...text('parentLastname')} placeholder="Nom de famille" autoComplete="off" />
      </FormField>
      <FormField label="Prénom du parent" required error={errors.parentFirstname}>
        <Input {...text('parentFirstname')} placeholder="Prénom" autoComplete="off" />
      </FormField>
      <FormField label="Téléphone du parent" required error={errors.parentPhone}>
        <Input {...text('parentPhone')} placeholder="Téléphone" type="tel" />
      </FormField>
      <FormField label="Email" error={errors.parentEmail}>
        <Input {...text('parentEmail')} placeholder="parent@exemple.bj" type="email" />
      </FormField>
      <FormField
        label="Le parent possède-t-il un smartphone ?"
        required
        error={errors.parentHasSmartphone}
        hint="Utile pour savoir si le parent peut utiliser l'application mobile."
        className="sm:col-span-2"
      >
        {(control) => (
          <Select
            {...control}
            value={values.parentHasSmartphone}
            onValueChange={(value) => onChange('parentHasSmartphone', value)}
            placeholder="Sélectionnez"
            options={SMARTPHONE_ANSWERS}
            disabled={disabled}
          />
        )}
      </FormField>
    </div>
  );
}
