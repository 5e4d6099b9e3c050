import { useState, type FormEvent } from 'react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { FormField } from '@/components/FormField';
import { Input } from '@/components/Input';
import { Select, SelectGroup, SelectItem } from '@/components/Select';
import { createOrQueue, updateOrQueue } from '@/core/query-cache';
import {
  classroomConfigKey,
  classroomsKey,
  createClassroom,
  getClassroomConfig,
  updateClassroom,
  type Classroom,
  type ClassroomConfig,
} from '@/services/classrooms.service';
import {
  groupSeriesOptions,
  levelGroups,
  pendingClassroom,
  levelRequiresSeries,
  seriesAfterLevel,
  seriesOptionsFor,
  type StoredClass,
} from './classroom-rules';
import { errorText } from './errors';

export interface ClassroomFormDialogProps {
  schoolId: string;
  /** The class being edited; null to create one. */
  classroom: Classroom | null;
  onClose: () => void;
  /** After a success: the page marks its lists stale. */
  onSaved: () => void;
}

/** The class form, in the "Nouvelle classe" or "Modifier la classe" dialog. */
export function ClassroomFormDialog({ schoolId, classroom, onClose, onSaved }: ClassroomFormDialogProps) {
  const editing = classroom !== null;
  const config = useQuery({
    queryKey: classroomConfigKey(schoolId),
    queryFn: () => getClassroomConfig(schoolId),
    staleTime: 0,
    refetchOnMount: 'always',
  });

  const [level, setLevel] = useState(classroom?.level ?? '');
  const [series, setSeries] = useState(classroom?.series ?? '');
  const [section, setSection] = useState(classroom?.section ?? '');
  const [levelError, setLevelError] = useState<string | undefined>();
  const stored: StoredClass | null = classroom ? { level: classroom.level, series: classroom.series } : null;

  const save = useMutation({
    mutationFn: async (): Promise<{ queued: boolean }> => {
      const body = { level, series: series === '' ? null : series, section: section.trim() === '' ? null : section.trim() };
      // Queued offline, an edited row shows its new level, series and section as pending,
      // and a new class shows as a pending row of the cached lists.
      if (editing)
        return updateOrQueue<Classroom>(classroom.id, body, body, classroomsKey(schoolId), () =>
          updateClassroom(classroom.id, body),
        );
      const levels = config.data ?? { levelLabels: {}, levelsByCycle: {} };
      return createOrQueue<Classroom>(
        (tempId) => pendingClassroom(levels, tempId, body),
        (_tempId, row) => createClassroom(schoolId, body, row),
        classroomsKey(schoolId),
      );
    },
    onSuccess: ({ queued }) => {
      toast.success(editing ? 'Classe modifiée avec succès' : 'Classe créée avec succès');
      // A queued change is already shown in the cached lists; reading them again offline would
      // only fail.
      if (!queued) onSaved();
      onClose();
    },
    onError: (error) => toast.error(errorText(error)),
  });

  const chooseLevel = (next: string) => {
    setLevel(next);
    setLevelError(undefined);
    if (config.data) setSeries((current) => seriesAfterLevel(config.data, next, current, stored));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (level === '') {
      setLevelError('Le niveau est requis');
      return;
    }
    save.mutate();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={save.isPending}
      title={editing ? 'Modifier la classe' : 'Nouvelle classe'}
      description={
        editing
          ? `Modifiez les informations de la classe ${classroom.name}.`
          : 'Ajoutez une nouvelle classe à votre établissement.'
      }
      footer={
        <DialogFooter>
          <Button type="submit" form="classroom-form" disabled={!config.data} loading={save.isPending} loadingText="En cours...">
            {editing ? 'Modifier' : 'Créer'}
          </Button>
        </DialogFooter>
      }
    >
      {config.isPending ? (
        <p className="py-6 text-center text-sm text-slate-500">Chargement...</p>
      ) : !config.data ? (
        <p className="py-6 text-center text-sm text-red-700">{errorText(config.error)}</p>
      ) : (
        <form id="classroom-form" onSubmit={submit} className="flex flex-col gap-4 pb-2">
          <FormField label="Niveau" required error={levelError}>
            <Select value={level} onValueChange={chooseLevel} placeholder="Sélectionner un niveau">
              {levelGroups(config.data).map((group) => (
                <SelectGroup key={group.cycle} label={group.label}>
                  {group.levels.map((option) => (
                    <SelectItem key={option.code} value={option.code}>
                      {option.label}
                    </SelectItem>
                  ))}
                </SelectGroup>
              ))}
            </Select>
          </FormField>
          {levelRequiresSeries(config.data, level) ? (
            <SeriesField config={config.data} level={level} stored={stored} value={series} onChange={setSeries} />
          ) : null}
          <FormField label="Groupe">
            <Input
              value={section}
              onChange={(event) => setSection(event.target.value)}
              placeholder="Ex: A, B, 1, 2..."
              maxLength={20}
            />
          </FormField>
        </form>
      )}
    </Dialog>
  );
}

function SeriesField({
  config,
  level,
  stored,
  value,
  onChange,
}: {
  config: ClassroomConfig;
  level: string;
  stored: StoredClass | null;
  value: string;
  onChange: (series: string) => void;
}) {
  const groups = groupSeriesOptions(seriesOptionsFor(config, level, stored));
  const headed = groups.length >= 2;
  return (
    <FormField
      label="Série / Filière"
      required
      hint="Filière absente de la liste ? Activez-la dans Paramètres → Séries / Filières."
    >
      <Select value={value} onValueChange={onChange} placeholder="Sélectionner une série">
        {groups.map((group) => (
          <SelectGroup key={group.category} label={headed ? group.label : undefined}>
            {group.options.map((option) => (
              <SelectItem key={option.code} value={option.code}>
                {`${option.code} - ${option.label}`}
              </SelectItem>
            ))}
          </SelectGroup>
        ))}
      </Select>
    </FormField>
  );
}
