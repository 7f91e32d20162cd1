// One preference as component state: read at mount, then replaced by every
// persisted change (this window's or another's) unless `same` says nothing
// changed for this control.
import { useEffect, useState } from "react";
import { getPreference, setPreference, subscribePreferences, type UserPreferences } from "../preferences/preferences";

export function usePreference<K extends keyof UserPreferences & string>(
  key: K,
  same: (a: UserPreferences[K], b: UserPreferences[K]) => boolean = Object.is,
): [UserPreferences[K], (value: UserPreferences[K]) => void] {
  const [value, setValue] = useState<UserPreferences[K]>(() => getPreference(key));
  useEffect(
    () =>
      subscribePreferences((prefs) => {
        setValue((current) => (same(current, prefs[key]) ? current : prefs[key]));
      }),
    // The comparison is fixed for a control's life.
    [key],
  );
  return [value, setValue];
}

/** Two records are the same when each of their own fields is. */
export function sameFields<T extends object>(a: T, b: T): boolean {
  const ka = Object.keys(a ?? {});
  const kb = Object.keys(b ?? {});
  return (
    ka.length === kb.length &&
    ka.every((k) => Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]))
  );
}

/** A record-valued preference and a writer that lays a change over it and saves the whole record. */
export function useRecordPreference<K extends "zenMode" | "ai" | "wechatPublish">(
  key: K,
): [UserPreferences[K], (change: Partial<UserPreferences[K]>) => void] {
  const [value, setValue] = usePreference(key, sameFields);
  const write = (change: Partial<UserPreferences[K]>) => {
    const next = { ...value, ...change } as UserPreferences[K];
    setValue(next);
    setPreference(key, next);
  };
  return [value, write];
}
