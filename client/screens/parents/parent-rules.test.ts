import { describe, expect, it } from 'vitest';
import type { FoundStudent } from '@/services/parents.service';
import {
  alreadyLinkedText,
  childrenCountLabel,
  detailsEmail,
  foundStudentLabel,
  ownMailDomain,
  pageLabel,
  smartphoneChoice,
  smartphoneLabel,
  smartphoneValue,
} from './parent-rules';

describe('smartphone', () => {
  it.each([
    [true, 'yes', 'Oui'],
    [false, 'no', 'Non'],
    [null, 'unknown', 'Inconnu'],
    [undefined, 'unknown', 'Inconnu'],
  ] as const)('%s is the choice %s shown "%s", and goes back to the value sent', (value, choice, label) => {
    expect(smartphoneChoice(value)).toBe(choice);
    expect(smartphoneLabel(value)).toBe(label);
    expect(smartphoneValue(choice)).toBe(value ?? null);
  });
});

describe('labels', () => {
  it.each([
    [0, '0 enfant'],
    [1, '1 enfant'],
    [2, '2 enfants'],
    [12, '12 enfants'],
  ])('%i child(ren): "%s"', (count, text) => {
    expect(childrenCountLabel(count)).toBe(text);
  });

  it('names the page, the pages and the results', () => {
    expect(pageLabel(2, 5, 93)).toBe('Page 2 sur 5 (93 resultats)');
  });
});

describe('the service own mail domain', () => {
  it.each([
    ['https://app.norvane.bj', 'app.norvane.bj'],
    ['https://www.norvane.bj:8443', 'norvane.bj'],
    ['http://127.0.0.1:8080', '127.0.0.1'],
    ['HTTPS://Ecole.Example', 'ecole.example'],
    ['', null],
    ['not a url', null],
  ])('%s gives %s', (origin, domain) => {
    expect(ownMailDomain(origin)).toBe(domain);
  });

  it.each([
    ['afi@gmail.com', 'norvane.bj', 'afi@gmail.com'],
    ['1234567890@norvane.bj', 'norvane.bj', '-'],
    ['1234567890@NORVANE.BJ', 'norvane.bj', '-'],
    ['parent@mail.norvane.bj', 'norvane.bj', '-'],
    // Only the domain itself or one under it: a look-alike is shown.
    ['afi@notnorvane.bj', 'norvane.bj', 'afi@notnorvane.bj'],
    ['norvane.bj@gmail.com', 'norvane.bj', 'norvane.bj@gmail.com'],
    ['afi@norvane.bj', null, 'afi@norvane.bj'],
    ['', 'norvane.bj', '-'],
    [null, 'norvane.bj', '-'],
  ])('the details show %s (domain %s) as "%s"', (email, domain, shown) => {
    expect(detailsEmail(email, domain)).toBe(shown);
  });
});

describe('a pupil found', () => {
  const pupil = (change: Partial<FoundStudent>): FoundStudent => ({
    lastname: 'AGOSSOU',
    firstname: 'Koffi',
    idNumber: '2400000042',
    educmasterNumber: 'EDU-77',
    parents: [],
    ...change,
  });

  it.each([
    [{}, 'AGOSSOU Koffi - 2400000042'],
    [{ idNumber: null }, 'AGOSSOU Koffi - EDU-77'],
    [{ idNumber: '', educmasterNumber: '  ' }, 'AGOSSOU Koffi - sans matricule'],
    [{ idNumber: undefined, educmasterNumber: undefined }, 'AGOSSOU Koffi - sans matricule'],
  ])('%o is shown "%s"', (change, label) => {
    expect(foundStudentLabel(pupil(change))).toBe(label);
  });

  it.each([
    [[], null],
    [null, null],
    [[{ lastname: 'AGOSSOU', firstname: 'Marc' }], "Déjà lié à AGOSSOU Marc. Le nouveau parent s'ajoutera à l'élève."],
    [
      [
        { lastname: 'AGOSSOU', firstname: 'Marc' },
        { lastname: 'DOSSA', firstname: 'Reine' },
      ],
      "Déjà lié à AGOSSOU Marc, DOSSA Reine. Le nouveau parent s'ajoutera à l'élève.",
    ],
  ])('parents %o: %s', (parents, text) => {
    expect(alreadyLinkedText(pupil({ parents }))).toBe(text);
  });
});
