// A port between page modules: a typed set of operations with safe defaults,
// which the module that owns the feature installs (whole or in part) and may
// remove again. Callers always reach the implementation current at the call.

export interface Port<T extends object> {
  (): T;
  /** Installs the given operations over the defaults; answers a function that removes exactly this installation. */
  install(impl: Partial<T>): () => void;
  readonly name: string;
}

export function createPort<T extends object>(name: string, defaults: T): Port<T> {
  let current: T = defaults;
  const get = (() => current) as Port<T>;
  get.install = (impl) => {
    const installed: T = { ...defaults, ...impl };
    current = installed;
    return () => {
      if (current === installed) current = defaults;
    };
  };
  Object.defineProperty(get, "name", { value: name });
  return get;
}

/** The default of an operation whose feature has not been installed yet. */
export function notInstalled(port: string, operation: string): Error {
  return new Error(`[${port}] ${operation} 尚未接入：提供它的模块还没有加载`);
}
