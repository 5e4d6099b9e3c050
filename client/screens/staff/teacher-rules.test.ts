import { describe, expect, it } from 'vitest';
import type { ManagementContext } from '@/core/navigation/management-context';
import type { FoundUser, Teacher } from '@/services/teachers.service';
import {
  addedTeacherText,
  canLeaveStep1,
  canManageIfu,
  canSaveEdit,
  canSaveStep2,
  contractFields,
  coursesChanged,
  EMPTY_NEW_TEACHER,
  editBody,
  editFormOf,
  emptyContract,
  existingTeacherBody,
  isSearchIdentifier,
  newTeacherBody,
  phoneHint,
  rolesInSchool,
  teacherListLine,
  type ContractForm,
  type EditForm,
  type NewTeacherForm,
} from './teacher-rules';

const teacher: Teacher = {
  id: 'm-1',
  fullname: 'Afi Dossou',
  firstname: 'Afi',
  lastname: 'Dossou',
  email: 'afi@ecole.bj',
  phone: '2290197000001',
  npi: '1234567890',
  ifu: null,
  ifuIsCommercial: null,
  courses: [
    { id: 'c-math', name: 'Mathématiques' },
    { id: 'c-pc', name: 'PCT' },
  ],
  createdAt: '2025-09-01T08:00:00Z',
};

describe('the edit form', () => {
  it('opens with the phone without its country prefix', () => {
    expect(editFormOf(teacher)).toEqual({
      firstname: 'Afi',
      lastname: 'Dossou',
      email: 'afi@ecole.bj',
      phone: '0197000001',
      ifu: '',
      ifuType: 'none',
    });
  });

  const opened = editFormOf(teacher);
  it.each<[string, Partial<EditForm>, boolean, boolean]>([
    ['nothing changed', {}, true, false],
    ['a new first name', { firstname: 'Afiwa' }, true, true],
    ['a blank last name', { lastname: '   ' }, true, false],
    ['a blank e-mail', { email: '' }, true, false],
    ['another valid phone', { phone: '0166000002' }, true, true],
    ['a phone not starting with 01', { phone: '0266000002' }, true, false],
    ['a phone one digit short', { phone: '016600000' }, true, false],
    ['an IFU of spaces only (stays none)', { ifu: '   ' }, true, false],
    ['a new IFU', { ifu: '1201900000001' }, true, true],
    ['a new IFU, not editable', { ifu: '1201900000001' }, false, false],
    ['a new IFU type', { ifuType: 'commercial' }, true, true],
    ['a new IFU type, not editable', { ifuType: 'non-commercial' }, false, false],
  ])('%s: Save enabled = %s/%s', (_case, change, taxEditable, enabled) => {
    expect(canSaveEdit({ ...opened, ...change }, teacher, taxEditable)).toBe(enabled);
  });

  it('compares a stored IFU after trimming what is typed', () => {
    const withIfu = { ...teacher, ifu: '1201900000001', ifuIsCommercial: false };
    const form = editFormOf(withIfu);
    expect(form.ifuType).toBe('non-commercial');
    expect(canSaveEdit({ ...form, ifu: ' 1201900000001 ' }, withIfu, true)).toBe(false);
    expect(canSaveEdit({ ...form, ifu: '' }, withIfu, true)).toBe(true);
  });

  it.each<[boolean, object]>([
    [
      true,
      { firstname: ' Afi', lastname: 'Dossou', email: 'afi@ecole.bj', phone: '2290166000002', ifu: null, ifuIsCommercial: true },
    ],
    [false, { firstname: ' Afi', lastname: 'Dossou', email: 'afi@ecole.bj', phone: '2290166000002' }],
  ])('the body carries the tax fields only when editable (%s)', (taxEditable, body) => {
    const form: EditForm = { ...opened, firstname: ' Afi', phone: '0166000002', ifu: '  ', ifuType: 'commercial' };
    expect(editBody(form, taxEditable)).toEqual(body);
  });
});

describe('who may change the IFU', () => {
  const context: ManagementContext = {
    hasAccess: true,
    school: { id: 's-1', name: 'A' },
    roles: ['ROLE_DEAN'],
    availableSchools: [
      { id: 's-1', name: 'A', roles: ['ROLE_DEAN'] },
      { id: 's-2', name: 'B', roles: ['ROLE_FOUNDER', 'ROLE_TEACHER'] },
      { id: 's-3', name: 'C' },
    ],
  };
  it.each([
    ['s-1', false],
    ['s-2', true],
    ['s-3', false],
    ['s-9', false],
  ])('in school %s: %s', (schoolId, allowed) => {
    expect(canManageIfu(rolesInSchool(context, schoolId))).toBe(allowed);
  });

  it('falls back to the context roles for the school it is about when the list has none', () => {
    const older: ManagementContext = { ...context, roles: ['ROLE_DIRECTOR'], availableSchools: [{ id: 's-1', name: 'A' }] };
    expect(rolesInSchool(older, 's-1')).toEqual(['ROLE_DIRECTOR']);
    expect(rolesInSchool(older, 's-2')).toEqual([]);
  });

  it.each([
    [['ROLE_DIRECTOR'], true],
    [['ROLE_FOUNDER'], true],
    [['ROLE_PRINCIPAL', 'ROLE_DEAN', 'ROLE_ACCOUNTANT'], false],
    [[], false],
  ])('roles %j: %s', (roles, allowed) => {
    expect(canManageIfu(roles)).toBe(allowed);
  });
});

describe('the list line and the courses', () => {
  it.each([
    [{ items: [], total: 12, year: { label: '2025-2026' } }, 'Année 2025-2026 - 12 enseignant(s)'],
    [{ items: [], year: { label: '2025-2026' } }, 'Année 2025-2026 - 0 enseignant(s)'],
    [{ items: [], total: 3, year: null }, '3 enseignant(s)'],
  ])('%j reads "%s"', (list, line) => {
    expect(teacherListLine(list)).toBe(line);
  });

  it.each([
    [['c-pc', 'c-math'], false],
    [['c-math'], true],
    [['c-math', 'c-pc', 'c-fr'], true],
    [['c-math', 'c-fr'], true],
  ])('ticked %j differs: %s', (ticked, changed) => {
    expect(coursesChanged(ticked, teacher)).toBe(changed);
  });
});

describe('adding a teacher', () => {
  it.each([
    ['1234567890', true],
    [' 1234567890 ', true],
    ['123456789', false],
    ['12345678901', false],
    ['afi@ecole.bj', true],
    ['afi@ecole', false],
    ['afi @ecole.bj', false],
    ['a@b@c.bj', false],
    ['', false],
  ])('"%s" can be searched: %s', (text, ok) => {
    expect(isSearchIdentifier(text)).toBe(ok);
  });

  it.each([
    ['', false, 'Format : 01 suivi de 8 chiffres'],
    ['01', true, 'Le numéro doit commencer par 01 suivi de 8 chiffres'],
    ['0197000001', false, 'Format : 01 suivi de 8 chiffres'],
    ['0297000001', true, 'Le numéro doit commencer par 01 suivi de 8 chiffres'],
  ])('phone "%s": marked %s, hint "%s"', (phone, invalid, hint) => {
    expect(phoneHint(phone)).toEqual({ invalid, hint });
  });

  const step1: NewTeacherForm = {
    ...EMPTY_NEW_TEACHER,
    firstname: 'Afi',
    lastname: 'Dossou',
    email: 'afi@ecole.bj',
    phone: '0197000001',
    npi: '1234567890',
  };
  it.each<[string, Partial<NewTeacherForm>, boolean]>([
    ['complete', {}, true],
    ['a one-letter first name', { firstname: ' A ' }, false],
    ['a one-letter last name', { lastname: 'D' }, false],
    ['a bad e-mail', { email: 'afi@' }, false],
    ['a bad phone', { phone: '97000001' }, false],
    ['a 9-digit NPI', { npi: '123456789' }, false],
  ])('step 1 %s: Suivant %s', (_case, change, ok) => {
    expect(canLeaveStep1({ ...step1, ...change })).toBe(ok);
  });

  const step2: NewTeacherForm = {
    ...step1,
    educationLevel: 'licence',
    diploma: 'Licence',
    subjects: 'Maths',
    yearsOfExperience: '0',
  };
  it.each<[string, Partial<NewTeacherForm>, boolean]>([
    ['complete with 0 years', {}, true],
    ['no level', { educationLevel: '' }, false],
    ['a blank diploma', { diploma: '  ' }, false],
    ['blank subjects', { subjects: ' ' }, false],
    ['no years', { yearsOfExperience: '' }, false],
    ['negative years', { yearsOfExperience: '-1' }, false],
  ])('step 2 %s: Enregistrer %s', (_case, change, ok) => {
    expect(canSaveStep2({ ...step2, ...change })).toBe(ok);
  });

  const today = '2026-12-16';
  it.each<[string, Partial<ContractForm>, object]>([
    ['no type', { salary: '150000', months: [10] }, {}],
    ['permanent, no salary or months', { type: 'permanent' }, { contractType: 'permanent', startDate: today }],
    [
      'permanent with salary and months',
      { type: 'permanent', salary: '150000', months: [10, 11] },
      { contractType: 'permanent', startDate: today, salary: 150000, paidMonths: [10, 11] },
    ],
    [
      'vacataire (salary and months ignored)',
      { type: 'vacataire', salary: '150000', months: [10] },
      { contractType: 'vacataire', startDate: today },
    ],
    ['ape from another date', { type: 'ape', startDate: '2027-01-04' }, { contractType: 'ape', startDate: '2027-01-04' }],
  ])('contract: %s', (_case, change, fields) => {
    expect(contractFields({ ...emptyContract(today), ...change })).toEqual(fields);
  });

  it('builds a new teacher body with the optional fields only when filled', () => {
    const form = { ...step2, yearsOfExperience: '7', gender: 'female' as const };
    expect(newTeacherBody(form, emptyContract(today))).toEqual({
      firstname: 'Afi',
      lastname: 'Dossou',
      email: 'afi@ecole.bj',
      phone: '0197000001',
      npi: '1234567890',
      educationLevel: 'licence',
      diploma: 'Licence',
      subjects: 'Maths',
      yearsOfExperience: 7,
      gender: 'female',
    });
  });

  it.each<[string, FoundUser, object]>([
    [
      'with a profile and a prefixed phone',
      {
        firstname: 'Koffi',
        lastname: 'Agbo',
        email: 'k@a.bj',
        phone: '2290166000003',
        npi: '2222222222',
        teacherProfile: { educationLevel: 'master', diploma: 'Master', subjects: 'SVT', yearsOfExperience: 4 },
      },
      {
        phone: '0166000003',
        npi: '2222222222',
        educationLevel: 'master',
        diploma: 'Master',
        subjects: 'SVT',
        yearsOfExperience: 4,
      },
    ],
    [
      'without profile or phone',
      { firstname: 'Koffi', lastname: 'Agbo', email: 'k@a.bj', phone: null, npi: '2222222222' },
      { phone: '', npi: '2222222222', educationLevel: 'bac', diploma: '-', subjects: '-', yearsOfExperience: 0 },
    ],
  ])('an existing user %s', (_case, user, expected) => {
    const contract = { ...emptyContract(today), type: 'vacataire' as const };
    expect(existingTeacherBody(user, contract)).toEqual({
      firstname: 'Koffi',
      lastname: 'Agbo',
      email: 'k@a.bj',
      contractType: 'vacataire',
      startDate: today,
      ...expected,
    });
  });

  it.each([
    [{ isNewUser: true }, 'Enseignant enregistré. Un lien pour définir son mot de passe lui a été envoyé par email.'],
    [{ isNewUser: false }, "Enseignant ajouté à l'établissement."],
    [{ __queuedOffline: true }, "Enseignant ajouté à l'établissement."],
    [undefined, "Enseignant ajouté à l'établissement."],
  ])('answer %j is told "%s"', (answer, text) => {
    expect(addedTeacherText(answer)).toBe(text);
  });
});
