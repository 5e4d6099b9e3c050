import { useState, type FormEvent, type ReactNode } from 'react';
import { useMutation } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Search, UserPlus, UserRoundSearch } from 'lucide-react';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input, Textarea } from '@/components/Input';
import { Select } from '@/components/Select';
import { isApiError } from '@/core/api';
import { utcDateISO } from '@/core/dates';
import { registerTeacher, searchUser, type FoundUser, type RegisterTeacherBody } from '@/services/teachers.service';
import { ContractSection } from './ContractSection';
import { errorText } from './errors';
import {
  addedTeacherText,
  canLeaveStep1,
  canSaveStep2,
  EDUCATION_LEVELS,
  EMPTY_NEW_TEACHER,
  emptyContract,
  existingTeacherBody,
  GENDERS,
  isSearchIdentifier,
  newTeacherBody,
  phoneHint,
  type ContractForm,
  type NewTeacherForm,
} from './teacher-rules';

export interface AddTeacherDialogProps {
  schoolId: string;
  onClose: () => void;
  /** After a success: the page marks its list stale. */
  onSaved: () => void;
}

const NOT_FOUND = 'Aucun utilisateur trouvé avec cet identifiant.';
const SEARCH_FAILED = 'Erreur lors de la recherche. Veuillez réessayer.';

type Mode = 'choice' | 'existing' | 'new';

/** "Ajouter un enseignant": an existing user found by NPI or e-mail, or a new account in two steps. */
export function AddTeacherDialog({ schoolId, onClose, onSaved }: AddTeacherDialogProps) {
  const [mode, setMode] = useState<Mode>('choice');
  const [step, setStep] = useState<1 | 2>(1);
  const [identifier, setIdentifier] = useState('');
  const [searching, setSearching] = useState(false);
  const [searchMessage, setSearchMessage] = useState<string | null>(null);
  const [found, setFound] = useState<FoundUser | null>(null);
  const [person, setPerson] = useState<NewTeacherForm>(EMPTY_NEW_TEACHER);
  const [contract, setContract] = useState<ContractForm>(() => emptyContract(utcDateISO()));

  const save = useMutation({
    mutationFn: (body: RegisterTeacherBody) => registerTeacher(schoolId, body),
    onSuccess: (answer) => {
      toast.success(addedTeacherText(answer));
      onSaved();
      onClose();
    },
    onError: (error) => toast.error(errorText(error, "Impossible d'enregistrer l'enseignant.")),
  });
  const busy = save.isPending;

  const search = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!isSearchIdentifier(identifier) || searching) return;
    setSearching(true);
    setSearchMessage(null);
    try {
      const answer = await searchUser(identifier.trim());
      if (answer?.found && answer.user) setFound(answer.user);
      else setSearchMessage(NOT_FOUND);
    } catch (error) {
      // Nobody with that identifier is not a failure.
      setSearchMessage(isApiError(error) && error.status === 404 ? NOT_FOUND : SEARCH_FAILED);
    } finally {
      setSearching(false);
    }
  };

  const searchAgain = () => {
    setFound(null);
    setIdentifier('');
    setSearchMessage(null);
  };

  const back = () => {
    if (mode === 'existing' && found) {
      setFound(null);
      setContract((current) => ({ ...current, type: '', salary: '', months: [] }));
    } else if (mode === 'new' && step === 2) setStep(1);
    else setMode('choice');
  };

  const setField = (field: keyof NewTeacherForm) => (value: string) => setPerson((current) => ({ ...current, [field]: value }));

  let title = 'Ajouter un enseignant';
  let description = "Choisissez le mode d'ajout";
  let body: ReactNode;
  let footer: ReactNode;

  if (mode === 'choice') {
    body = (
      <div className="flex flex-col gap-3 pb-2">
        <p className="text-sm font-medium text-slate-700">Comment souhaitez-vous ajouter l&apos;enseignant ?</p>
        <ModeButton
          icon={<UserRoundSearch />}
          title="Enseignant déjà inscrit sur Norvane"
          text="Rechercher par NPI ou email pour l'ajouter à l'établissement"
          onClick={() => setMode('existing')}
        />
        <ModeButton
          icon={<UserPlus />}
          title="Nouvel enseignant"
          text="Créer un nouveau compte et l'ajouter à l'établissement"
          onClick={() => {
            setMode('new');
            setStep(1);
          }}
        />
      </div>
    );
    footer = <DialogFooter />;
  } else if (mode === 'existing') {
    title = 'Ajouter un enseignant existant';
    description = found
      ? 'Vérifiez les informations et configurez le contrat'
      : "Recherchez l'enseignant par son NPI ou son email";
    body = found ? (
      <div className="flex flex-col gap-4 pb-2">
        <div className="rounded-lg border border-slate-200 bg-slate-50 p-4 text-sm" aria-label="Enseignant trouvé">
          <p className="font-semibold text-slate-900">
            {found.firstname} {found.lastname}
          </p>
          <p className="text-slate-600">{found.email}</p>
          {found.phone ? <p className="text-slate-600">{found.phone}</p> : null}
          {found.npi ? <p className="text-slate-600">NPI : {found.npi}</p> : null}
          <Button variant="link" size="sm" className="mt-2" onClick={searchAgain} disabled={busy}>
            Rechercher un autre enseignant
          </Button>
        </div>
        <ContractSection value={contract} onChange={setContract} disabled={busy} />
      </div>
    ) : (
      <form onSubmit={search} className="flex flex-col gap-3 pb-2">
        <FormField label="NPI ou Email de l'enseignant">
          <Input
            value={identifier}
            onChange={(event) => {
              setIdentifier(event.target.value);
              setSearchMessage(null);
            }}
            placeholder="NPI (10 chiffres) ou adresse email"
            autoFocus
          />
        </FormField>
        <Button
          type="submit"
          variant="secondary"
          className="self-start"
          disabled={!isSearchIdentifier(identifier)}
          loading={searching}
        >
          <Search aria-hidden />
          Rechercher
        </Button>
        {searchMessage ? (
          <p className="text-sm text-slate-600" role="status">
            {searchMessage}
          </p>
        ) : null}
      </form>
    );
    footer = (
      <StepFooter onBack={back} busy={busy}>
        {found ? (
          <Button
            loading={busy}
            loadingText="Enregistrement..."
            onClick={() => save.mutate(existingTeacherBody(found, contract))}
          >
            Ajouter à l&apos;établissement
          </Button>
        ) : null}
      </StepFooter>
    );
  } else {
    title = `Nouvel enseignant — Étape ${step}/2`;
    description = step === 1 ? "Informations personnelles de l'enseignant" : 'Qualifications et contrat';
    if (step === 1) {
      const phone = phoneHint(person.phone);
      body = (
        <form
          id="new-teacher-step-1"
          className="grid gap-4 pb-2 sm:grid-cols-2"
          onSubmit={(event) => {
            event.preventDefault();
            if (canLeaveStep1(person)) setStep(2);
          }}
        >
          <FormField label="Prénom" required>
            <Input value={person.firstname} onChange={(event) => setField('firstname')(event.target.value)} />
          </FormField>
          <FormField label="Nom" required>
            <Input value={person.lastname} onChange={(event) => setField('lastname')(event.target.value)} />
          </FormField>
          <FormField label="Email" required>
            <Input type="email" value={person.email} onChange={(event) => setField('email')(event.target.value)} />
          </FormField>
          <FormField label="Téléphone" required hint={phone.hint}>
            {(control) => (
              <Input
                {...control}
                inputMode="numeric"
                value={person.phone}
                onChange={(event) => setField('phone')(event.target.value)}
                placeholder="01XXXXXXXX"
                aria-invalid={phone.invalid || undefined}
              />
            )}
          </FormField>
          <FormField label="NPI" required>
            <Input
              inputMode="numeric"
              value={person.npi}
              onChange={(event) => setField('npi')(event.target.value)}
              placeholder="10 chiffres"
              maxLength={10}
            />
          </FormField>
          <FormField label="Date de naissance">
            <Input type="date" value={person.birthDate} onChange={(event) => setField('birthDate')(event.target.value)} />
          </FormField>
          <FormField label="Genre">
            <Select value={person.gender} onValueChange={setField('gender')} options={GENDERS} placeholder="Sélectionner" />
          </FormField>
          <FormField label="Adresse" className="sm:col-span-2">
            <Textarea
              rows={2}
              value={person.address}
              onChange={(event) => setField('address')(event.target.value)}
              placeholder="Adresse de résidence"
            />
          </FormField>
        </form>
      );
      footer = (
        <StepFooter onBack={back} busy={busy}>
          <Button type="submit" form="new-teacher-step-1" disabled={!canLeaveStep1(person)}>
            Suivant
          </Button>
        </StepFooter>
      );
    } else {
      body = (
        <form
          id="new-teacher-step-2"
          className="flex flex-col gap-4 pb-2"
          onSubmit={(event) => {
            event.preventDefault();
            if (canSaveStep2(person) && !busy) save.mutate(newTeacherBody(person, contract));
          }}
        >
          <FormField label="Niveau d'études" required>
            <Select
              value={person.educationLevel}
              onValueChange={setField('educationLevel')}
              placeholder="Sélectionner un niveau"
              options={EDUCATION_LEVELS}
              disabled={busy}
            />
          </FormField>
          <FormField label="Diplôme" required>
            <Input
              value={person.diploma}
              onChange={(event) => setField('diploma')(event.target.value)}
              placeholder="Ex: Licence en Mathématiques"
              disabled={busy}
            />
          </FormField>
          <FormField label="Matières enseignées" required>
            <Input
              value={person.subjects}
              onChange={(event) => setField('subjects')(event.target.value)}
              placeholder="Ex: Mathématiques, Physique-Chimie"
              disabled={busy}
            />
          </FormField>
          <FormField label="Années d'expérience" required>
            <Input
              type="number"
              min={0}
              max={50}
              value={person.yearsOfExperience}
              onChange={(event) => setField('yearsOfExperience')(event.target.value)}
              placeholder="0"
              disabled={busy}
            />
          </FormField>
          <ContractSection value={contract} onChange={setContract} disabled={busy} />
        </form>
      );
      footer = (
        <StepFooter onBack={back} busy={busy}>
          <Button
            type="submit"
            form="new-teacher-step-2"
            disabled={!canSaveStep2(person)}
            loading={busy}
            loadingText="Enregistrement..."
          >
            Enregistrer
          </Button>
        </StepFooter>
      );
    }
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={busy}
      size="lg"
      title={title}
      description={description}
      footer={footer}
    >
      {body}
    </Dialog>
  );
}

function ModeButton({ icon, title, text, onClick }: { icon: ReactNode; title: string; text: string; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex items-start gap-3 rounded-lg border border-slate-200 p-4 text-left hover:border-brand-300 hover:bg-brand-50 focus-visible:outline-2 focus-visible:outline-brand-500"
    >
      <span className="flex size-9 shrink-0 items-center justify-center rounded-full bg-brand-50 text-brand-700 [&_svg]:size-5">
        {icon}
      </span>
      <span>
        <span className="block text-sm font-semibold text-slate-900">{title}</span>
        <span className="block text-sm text-slate-500">{text}</span>
      </span>
    </button>
  );
}

/** "Retour" on the left of the step's action; both wait while the request runs. */
function StepFooter({ onBack, busy, children }: { onBack: () => void; busy: boolean; children?: ReactNode }) {
  return (
    <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
      <Button variant="secondary" onClick={onBack} disabled={busy}>
        Retour
      </Button>
      {children}
    </div>
  );
}
