import { useState } from 'react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { School } from 'lucide-react';
import { Button } from '@/components/Button';
import { Dialog, DialogFooter } from '@/components/Dialog';
import { EmptyState } from '@/components/EmptyState';
import { FormField } from '@/components/FormField';
import { Select } from '@/components/Select';
import { classroomsAllKey, listAllClassrooms } from '@/services/classrooms.service';
import { downloadPaymentReport } from '@/services/registrations.service';
import { classesOfLevel, errorText, EXPORT_ERROR, levelOptions, paymentReportFileName } from './registration-rules';

export interface PaymentReportDialogProps {
  schoolId: string;
  yearId: string | null;
  onClose: () => void;
}

/** "Exporter l'état de paiement": the payment state of one class, as a PDF. */
export function PaymentReportDialog({ schoolId, yearId, onClose }: PaymentReportDialogProps) {
  const classes = useQuery({
    queryKey: classroomsAllKey(schoolId),
    queryFn: () => listAllClassrooms(schoolId),
    staleTime: 0,
    refetchOnMount: 'always',
  });
  const [level, setLevel] = useState('');
  const [classroomId, setClassroomId] = useState('');
  const all = classes.data?.items ?? [];
  const ofLevel = classesOfLevel(all, level);
  const chosen = ofLevel.find((c) => c.id === classroomId);

  const exportPdf = useMutation({
    mutationFn: () => downloadPaymentReport(schoolId, chosen!.id, yearId, paymentReportFileName(chosen!.fullName)),
    onSuccess: () => {
      toast.success('État de paiement exporté');
      onClose();
    },
    onError: (error) => toast.error(errorText(error, EXPORT_ERROR)),
  });

  const noClass = classes.isSuccess && all.length === 0;
  const title = "Exporter l'état de paiement";
  const description =
    'Sélectionnez la classe pour générer le PDF des états de paiement des élèves (total à payer, montant payé, reste, échéances et contact parent).';

  if (noClass) {
    return (
      <Dialog
        open
        onOpenChange={(open) => !open && onClose()}
        title={title}
        description={description}
        footer={
          <div className="flex justify-end">
            <Button variant="secondary" onClick={onClose}>
              Fermer
            </Button>
          </div>
        }
      >
        <EmptyState
          icon={<School />}
          title="Aucune classe disponible"
          description="Aucune classe n'a encore été créée pour cette école. Créez d'abord une classe pour pouvoir exporter un état de paiement."
        />
      </Dialog>
    );
  }

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      busy={exportPdf.isPending}
      title={title}
      description={description}
      footer={
        <DialogFooter>
          <Button disabled={!chosen} loading={exportPdf.isPending} loadingText="Génération..." onClick={() => exportPdf.mutate()}>
            Exporter en PDF
          </Button>
        </DialogFooter>
      }
    >
      <div className="flex flex-col gap-4 pb-2">
        <FormField label="Niveau">
          <Select
            value={level}
            onValueChange={(value) => {
              setLevel(value);
              setClassroomId('');
            }}
            placeholder={classes.isPending ? 'Chargement...' : 'Sélectionner un niveau'}
            disabled={classes.isPending}
            options={levelOptions(all)}
          />
        </FormField>
        <FormField label="Classe">
          <Select
            value={classroomId}
            onValueChange={setClassroomId}
            placeholder="Sélectionner une classe"
            disabled={level === ''}
            options={ofLevel.map((c) => ({ value: c.id, label: c.fullName }))}
          />
        </FormField>
      </div>
    </Dialog>
  );
}
