// Rules of the recruitment tab: the recruitment settings form and the teacher document form.
import type {
  TeacherDocumentFields,
  TeacherRecruitmentFields,
  TeacherRecruitmentSettings,
} from '@/services/staff-settings.service';

export interface RecruitmentForm {
  recruitmentEnabled: boolean;
  /** "YYYY-MM-DDTHH:MM", as the date and time inputs hold it. */
  recruitmentStartAt: string;
  recruitmentEndAt: string;
  maxApplications: string;
  welcomeMessage: string;
}

/** A stored date-time cut to the minute for its input. */
const forInput = (value: string | null | undefined) => (value ? value.slice(0, 16) : '');

export function recruitmentFormFrom(settings: TeacherRecruitmentSettings | null | undefined): RecruitmentForm {
  return {
    recruitmentEnabled: settings?.recruitmentEnabled ?? false,
    recruitmentStartAt: forInput(settings?.recruitmentStartAt),
    recruitmentEndAt: forInput(settings?.recruitmentEndAt),
    maxApplications:
      settings?.maxApplications === null || settings?.maxApplications === undefined ? '' : String(settings.maxApplications),
    welcomeMessage: settings?.welcomeMessage ?? '',
  };
}

const orNull = (text: string) => (text.trim() === '' ? null : text.trim());

/** The five fields as sent: empty values as null, the limit as an integer. */
export function recruitmentBody(form: RecruitmentForm): TeacherRecruitmentFields {
  const limit = form.maxApplications.trim();
  const parsed = /^\d+$/.test(limit) ? Number(limit) : null;
  return {
    recruitmentEnabled: form.recruitmentEnabled,
    recruitmentStartAt: orNull(form.recruitmentStartAt),
    recruitmentEndAt: orNull(form.recruitmentEndAt),
    maxApplications: parsed,
    welcomeMessage: orNull(form.welcomeMessage),
  };
}

export const DOCUMENT_NAME_REQUIRED = 'Le nom du document est requis';

/** The document as sent, or the refusal of a blank name. */
export function documentBody(form: TeacherDocumentFields): TeacherDocumentFields | { refusal: string } {
  const name = form.name.trim();
  if (name === '') return { refusal: DOCUMENT_NAME_REQUIRED };
  return { name, description: orNull(form.description ?? ''), isRequired: form.isRequired };
}

export function deleteDocumentText(name: string): string {
  return `Etes-vous sur de vouloir supprimer le document "${name}"? Cette action est irreversible.`;
}
