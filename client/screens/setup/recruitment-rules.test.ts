import { describe, expect, it } from 'vitest';
import { deleteDocumentText, documentBody, recruitmentBody, recruitmentFormFrom } from './recruitment-rules';

describe('recruitment settings form', () => {
  it('starts switched off and empty without settings', () => {
    expect(recruitmentFormFrom(null)).toEqual({
      recruitmentEnabled: false,
      recruitmentStartAt: '',
      recruitmentEndAt: '',
      maxApplications: '',
      welcomeMessage: '',
    });
  });

  it('cuts the stored date-times to the minute and keeps a limit of 0', () => {
    expect(
      recruitmentFormFrom({
        id: 's1',
        recruitmentEnabled: true,
        recruitmentStartAt: '2025-06-01T08:30:00+01:00',
        recruitmentEndAt: null,
        maxApplications: 0,
        welcomeMessage: 'Bienvenue',
      }),
    ).toEqual({
      recruitmentEnabled: true,
      recruitmentStartAt: '2025-06-01T08:30',
      recruitmentEndAt: '',
      maxApplications: '0',
      welcomeMessage: 'Bienvenue',
    });
  });

  it.each([
    [
      'empty values as null',
      { maxApplications: '', welcomeMessage: '  ', recruitmentStartAt: '' },
      { maxApplications: null, welcomeMessage: null, recruitmentStartAt: null },
    ],
    [
      'the limit as an integer',
      { maxApplications: ' 40 ', welcomeMessage: ' Bonjour ', recruitmentStartAt: '2025-06-01T08:30' },
      { maxApplications: 40, welcomeMessage: 'Bonjour', recruitmentStartAt: '2025-06-01T08:30' },
    ],
    [
      'an unreadable limit as null',
      { maxApplications: '4.5', welcomeMessage: '', recruitmentStartAt: '' },
      { maxApplications: null, welcomeMessage: null, recruitmentStartAt: null },
    ],
  ])('sends %s', (_, typed, sent) => {
    const body = recruitmentBody({ ...recruitmentFormFrom(null), recruitmentEnabled: true, ...typed });
    expect(body).toEqual({ recruitmentEnabled: true, recruitmentEndAt: null, ...sent });
  });
});

describe('teacher document form', () => {
  it.each([
    [
      'a trimmed name, an empty description as null',
      { name: ' CV ', description: ' ', isRequired: true },
      { name: 'CV', description: null, isRequired: true },
    ],
    [
      'the description trimmed',
      { name: 'Diplome', description: ' Copie certifiee ', isRequired: false },
      { name: 'Diplome', description: 'Copie certifiee', isRequired: false },
    ],
    ['a blank name refused', { name: '   ', description: null, isRequired: true }, { refusal: 'Le nom du document est requis' }],
  ])('%s', (_, form, expected) => {
    expect(documentBody(form)).toEqual(expected);
  });

  it('quotes the name in the deletion question', () => {
    expect(deleteDocumentText('CV')).toBe('Etes-vous sur de vouloir supprimer le document "CV"? Cette action est irreversible.');
  });
});
