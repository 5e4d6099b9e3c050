import { describe, expect, it } from 'vitest';
import type { Classroom } from '@/services/classrooms.service';
import {
  classesOfLevel,
  EMPTY_REGISTRATION_FORM,
  levelOptions,
  paymentReportFileName,
  progressDisplay,
  REGISTRATION_MESSAGES as M,
  registrationBody,
  registrationErrors,
  statusBadge,
  statusCounters,
  type RegistrationForm,
} from './registration-rules';

const pupil: RegistrationForm = {
  ...EMPTY_REGISTRATION_FORM,
  classroomId: 'c1',
  lastname: ' Adjovi ',
  firstname: 'Koffi',
  birthAt: '2014-03-02',
  birthIn: 'Cotonou, Bénin',
};
const parent: Partial<RegistrationForm> = {
  withParent: true,
  npiNumber: '1234567890',
  parentLastname: 'Adjovi',
  parentFirstname: 'Rosine',
  parentPhone: '22997000000',
  parentEmail: '',
  parentHasSmartphone: 'no',
};

describe('registrationErrors', () => {
  it.each<[string, Partial<RegistrationForm>, Partial<Record<keyof RegistrationForm, string>>]>([
    ['a complete pupil', {}, {}],
    ['a complete pupil and parent', parent, {}],
    [
      'an empty form',
      { ...EMPTY_REGISTRATION_FORM },
      { classroomId: M.classroomId, lastname: M.lastname, firstname: M.firstname, birthAt: M.birthAt, birthIn: M.birthIn },
    ],
    [
      'names of one letter, spaces around',
      { lastname: ' A ', firstname: 'B', birthIn: 'X' },
      {
        lastname: M.lastname,
        firstname: M.firstname,
        birthIn: M.birthIn,
      },
    ],
    ['an NPI of 9 digits', { ...parent, npiNumber: '123456789' }, { npiNumber: M.npiNumber }],
    ['an NPI of 10 characters, not all digits', { ...parent, npiNumber: '12345678a0' }, { npiNumber: M.npiNumber }],
    [
      'an empty parent block',
      { withParent: true },
      {
        npiNumber: M.npiNumber,
        parentLastname: M.parentLastname,
        parentFirstname: M.parentFirstname,
        parentPhone: M.parentPhone,
        parentHasSmartphone: M.parentHasSmartphone,
      },
    ],
    [
      'parent names of spaces and a short phone',
      { ...parent, parentLastname: '  x ', parentFirstname: '   ', parentPhone: ' 12345 ' },
      {
        parentLastname: M.parentLastname,
        parentFirstname: M.parentFirstname,
        parentPhone: M.parentPhone,
      },
    ],
    ['a bad parent e-mail', { ...parent, parentEmail: 'rosine@' }, { parentEmail: M.parentEmail }],
    ['a good parent e-mail', { ...parent, parentEmail: 'rosine@exemple.bj' }, {}],
    ['a filled parent block, unticked', { ...parent, withParent: false, npiNumber: '12', parentEmail: 'x' }, {}],
  ])('%s', (_name, change, expected) => {
    expect(registrationErrors({ ...pupil, ...change })).toEqual(expected);
  });
});

describe('registrationBody', () => {
  it.each<[string, Partial<RegistrationForm>, string | null, Record<string, unknown>]>([
    [
      'a pupil alone, trimmed, optional fields left out',
      { phone: '  ', educmasterNumber: '' },
      'y1',
      {
        yearId: 'y1',
        classroomId: 'c1',
        firstname: 'Koffi',
        lastname: 'Adjovi',
        birthAt: '2014-03-02',
        birthIn: 'Cotonou, Bénin',
      },
    ],
    [
      'no year chosen, optional fields given',
      { phone: ' 22961000000 ', educmasterNumber: ' EDU-1 ' },
      null,
      {
        classroomId: 'c1',
        firstname: 'Koffi',
        lastname: 'Adjovi',
        birthAt: '2014-03-02',
        birthIn: 'Cotonou, Bénin',
        phone: '22961000000',
        educmasterNumber: 'EDU-1',
      },
    ],
    [
      'with the parent block',
      { ...parent, parentEmail: ' rosine@exemple.bj ', parentHasSmartphone: 'yes' },
      'y1',
      {
        yearId: 'y1',
        classroomId: 'c1',
        firstname: 'Koffi',
        lastname: 'Adjovi',
        birthAt: '2014-03-02',
        birthIn: 'Cotonou, Bénin',
        npiNumber: '1234567890',
        parentFirstname: 'Rosine',
        parentLastname: 'Adjovi',
        parentPhone: '22997000000',
        parentEmail: 'rosine@exemple.bj',
        parentHasSmartphone: true,
      },
    ],
    [
      'the parent block unticked after filling it: no parent field at all',
      { ...parent, withParent: false },
      'y1',
      {
        yearId: 'y1',
        classroomId: 'c1',
        firstname: 'Koffi',
        lastname: 'Adjovi',
        birthAt: '2014-03-02',
        birthIn: 'Cotonou, Bénin',
      },
    ],
  ])('%s', (_name, change, yearId, expected) => {
    expect(registrationBody({ ...pupil, ...change }, yearId)).toStrictEqual(expected);
  });

  it('sends false for a parent without a smartphone, and no empty e-mail', () => {
    const body = registrationBody({ ...pupil, ...parent }, 'y1');
    expect(body.parentHasSmartphone).toBe(false);
    expect('parentEmail' in body).toBe(false);
  });
});

describe('list display', () => {
  it.each([
    ['active', 'Active', 'success'],
    ['cancelled', 'Annulee', 'danger'],
    ['transferred', 'Transferee', 'info'],
    ['suspended', 'suspended', 'neutral'],
  ])('status %s → %s', (status, label, tone) => {
    expect(statusBadge(status)).toEqual({ label, tone });
  });

  it.each([
    [null, { fill: 0, text: '-' }],
    [undefined, { fill: 0, text: '-' }],
    [0, { fill: 0, text: '0%' }],
    [33.4, { fill: 33.4, text: '33%' }],
    [66.5, { fill: 66.5, text: '67%' }],
    [100, { fill: 100, text: '100%' }],
  ])('progress %s', (progress, expected) => {
    expect(progressDisplay(progress)).toEqual(expected);
  });

  it('counts 0 for a missing counter', () => {
    expect(statusCounters({ total: 5, active: 4 })).toEqual({ total: 5, active: 4, cancelled: 0, transferred: 0 });
    expect(statusCounters(undefined)).toEqual({ total: 0, active: 0, cancelled: 0, transferred: 0 });
  });
});

describe('payment-state export', () => {
  const cls = (id: string, level: string, levelLabel: string | null, fullName = id): Classroom => ({
    id,
    name: id,
    fullName,
    level,
    levelLabel,
    series: null,
    section: null,
  });
  const classes = [cls('a', '6e', 'Sixième'), cls('b', '5e', null), cls('c', '6e', 'Sixième'), cls('d', 'CM2', 'CM2')];

  it('lists each level once, in the order first met, by its label or its code', () => {
    expect(levelOptions(classes)).toEqual([
      { value: '6e', label: 'Sixième' },
      { value: '5e', label: '5e' },
      { value: 'CM2', label: 'CM2' },
    ]);
  });

  it('offers the classes of the chosen level only, none without a level', () => {
    expect(classesOfLevel(classes, '6e').map((c) => c.id)).toEqual(['a', 'c']);
    expect(classesOfLevel(classes, '')).toEqual([]);
  });

  it.each([
    ['6e A', 'etat-paiement-6e-a.pdf'],
    ['Tle  D 1', 'etat-paiement-tle-d-1.pdf'],
    ['', 'etat-paiement-classe.pdf'],
  ])('file name of %j', (name, expected) => {
    expect(paymentReportFileName(name)).toBe(expected);
  });
});
