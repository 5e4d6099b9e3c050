// The report cards of a class and period: their list and summary, computing them, publishing
// or unpublishing them, the class council's remark, and the PDF documents.
import { api } from '@/core/api';
import { openFileInNewWindow, PDF_TYPE, type FileRequest } from '@/core/api/files';

export interface ReportCardLine {
  id: string;
  courseName: string;
  optional: boolean;
  coefficient: number;
  /** Null: no grade on the period. */
  average: number | null;
  rank: number | null;
  classAverage: number | null;
  appreciation: string | null;
  teacherName: string | null;
}

export interface ReportCard {
  id: string;
  studentId: string | null;
  lastname: string;
  firstname: string;
  generalAverage: number | null;
  /** Scale of the averages; 20 when absent. */
  scaleMax?: number | null;
  rank: number | null;
  rankedCount: number | null;
  mentionLabel: string | null;
  absencesCount: number | null;
  /** `published` or a draft state. */
  status: string;
  statusLabel: string;
  generalAppreciation: string | null;
  lines: ReportCardLine[];
}

export interface ReportCardsSummary {
  total: number;
  published: number;
  drafts: number;
  computedAt: string | null;
}

export interface ReportCardList {
  items: ReportCard[];
  summary: ReportCardsSummary;
  period: { name: string } | null;
}

export interface ClassPeriod {
  classroomId: string;
  periodId: string;
}

export interface GenerateAnswer {
  message?: string;
  skippedPublished?: number;
}

export interface PublishAnswer {
  message?: string;
  /** Names of the pupils left unpublished for want of any grade. */
  skippedWithoutGrades?: string[];
}

const id = encodeURIComponent;
const school = (schoolId: string) => `/api/schools/${id(schoolId)}`;

/** Every report-card read, whatever the school, class and period. */
export const REPORT_CARDS_KEY = ['report-cards'] as const;
export const reportCardsKey = (schoolId: string, classroomId: string, periodId: string) =>
  ['report-cards', schoolId, classroomId, periodId] as const;

export function listReportCards(schoolId: string, { classroomId, periodId }: ClassPeriod): Promise<ReportCardList> {
  return api.get<ReportCardList>(`${school(schoolId)}/report-cards?classroomId=${id(classroomId)}&periodId=${id(periodId)}`);
}

/** Computes on the service's current grades: never queued, its answer drives the screen. */
export function generateReportCards(schoolId: string, body: ClassPeriod): Promise<GenerateAnswer> {
  return api.post<GenerateAnswer>(`${school(schoolId)}/report-cards/generate`, body, { skipOfflineQueue: true });
}

/** Publishes (or unpublishes) the class's cards: never queued, its answer names the skipped pupils. */
export function publishReportCards(schoolId: string, body: ClassPeriod & { publish: boolean }): Promise<PublishAnswer> {
  return api.post<PublishAnswer>(`${school(schoolId)}/report-cards/publish`, body, { skipOfflineQueue: true });
}

/** The class council's remark; queued offline like any change. */
export function saveReportCardRemark(reportCardId: string, generalAppreciation: string, pupil: string): Promise<unknown> {
  return api.patch(
    `/api/report-cards/${id(reportCardId)}`,
    { generalAppreciation },
    {
      offlineDescription: `Appréciation du conseil : ${pupil}`,
    },
  );
}

function reportCardsFile(schoolId: string, query: ClassPeriod & { studentId?: string }): FileRequest {
  return { path: `${school(schoolId)}/report-cards/pdf`, query: { ...query }, accept: PDF_TYPE };
}

/**
 * Opens the PDF of the class's report cards, or of one pupil's with `studentId`, fetched with
 * the session's token. Call it straight from the click, before any await, so that the window may open.
 */
export function openReportCardsPdf(
  schoolId: string,
  query: ClassPeriod & { studentId?: string },
  fileName: string,
): Promise<void> {
  return openFileInNewWindow(reportCardsFile(schoolId, query), fileName);
}
