import { describe, expect, it } from 'vitest';
import { descriptionChange, durationChange, pacingBadge, parseDuration, renameChange } from './program-rules';

describe('programme editor rules', () => {
  it.each<[string, number | null]>([
    ['2.5', 2],
    ['2,9', 2],
    ['3', 3],
    [' 12 ', 12],
    ['', null],
    ['0', null],
    ['-4', null],
    ['abc', null],
  ])('duration "%s" is %s', (text, value) => {
    expect(parseDuration(text)).toBe(value);
  });

  it.each<[string, number | null | undefined, number | null | undefined]>([
    ['2.5', 2, undefined],
    ['2.5', 3, 2],
    ['', null, undefined],
    ['', undefined, undefined],
    ['0', 4, null],
    ['', 4, null],
    ['5', null, 5],
  ])('duration "%s" over stored %s sends %s', (text, stored, sent) => {
    expect(durationChange(text, stored)).toBe(sent);
  });

  it.each<[string, string, string | null]>([
    ['Chapitre 1', 'Chapitre 1', null],
    ['  Chapitre 1  ', 'Chapitre 1', null],
    ['   ', 'Chapitre 1', null],
    [' Les fractions ', 'Chapitre 1', 'Les fractions'],
  ])('rename "%s" of "%s" sends %s', (text, current, sent) => {
    expect(renameChange(text, current)).toBe(sent);
  });

  it.each<[string, string | null, string | null | undefined]>([
    ['Objectifs', 'Objectifs', undefined],
    [' Objectifs ', 'Objectifs', undefined],
    ['', null, undefined],
    ['Nouveau', null, 'Nouveau'],
    ['  ', 'Ancien', null],
  ])('description "%s" over %s sends %s', (text, stored, sent) => {
    expect(descriptionChange(text, stored)).toBe(sent);
  });

  it.each([
    ['behind', 'En retard', 'danger'],
    ['ahead', 'En avance', 'success'],
    ['on_track', 'À jour', 'info'],
  ])('pacing %s is "%s"', (status, label, tone) => {
    expect(pacingBadge(status)).toEqual({ label, tone });
  });

  it.each([null, undefined, 'not_started', ''])('pacing %s shows no badge', (status) => {
    expect(pacingBadge(status)).toBeNull();
  });
});
