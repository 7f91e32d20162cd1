// The page logger: one console line per message, prefixed with the UTC time
// and the component's scope, filtered by the current level.

export type LogLevel = "ERROR" | "WARN" | "INFO" | "DEBUG";

const LEVEL_NUMBER: Record<LogLevel, number> = { ERROR: 0, WARN: 1, INFO: 2, DEBUG: 3 };

let current: LogLevel = "WARN";

function allows(level: LogLevel): boolean {
  return LEVEL_NUMBER[level] <= LEVEL_NUMBER[current];
}

function prefix(scope: string): string {
  return `[${new Date().toISOString()}] [${scope}]`;
}

export const logger = {
  error(scope: string, ...values: unknown[]): void {
    if (allows("ERROR")) console.error(prefix(scope), ...values);
  },
  warn(scope: string, ...values: unknown[]): void {
    if (allows("WARN")) console.warn(prefix(scope), ...values);
  },
  info(scope: string, ...values: unknown[]): void {
    if (allows("INFO")) console.info(prefix(scope), ...values);
  },
  debug(scope: string, ...values: unknown[]): void {
    if (allows("DEBUG")) console.debug(prefix(scope), ...values);
  },
  group(scope: string, body: () => void): void {
    if (!allows("DEBUG")) return;
    console.group(`[${scope}]`);
    try {
      body();
    } finally {
      console.groupEnd();
    }
  },
  table(scope: string, data: unknown): void {
    if (!allows("DEBUG")) return;
    console.debug(`[${scope}]`);
    console.table(data);
  },
  setLevel(level: LogLevel): void {
    if (level in LEVEL_NUMBER) current = level;
  },
  getLevel(): LogLevel {
    return current;
  },
};

export interface ScopedLog {
  error(...values: unknown[]): void;
  warn(...values: unknown[]): void;
  info(...values: unknown[]): void;
  debug(...values: unknown[]): void;
}

type ConsoleLevel = "error" | "warn" | "info" | "debug";

/**
 * A component's own log: each line is `[scope] text` followed by the values,
 * as the component's messages have always read (the scope joins a leading
 * text into one string). These lines are the component's reports of what
 * went wrong or what it did, so no level holds them back; a null scope
 * writes the values as they are, for texts that carry their scope already.
 */
export function scopedLog(scope: string | null): ScopedLog {
  const write =
    (level: ConsoleLevel) =>
    (...values: unknown[]): void => {
      if (scope === null) console[level](...values);
      else if (typeof values[0] === "string") console[level](`[${scope}] ${values[0]}`, ...values.slice(1));
      else console[level](`[${scope}]`, ...values);
    };
  return { error: write("error"), warn: write("warn"), info: write("info"), debug: write("debug") };
}
