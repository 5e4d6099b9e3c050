import { useEffect, useState, type ReactNode } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Check, ChevronDown, ChevronRight, Circle, CircleCheck, Pencil, Plus, Trash2, X } from 'lucide-react';
import { Badge } from '@/components/Badge';
import { Button } from '@/components/Button';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Dialog } from '@/components/Dialog';
import { Input, Textarea } from '@/components/Input';
import { ProgressBar } from '@/components/ProgressBar';
import { Skeleton } from '@/components/Skeleton';
import {
  addProgramItem,
  deleteProgramItem,
  deleteSubjectProgram,
  getSubjectProgram,
  openSubjectProgram,
  programKeys,
  updateProgramDescription,
  updateProgramItem,
  type ProgramItem,
  type SubjectProgram,
  type SubjectProgramSummary,
} from '@/services/programs.service';
import { errorText } from './errors';
import { descriptionChange, durationChange, leafStatusTone, pacingBadge, renameChange } from './program-rules';

interface EditorProps {
  schoolId: string;
  classroom: { id: string; fullName: string };
  subject: SubjectProgramSummary;
  onClose: () => void;
}

/** What the editor's parts share: whether a change runs, and how to run one. */
interface Editing {
  programId: string;
  saving: boolean;
  /** Runs a change; its answer replaces the programme. Resolves false on failure. */
  run: (change: () => Promise<SubjectProgram>) => Promise<boolean>;
  confirmDelete: (item: ProgramItem) => void;
}

const failure = (error: unknown) => toast.error('Erreur', { description: errorText(error) });

/** The programme of one subject of a class: its chapters, sub-items and durations. */
export function ProgramEditorDialog({ schoolId, classroom, subject, onClose }: EditorProps) {
  const queryClient = useQueryClient();
  const key = ['subject-program-editor', schoolId, classroom.id, subject.course.id] as const;
  const listKey = programKeys.subjectPrograms(schoolId, classroom.id);
  const existingId = subject.program?.id ?? null;
  const program = useQuery({
    queryKey: key,
    // A subject without programme has one opened (created) for it.
    queryFn: async () => {
      const answer = existingId ? await getSubjectProgram(existingId) : await openSubjectProgram(schoolId, classroom.id, subject.course.id);
      if (!existingId) void queryClient.invalidateQueries({ queryKey: listKey });
      return answer;
    },
    retry: false,
    staleTime: 0,
    gcTime: 0,
  });
  const [saving, setSaving] = useState(false);
  const [deletingItem, setDeletingItem] = useState<ProgramItem | null>(null);
  const [deletingProgram, setDeletingProgram] = useState(false);

  // A failed read is reported as the changes are.
  useEffect(() => {
    if (program.error) failure(program.error);
  }, [program.error]);

  const run: Editing['run'] = async (change) => {
    setSaving(true);
    try {
      queryClient.setQueryData(key, await change());
      return true;
    } catch (error) {
      failure(error);
      return false;
    } finally {
      setSaving(false);
      void queryClient.invalidateQueries({ queryKey: listKey });
    }
  };
  const data = program.data;
  const editing: Editing = { programId: data?.id ?? '', saving, run, confirmDelete: setDeletingItem };

  const removeProgram = async () => {
    if (!data) return;
    setSaving(true);
    try {
      await deleteSubjectProgram(data.id);
    } catch (error) {
      failure(error);
      throw error;
    } finally {
      setSaving(false);
      void queryClient.invalidateQueries({ queryKey: listKey });
    }
    onClose();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        // Escape in a title being renamed only cancels the rename.
        if (!open && !document.activeElement?.closest('[data-rename]')) onClose();
      }}
      title={`Programme — ${subject.course.name}`}
      description={classroom.fullName}
      size="lg"
      busy={saving}
      footer={
        <div className="flex items-center justify-between gap-2">
          <Button variant="destructive" size="sm" disabled={!data || saving} onClick={() => setDeletingProgram(true)}>
            <Trash2 />
            Supprimer le programme
          </Button>
          <div className="flex items-center gap-3">
            {saving ? (
              <span className="text-sm text-slate-500" role="status">
                Enregistrement...
              </span>
            ) : null}
            <Button variant="secondary" disabled={saving} onClick={onClose}>
              Fermer
            </Button>
          </div>
        </div>
      }
    >
      {data ? (
        <ProgramBody program={data} editing={editing} />
      ) : (
        <div className="flex flex-col gap-3" aria-busy="true">
          <Skeleton className="h-20 w-full" />
          <Skeleton className="h-10 w-full" />
          <Skeleton className="h-32 w-full" />
        </div>
      )}
      <ConfirmDialog
        open={deletingItem !== null}
        onOpenChange={(open) => !open && setDeletingItem(null)}
        title="Supprimer cet élément"
        description={`« ${deletingItem?.title ?? ''} » et ses sous-éléments seront supprimés. Cette action est irréversible.`}
        confirmLabel="Supprimer"
        onConfirm={async () => {
          const item = deletingItem;
          if (!item || !(await run(() => deleteProgramItem(item.id)))) throw new Error('refused');
        }}
      />
      <ConfirmDialog
        open={deletingProgram}
        onOpenChange={setDeletingProgram}
        title="Supprimer le programme"
        description={`Tout le programme de ${subject.course.name} en ${classroom.fullName} sera supprimé, y compris la progression enregistrée. Cette action est irréversible.`}
        confirmLabel="Supprimer"
        onConfirm={removeProgram}
      />
    </Dialog>
  );
}

function PacingBadge({ status }: { status: string | null | undefined }) {
  const badge = pacingBadge(status);
  return badge ? <Badge tone={badge.tone}>{badge.label}</Badge> : null;
}

function ProgramBody({ program, editing }: { program: SubjectProgram; editing: Editing }) {
  const { pacing } = program;
  return (
    <div className="flex flex-col gap-5">
      <section className="rounded-md border border-slate-200 bg-slate-50 p-3 text-sm text-slate-700" aria-label="Progression">
        <div className="flex items-center gap-2">
          <ProgressBar value={program.progressPercent} label="Progression du programme" />
          <span className="tabular-nums">{`${program.progressPercent}%`}</span>
        </div>
        <p className="mt-1">{`${program.doneLeafCount}/${program.leafCount} élément(s) traité(s)`}</p>
        {pacing ? (
          <div className="mt-1 flex flex-wrap items-center gap-2">
            <span>{`Temps réel: ${pacing.realHours}h / ${pacing.plannedHours}h prévu(s) · ${pacing.sessionCount} séance(s)`}</span>
            <span>{`Contenu traité ${pacing.contentDonePercent}% · temps consommé ${pacing.budgetConsumedPercent}%`}</span>
            <PacingBadge status={pacing.status} />
          </div>
        ) : null}
      </section>

      <Description key={program.description ?? ''} program={program} editing={editing} />

      <section aria-label="Chapitres" className="flex flex-col gap-3">
        <div className="flex items-center justify-between">
          <h3 className="font-semibold text-slate-900">Chapitres</h3>
          <span className="text-xs text-slate-500">Durée prévue en heures</span>
        </div>
        {program.items.length === 0 ? (
          <p className="text-sm text-slate-500">Aucun chapitre. Ajoutez-en un ci-dessous.</p>
        ) : (
          program.items.map((chapter) => <Chapter key={chapter.id} chapter={chapter} editing={editing} />)
        )}
        <AddField
          placeholder="Nouveau chapitre..."
          editing={editing}
          onAdd={(title) => editing.run(() => addProgramItem(editing.programId, title, null))}
        />
      </section>
    </div>
  );
}

function Description({ program, editing }: { program: SubjectProgram; editing: Editing }) {
  const [text, setText] = useState(program.description ?? '');
  return (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-slate-700">
      Description (optionnel)
      <Textarea
        value={text}
        rows={3}
        disabled={editing.saving}
        placeholder="Objectifs, remarques générales sur le programme..."
        onChange={(event) => setText(event.target.value)}
        onBlur={() => {
          const change = descriptionChange(text, program.description);
          if (change !== undefined) void editing.run(() => updateProgramDescription(program.id, change));
        }}
      />
    </label>
  );
}

function Chapter({ chapter, editing }: { chapter: ProgramItem; editing: Editing }) {
  const [open, setOpen] = useState(true);
  const Fold = open ? ChevronDown : ChevronRight;
  const hasReal = (chapter.sessionCount ?? 0) > 0 || pacingBadge(chapter.pacing?.status) !== null;
  return (
    <div className="rounded-md border border-slate-200" role="group" aria-label={chapter.title}>
      <div className="flex flex-wrap items-center gap-2 p-2">
        <Button
          variant="ghost"
          size="icon"
          className="size-8"
          aria-label={open ? 'Replier' : 'Déplier'}
          aria-expanded={open}
          onClick={() => setOpen((current) => !current)}
        >
          <Fold />
        </Button>
        <Title item={chapter} editing={editing} className="font-medium" />
        <Duration key={`${chapter.id}:${chapter.expectedDuration ?? ''}`} item={chapter} editing={editing} />
        {chapter.isLeaf ? (
          <Badge tone={leafStatusTone(chapter.status)}>{chapter.statusLabel}</Badge>
        ) : (
          <span className="text-xs tabular-nums text-slate-600">{`${chapter.doneLeafCount ?? 0}/${chapter.leafCount ?? 0}`}</span>
        )}
      </div>
      {hasReal ? (
        <div className="flex items-center gap-2 px-12 pb-2 text-xs text-slate-600">
          <span>{`Réel ${chapter.realHours ?? 0}h · ${chapter.sessionCount ?? 0} séance(s)`}</span>
          <PacingBadge status={chapter.pacing?.status} />
        </div>
      ) : null}
      {open ? (
        <div className="flex flex-col gap-1 border-t border-slate-100 px-3 py-2 pl-12">
          {chapter.children.map((child) => (
            <div key={child.id} className="flex items-center gap-2" role="group" aria-label={child.title}>
              {child.status === 'done' ? (
                <CircleCheck className="size-4 text-green-600" aria-label="Traité" />
              ) : (
                <Circle className="size-4 text-slate-400" aria-hidden />
              )}
              <Title item={child} editing={editing} className="text-sm" />
              <Badge tone={leafStatusTone(child.status)}>{child.statusLabel}</Badge>
            </div>
          ))}
          <AddField
            placeholder="Nouveau sous-élément..."
            editing={editing}
            onAdd={(title) => editing.run(() => addProgramItem(editing.programId, title, chapter.id))}
          />
        </div>
      ) : null}
    </div>
  );
}

function Title({ item, editing, className }: { item: ProgramItem; editing: Editing; className?: string }) {
  const [renaming, setRenaming] = useState(false);
  const [text, setText] = useState(item.title);
  const cancel = () => {
    setText(item.title);
    setRenaming(false);
  };
  const save = async () => {
    const title = renameChange(text, item.title);
    if (title === null) return cancel();
    if (await editing.run(() => updateProgramItem(item.id, { title }))) setRenaming(false);
  };
  if (renaming)
    return (
      <span className="flex min-w-0 flex-1 items-center gap-1" data-rename>
        <Input
          autoFocus
          value={text}
          aria-label={`Titre — ${item.title}`}
          disabled={editing.saving}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void save();
            if (event.key === 'Escape') cancel();
          }}
        />
        <IconButton label="Valider" disabled={editing.saving} onClick={() => void save()}>
          <Check />
        </IconButton>
        <IconButton label="Annuler" disabled={editing.saving} onClick={cancel}>
          <X />
        </IconButton>
      </span>
    );
  return (
    <span className="flex min-w-0 flex-1 items-center gap-1">
      <span className={`min-w-0 truncate text-slate-900 ${className ?? ''}`}>{item.title}</span>
      <IconButton label={`Renommer ${item.title}`} disabled={editing.saving} onClick={() => setRenaming(true)}>
        <Pencil />
      </IconButton>
      <IconButton label={`Supprimer ${item.title}`} disabled={editing.saving} onClick={() => editing.confirmDelete(item)}>
        <Trash2 />
      </IconButton>
    </span>
  );
}

function IconButton({ label, disabled, onClick, children }: { label: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Button variant="ghost" size="icon" className="size-7 [&_svg]:size-3.5" aria-label={label} disabled={disabled} onClick={onClick}>
      {children}
    </Button>
  );
}

function Duration({ item, editing }: { item: ProgramItem; editing: Editing }) {
  const stored = item.expectedDuration ?? null;
  const [text, setText] = useState(stored === null ? '' : String(stored));
  const commit = () => {
    const change = durationChange(text, stored);
    if (change === undefined) setText(stored === null ? '' : String(stored));
    else void editing.run(() => updateProgramItem(item.id, { expectedDuration: change }));
  };
  return (
    <span className="flex items-center gap-1 text-sm text-slate-600">
      <Input
        type="number"
        min={0}
        step={1}
        className="h-8 w-20"
        aria-label={`Durée prévue — ${item.title}`}
        value={text}
        disabled={editing.saving}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
        }}
      />
      h
    </span>
  );
}

function AddField({ placeholder, editing, onAdd }: { placeholder: string; editing: Editing; onAdd: (title: string) => Promise<boolean> }) {
  const [text, setText] = useState('');
  const add = async () => {
    const title = text.trim();
    if (title === '' || editing.saving) return;
    if (await onAdd(title)) setText('');
  };
  return (
    <div className="flex items-center gap-2">
      <Input
        value={text}
        placeholder={placeholder}
        aria-label={placeholder}
        disabled={editing.saving}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void add();
        }}
      />
      <Button variant="secondary" size="icon" aria-label={`Ajouter — ${placeholder}`} disabled={text.trim() === '' || editing.saving} onClick={() => void add()}>
        <Plus />
      </Button>
    </div>
  );
}
