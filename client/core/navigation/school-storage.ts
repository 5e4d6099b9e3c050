// The selected schools survive restarts and log-outs in local storage.
export const MANAGEMENT_SCHOOL_KEY = 'norvane_selected_school';
export const TEACHER_SCHOOL_KEY = 'norvane_teacher_selected_school';

export function readStoredSchool(key: string): string | null {
  try {
    const value = window.localStorage.getItem(key);
    return value ? value : null;
  } catch {
    return null;
  }
}

export function writeStoredSchool(key: string, schoolId: string | null): void {
  try {
    if (schoolId) window.localStorage.setItem(key, schoolId);
    else window.localStorage.removeItem(key);
  } catch (error) {
    console.error("Erreur d'enregistrement de l'école :", error);
  }
}
