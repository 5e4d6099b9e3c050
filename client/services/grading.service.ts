// The grading policies of a school and year: their list with the levels they may cover,
// creation and update, deletion, and the formula tester.
import { api } from '@/core/api';

export type GradeScale = 'numerical_20' | 'numerical_10' | 'competency' | 'letter';

export interface AssessmentCategory {
  id?: string;
  name: string;
  /** The category's name in formulas. */
  slug: string;
  defaultMaxGrade: number;
  defaultCoefficient: number;
}

export interface GradingPolicy {
  id: string;
  name: string;
  gradeScale: GradeScale;
  /** In stored keywords (AVG, SUM, COUNT, EACH, ALL). */
  formula: string;
  passingGrade: number | null;
  categories: AssessmentCategory[];
  /** Level codes. */
  levels: string[];
}

export interface GradingPolicies {
  policies: GradingPolicy[];
  /** Levels already covered by some policy of the year. */
  assignedLevels: string[];
  /** Levels the school uses. */
  availableLevels: string[];
  levelLabels: Record<string, string>;
  /** Cycle code → level codes, in the cycles' order. */
  levelsByCycle: Record<string, string[]>;
  cycleLabels: Record<string, string>;
}

export interface SaveGradingPolicy {
  /** Only when updating. */
  id?: string;
  yearId: string;
  name: string;
  gradeScale: GradeScale;
  formula: string;
  passingGrade: number | null;
  categories: AssessmentCategory[];
  levels: string[];
}

export interface FormulaTest {
  /** In stored keywords. */
  formula: string;
  /** Category slug → grades already on the policy's scale. */
  testData: Record<string, number[]>;
  categorySlugs: string[];
  /** The scale the result is bounded to. */
  gradeScale?: GradeScale;
}

export interface FormulaTestResult {
  valid: boolean;
  result: number | null;
  errors: string[];
}

const id = encodeURIComponent;

/** Every policies read, whatever the school and year. */
export const GRADING_POLICIES_KEY = ['grading-policies'] as const;
export const gradingPoliciesKey = (schoolId: string, yearId: string) => ['grading-policies', schoolId, yearId] as const;

export function listGradingPolicies(schoolId: string, yearId: string): Promise<GradingPolicies> {
  return api.get<GradingPolicies>(`/api/schools/${id(schoolId)}/grading-policy?yearId=${id(yearId)}`);
}

export function saveGradingPolicy(schoolId: string, body: SaveGradingPolicy): Promise<{ message?: string; id?: string }> {
  return api.post(`/api/schools/${id(schoolId)}/grading-policy`, body, {
    offlineDescription: body.id ? `Politique de notation modifiée : ${body.name}` : `Politique de notation créée : ${body.name}`,
  });
}

export function deleteGradingPolicy(policyId: string, name: string): Promise<unknown> {
  return api.delete(`/api/grading-policies/${id(policyId)}`, { offlineDescription: `Politique de notation supprimée : ${name}` });
}

/** The tester works on the service's evaluator: never queued, it fails offline like a read. */
export function testFormula(body: FormulaTest): Promise<FormulaTestResult> {
  return api.post<FormulaTestResult>('/api/grading/test-formula', body, { skipOfflineQueue: true });
}
