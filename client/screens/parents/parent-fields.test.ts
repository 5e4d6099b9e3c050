import { describe, expect, it } from 'vitest';
import {
  EMPTY_PARENT_FIELDS,
  PARENT_FIELD_MESSAGES as M,
  parentFieldsBody,
  validateParentFields,
  type ParentFieldValues,
} from './parent-fields';

const valid: ParentFieldValues = {
  npiNumber: '1234567890',
  parentLastname: 'Houngbo',
  parentFirstname: 'Afi',
  parentPhone: '22997000000',
  parentEmail: '',
  parentHasSmartphone: 'no',
};

describe('validateParentFields', () => {
  it('refuses every field of an empty block, each with its own message', () => {
    expect(validateParentFields(EMPTY_PARENT_FIELDS)).toEqual({
      npiNumber: M.npiNumber,
      parentLastname: M.parentLastname,
      parentFirstname: M.parentFirstname,
      parentPhone: M.parentPhone,
      parentHasSmartphone: M.parentHasSmartphone,
    });
  });

  it.each<[string, Partial<ParentFieldValues>, Record<string, string>]>([
    ['a complete block', {}, {}],
    ['a yes answer', { parentHasSmartphone: 'yes' }, {}],
    ['an NPI surrounded by spaces', { npiNumber: ' 1234567890 ' }, {}],
    ['an NPI of 9 digits', { npiNumber: '123456789' }, { npiNumber: M.npiNumber }],
    ['an NPI of 11 digits', { npiNumber: '12345678901' }, { npiNumber: M.npiNumber }],
    ['an NPI with a letter', { npiNumber: '12345678a0' }, { npiNumber: M.npiNumber }],
    ['an NPI with an inner space', { npiNumber: '12345 67890' }, { npiNumber: M.npiNumber }],
    ['a two-letter last name', { parentLastname: 'Ba' }, {}],
    ['one letter and spaces as last name', { parentLastname: ' B  ' }, { parentLastname: M.parentLastname }],
    ['one letter as first name', { parentFirstname: 'A' }, { parentFirstname: M.parentFirstname }],
    ['a six-character phone', { parentPhone: '970000' }, {}],
    ['five characters and spaces as phone', { parentPhone: ' 97000 ' }, { parentPhone: M.parentPhone }],
    ['a valid e-mail with spaces around', { parentEmail: ' afi@exemple.bj ' }, {}],
    ['an e-mail without domain dot', { parentEmail: 'afi@exemple' }, { parentEmail: M.parentEmail }],
    ['an e-mail without "@"', { parentEmail: 'afi.exemple.bj' }, { parentEmail: M.parentEmail }],
    ['an e-mail with a space inside', { parentEmail: 'afi houngbo@exemple.bj' }, { parentEmail: M.parentEmail }],
    ['blank spaces as e-mail', { parentEmail: '   ' }, {}],
    ['no smartphone answer', { parentHasSmartphone: '' }, { parentHasSmartphone: M.parentHasSmartphone }],
  ])('%s', (_case, change, errors) => {
    expect(validateParentFields({ ...valid, ...change })).toEqual(errors);
  });
});

describe('parentFieldsBody', () => {
  it.each<[string, Partial<ParentFieldValues>, Record<string, unknown>]>([
    [
      'trims the texts and leaves out an empty e-mail',
      { npiNumber: ' 1234567890', parentLastname: ' Houngbo ', parentFirstname: 'Afi ', parentPhone: ' 22997000000 ', parentEmail: '  ' },
      {
        npiNumber: '1234567890',
        parentFirstname: 'Afi',
        parentLastname: 'Houngbo',
        parentPhone: '22997000000',
        parentHasSmartphone: false,
      },
    ],
    [
      'sends a given e-mail trimmed and "Oui" as true',
      { parentEmail: ' afi@exemple.bj ', parentHasSmartphone: 'yes' },
      { ...valid, parentEmail: 'afi@exemple.bj', parentHasSmartphone: true },
    ],
  ])('%s', (_case, change, body) => {
    expect(parentFieldsBody({ ...valid, ...change })).toStrictEqual(body);
  });
});
