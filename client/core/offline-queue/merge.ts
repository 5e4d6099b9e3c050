// Merge of a keyed list body into the body already queued under a fixed id
// (grade entry: `grades`/`studentId`, exercise follow-up: `completions`/`studentId`).

type Body = Record<string, unknown>;

function objectItems(body: unknown, listField: string): Body[] {
  if (!body || typeof body !== 'object') return [];
  const list = (body as Body)[listField];
  if (!Array.isArray(list)) return [];
  return list.filter((item): item is Body => !!item && typeof item === 'object' && !Array.isArray(item));
}

export function mergeListByKey(listField: string, keyField: string) {
  return (queuedBody: unknown, newBody: unknown): unknown => {
    const merged = new Map<string, Body>();
    for (const item of [...objectItems(queuedBody, listField), ...objectItems(newBody, listField)]) {
      const key = item[keyField];
      if (typeof key !== 'string') continue;
      // Map.set keeps the first insertion position and takes the newer value.
      merged.set(key, item);
    }
    const base = newBody && typeof newBody === 'object' ? (newBody as Body) : {};
    return { ...base, [listField]: [...merged.values()] };
  };
}
