// Formatting helpers shared by the page's views.
import { getLanguage, translate } from "../../i18n";

function toDate(value: Date | string | number): Date {
  return value instanceof Date ? value : new Date(value);
}

export function formatDate(value: Date | string | number): string {
  return toDate(value).toLocaleDateString(getLanguage(), { year: "numeric", month: "2-digit", day: "2-digit" });
}

const UNITS = ["B", "KB", "MB", "GB", "TB"];

export function formatBytes(n: number): string {
  if (n === 0) return "0 B";
  const index = Math.min(Math.floor(Math.log(n) / Math.log(1024)), 4);
  return `${(n / Math.pow(1024, index)).toFixed(2)} ${UNITS[index]}`;
}

export function formatRelativeTime(value: Date | string | number, now: number = Date.now()): string {
  const d = now - toDate(value).getTime();
  const minutes = Math.floor(d / 60_000);
  const hours = Math.floor(d / 3_600_000);
  const days = Math.floor(d / 86_400_000);
  if (minutes < 1) return translate("common:time.justNow");
  if (minutes < 60) return translate("common:time.minutesAgo", { count: minutes });
  if (hours < 24) return translate("common:time.hoursAgo", { count: hours });
  if (days < 7) return translate("common:time.daysAgo", { count: days });
  return formatDate(value);
}

export function uniqueBy<T, K>(list: readonly T[], keyOf: (item: T) => K): T[] {
  const seen = new Set<K>();
  return list.filter((item) => {
    const key = keyOf(item);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
