// Editor context: a per-session store of named slices with watchers.

export interface ContextSlice<T> {
  readonly id: string;
  readonly initial: () => T;
}

export function createSlice<T>(id: string, initial: () => T): ContextSlice<T> {
  return { id, initial };
}

type Watcher = (value: unknown) => void;

export class EditorContext {
  private readonly values = new Map<string, unknown>();
  private readonly watchers = new Map<string, Set<Watcher>>();

  get<T>(slice: ContextSlice<T>): T {
    if (!this.values.has(slice.id)) this.values.set(slice.id, slice.initial());
    return this.values.get(slice.id) as T;
  }

  set<T>(slice: ContextSlice<T>, value: T): void {
    this.values.set(slice.id, value);
    for (const watch of [...(this.watchers.get(slice.id) ?? [])]) watch(value);
  }

  update<T>(slice: ContextSlice<T>, f: (value: T) => T): void {
    this.set(slice, f(this.get(slice)));
  }

  watch<T>(slice: ContextSlice<T>, watcher: (value: T) => void): () => void {
    let set = this.watchers.get(slice.id);
    if (!set) this.watchers.set(slice.id, (set = new Set()));
    set.add(watcher as Watcher);
    return () => set!.delete(watcher as Watcher);
  }

  inject<T>(slice: ContextSlice<T>, value?: T): void {
    this.values.set(slice.id, value === undefined ? slice.initial() : value);
  }

  remove<T>(slice: ContextSlice<T>): void {
    this.values.delete(slice.id);
  }

  isInjected<T>(slice: ContextSlice<T>): boolean {
    return this.values.has(slice.id);
  }
}
