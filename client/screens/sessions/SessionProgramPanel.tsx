// The programme of the session's course for its class, as a tree: the teacher ticks the
// leaves this session covered. Leaves closed by other sessions are hidden.
import { useEffect, useState } from 'react';
import { toast } from 'sonner';
import { Check, ChevronDown, ChevronRight } from 'lucide-react';
import { Badge, type BadgeTone } from '@/components/Badge';
import { Card, CardContent, CardHeader } from '@/components/Card';
import { cn } from '@/components/cn';
import { Skeleton } from '@/components/Skeleton';
import { getProgram, putProgramItems, type Program } from '@/services/sessions.service';
import { branchLabel, isCoveredHere, PACING_LABELS, toggledLeafIds, visibleProgram, type ProgramNode } from './session-rules';

const PACING_TONES: Record<string, BadgeTone> = { behind: 'danger', ahead: 'info', on_track: 'success' };
export const PROGRAM_HELP =
  "Cochez le(s) élément(s) travaillé(s) pendant cette séance. Un élément peut s'étaler sur plusieurs séances : il est clôturé quand vous passez au suivant.";

interface Props {
  sessionId: string;
  classroomId: string;
  courseId: string;
  readOnly: boolean;
}

export function SessionProgramPanel({ sessionId, classroomId, courseId, readOnly }: Props) {
  const [program, setProgram] = useState<Program | null>(null);
  const [state, setState] = useState<'loading' | 'ready' | 'hidden'>('loading');
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let alive = true;
    getProgram(classroomId, courseId)
      .then((answer) => {
        if (!alive) return;
        setProgram(answer);
        setState('ready');
      })
      .catch(() => alive && setState('hidden'));
    return () => {
      alive = false;
    };
  }, [classroomId, courseId]);

  if (state === 'hidden') return null;
  if (state === 'loading' || !program) {
    return (
      <Card aria-busy>
        <CardHeader title="Programme" />
        <CardContent className="space-y-2">
          <Skeleton className="h-5 w-2/3" />
          <Skeleton className="h-5 w-1/2" />
        </CardContent>
      </Card>
    );
  }

  const toggle = async (leafId: string) => {
    if (saving || readOnly) return;
    setSaving(true);
    try {
      setProgram(await putProgramItems(sessionId, toggledLeafIds(program.items, sessionId, leafId)));
    } catch {
      toast.error("Impossible d'enregistrer la progression");
    } finally {
      setSaving(false);
    }
  };

  const pacing = program.pacing;
  const nodes = visibleProgram(program.items ?? [], sessionId);
  return (
    <Card>
      <CardHeader
        title="Programme"
        actions={
          <>
            {pacing?.status && PACING_LABELS[pacing.status] ? (
              <Badge tone={PACING_TONES[pacing.status]}>{PACING_LABELS[pacing.status]}</Badge>
            ) : null}
            <span className="text-sm font-semibold text-slate-700">{program.progressPercent ?? 0}%</span>
          </>
        }
        description={
          pacing?.status ? `${pacing.realHours ?? 0}h passées / ${pacing.plannedHours ?? 0}h prévues` : undefined
        }
      />
      <CardContent className="space-y-3">
        <p className="text-sm text-slate-500">{PROGRAM_HELP}</p>
        {(program.items ?? []).length === 0 ? (
          <p className="text-sm text-slate-500">Aucun élément dans le programme de cette matière.</p>
        ) : nodes.length === 0 ? (
          <p className="text-sm text-slate-500">Tout le programme a déjà été traité.</p>
        ) : (
          <ul role="tree" aria-label="Programme" aria-busy={saving}>
            {nodes.map((node) => (
              <ProgramTreeNode key={node.item.id} node={node} depth={0} sessionId={sessionId} onToggle={toggle} disabled={saving || readOnly} />
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

interface NodeProps {
  node: ProgramNode;
  depth: number;
  sessionId: string;
  disabled: boolean;
  onToggle: (leafId: string) => void;
}

function ProgramTreeNode({ node, depth, sessionId, disabled, onToggle }: NodeProps) {
  const [open, setOpen] = useState(false);
  const { item } = node;
  const indent = { paddingLeft: depth * 16 };
  if (!item.isLeaf) {
    return (
      <li role="treeitem" aria-expanded={open}>
        <button
          type="button"
          className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm font-medium text-slate-800 hover:bg-slate-50"
          style={indent}
          onClick={() => setOpen((value) => !value)}
        >
          {open ? <ChevronDown className="size-4" aria-hidden /> : <ChevronRight className="size-4" aria-hidden />}
          <span className="flex-1">{item.title}</span>
          <span className="text-xs text-slate-500">{branchLabel(node.toTreat)}</span>
        </button>
        {open ? (
          <ul role="group">
            {node.children.map((child) => (
              <ProgramTreeNode key={child.item.id} node={child} depth={depth + 1} sessionId={sessionId} disabled={disabled} onToggle={onToggle} />
            ))}
          </ul>
        ) : null}
      </li>
    );
  }
  const covered = isCoveredHere(item, sessionId);
  const amber = !covered && item.status === 'in_progress';
  const count = item.sessionCount ?? 0;
  return (
    <li role="treeitem" aria-selected={covered}>
      <button
        type="button"
        role="checkbox"
        aria-checked={covered}
        aria-disabled={disabled}
        className={cn(
          'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm',
          covered ? 'bg-green-50 text-green-800' : amber ? 'bg-amber-50 text-amber-900' : 'text-slate-700 hover:bg-slate-50',
        )}
        style={indent}
        onClick={() => !disabled && onToggle(item.id)}
      >
        <span
          className={cn(
            'flex size-4 shrink-0 items-center justify-center rounded border',
            covered ? 'border-green-600 bg-green-600 text-white' : 'border-slate-300 bg-white',
          )}
          aria-hidden
        >
          {covered ? <Check className="size-3" /> : null}
        </span>
        <span className="flex-1">{item.title}</span>
        {count > 0 ? (
          <span className="text-xs text-slate-500">
            {amber ? 'en cours · ' : ''}
            {count} séance(s)
          </span>
        ) : null}
      </button>
    </li>
  );
}
