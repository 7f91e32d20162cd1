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
