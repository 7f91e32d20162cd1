// A window's document actions run one at a time, in call order, each after
// the previous one settled (whether it succeeded or failed). An action takes
// a sequence number when it is asked for; once a newer one has been taken the
// older action is superseded and ends "stale" at its next check.

export interface ActionQueue {
  run<T>(action: () => Promise<T>): Promise<T>;
  /** Settles once every action queued so far has settled. */
  drain(): Promise<void>;
  nextActionSeq(): number;
  isCurrent(seq: number): boolean;
}

export function createActionQueue(): ActionQueue {
  let tail: Promise<unknown> = Promise.resolve();
  let seq = 0;
  return {
    run<T>(action: () => Promise<T>): Promise<T> {
      const run = tail.then(action, action);
      tail = run.catch(() => undefined);
      return run;
    },
    async drain() {
      let seen: Promise<unknown>;
      do {
        seen = tail;
        await seen;
      } while (seen !== tail);
    },
    nextActionSeq: () => ++seq,
    isCurrent: (n) => n === seq,
  };
}
