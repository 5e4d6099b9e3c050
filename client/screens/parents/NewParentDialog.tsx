import { useRef, useState, type FormEvent } from 'react';
import { useMutation } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Search, UserRound } from 'lucide-react';
import { Alert } from '@/components/Alert';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { isQueuedOffline } from '@/core/query-cache';
import { createParent, searchStudent, type FoundStudent } from '@/services/parents.service';
import { errorText } from './errors';
import { EMPTY_PARENT_FIELDS, parentFieldsBody, validateParentFields, type ParentFieldErrors, type ParentFieldName } from './parent-fields';
import { alreadyLinkedText, foundStudentLabel } from './parent-rules';
import { ParentFields } from './ParentFields';

export interface NewParentDialogProps {
  schoolId: string;
  onClose: () => void;
  /** After a creation reached the service: the page reads its list again. */
  onCreated: () => void;
}

const NUMBER_REQUIRED = 'Le numéro matricule ou Educmaster est requis';
const NO_STUDENT = "Veuillez d'abord rechercher et sélectionner un élève.";

/** What the last search answered; `number` is the searched text, the one a creation sends. */
type SearchOutcome =
  | { kind: 'none' }
  | { kind: 'found'; number: string; student: FoundStudent }
  | { kind: 'not-found' }
  | { kind: 'failed'; message: string };

/** "Nouveau parent": find a pupil by its number, then the parent's fields. */
export function NewParentDialog({ schoolId, onClose, onCreated }: NewParentDialogProps) {
  const [number, setNumber] = useState('');
  const [numberError, setNumberError] = useState<string | undefined>();
  const [outcome, setOutcome] = useState<SearchOutcome>({ kind: 'none' });
  const [searching, setSearching] = useState(false);
  const [fields, setFields] = useState(EMPTY_PARENT_FIELDS);
  const [errors, setErrors] = useState<ParentFieldErrors>({});
  const [failure, setFailure] = useState<string | null>(null);
  // Each search and each edit of the number moves this on, so a late answer to an older
  // search is dropped.
  const searchRound = useRef(0);

  const found = outcome.kind === 'found' ? outcome : null;

  const changeNumber = (text: string) => {
    setNumber(text);
    setNumberError(undefined);
    // The pupil found belongs to the number searched: another number must be searched again.
    searchRound.current += 1;
    setSearching(false);
    setOutcome({ kind: 'none' });
  };

  const search = async () => {
    const typed = number.trim();
    if (typed === '') {
      setNumberError(NUMBER_REQUIRED);
      return;
    }
    const round = ++searchRound.current;
    setSearching(true);
    setFailure(null);
    try {
      const answer = await searchStudent(schoolId, typed);
      if (round !== searchRound.current) return;
      setOutcome(answer.found && answer.student ? { kind: 'found', number: typed, student: answer.student } : { kind: 'not-found' });
    } catch (error) {
      if (round !== searchRound.current) return;
      setOutcome({ kind: 'failed', message: errorText(error, 'Erreur lors de la recherche.') });
    } finally {
      if (round === searchRound.current) setSearching(false);
    }
  };

  const create = useMutation({
    mutationFn: (studentNumber: string) => createParent(schoolId, { studentNumber, ...parentFieldsBody(fields) }),
    onSuccess: (answer) => {
      // Queued offline, the queue's own toast tells; the list shows the parent once replayed.
      if (!isQueuedOffline(answer)) {
        toast.success('Parent enregistré', answer?.message ? { description: answer.message } : undefined);
        onCreated();
      }
      onClose();
    },
    onError: (error) => setFailure(errorText(error, 'Erreur lors de la création du parent')),
  });

  const changeField = (field: ParentFieldName, value: string) => {
    setFields((current) => ({ ...current, [field]: value }));
    setErrors((current) => ({ ...current, [field]: undefined }));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (create.isPending) return;
    if (!found) {
      setFailure(NO_STUDENT);
      return;
    }
    const problems = validateParentFields(fields);
    setErrors(problems);
    if (Object.keys(problems).length > 0) return;
    setFailure(null);
    create.mutate(found.number);
  };

  const linked = found ? alreadyLinkedText(found.student) : null;

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={create.isPending}
      size="lg"
      title="Nouveau parent"
      description="Recherchez un élève par son numéro matricule ou Educmaster, puis renseignez les informations du parent."
      footer={
        <DialogFooter>
          <Button type="submit" form="new-parent-form" disabled={!found} loading={create.isPending} loadingText="Enregistrement...">
            Enregistrer le parent
          </Button>
        </DialogFooter>
      }
    >
      <form id="new-parent-form" noValidate onSubmit={submit} className="flex flex-col gap-5 pb-2">
        <div className="flex flex-col gap-3">
          <div className="flex items-start gap-2">
            <FormField label="Numéro matricule ou Educmaster de l'élève" required error={numberError} className="flex-1">
              <Input
                value={number}
                onChange={(event) => changeNumber(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key !== 'Enter') return;
                  event.preventDefault();
                  void search();
                }}
                placeholder="Ex : 2412345678"
                autoComplete="off"
              />
            </FormField>
            <Button variant="secondary" className="mt-7 h-10" onClick={() => void search()} loading={searching} loadingText="Recherche...">
              <Search aria-hidden />
              Rechercher
            </Button>
          </div>
          {found ? (
            <div className="rounded-md border border-green-200 bg-green-50 p-3 text-sm text-green-900" role="status">
              <p className="flex items-center gap-2 font-medium">
                <UserRound className="size-4" aria-hidden />
                {foundStudentLabel(found.student)}
              </p>
              {linked ? <p className="mt-1 text-green-800">{linked}</p> : null}
            </div>
          ) : null}
          {outcome.kind === 'not-found' ? (
            <Alert tone="warning">Aucun élève trouvé avec ce numéro dans cette école.</Alert>
          ) : null}
          {outcome.kind === 'failed' ? <Alert tone="danger">{outcome.message}</Alert> : null}
        </div>

        <fieldset disabled={!found} className="min-w-0">
          <legend className="sr-only">Informations du parent</legend>
          <ParentFields values={fields} errors={errors} onChange={changeField} disabled={!found} />
        </fieldset>

        {failure ? <Alert tone="danger">{failure}</Alert> : null}
      </form>
    </Dialog>
  );
}
