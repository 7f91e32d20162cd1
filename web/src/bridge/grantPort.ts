// The file-scope grant port: asks the native side to allow a path before the
// page touches it. Until the application frame installs the real grants the
// default port allows nothing, so early callers fail closed.

export interface FsGrantPort {
  grantFileScope(path: string): Promise<void> | void;
  grantDirScope(path: string, recursive: boolean): Promise<boolean> | boolean;
}

interface GrantPortSlot {
  current: FsGrantPort;
}

declare global {
  var __ravloFsGrantPort__: GrantPortSlot | undefined;
}

export const defaultFsGrantPort: FsGrantPort = Object.freeze({
  grantFileScope: () => undefined,
  grantDirScope: () => false,
});

function slot(): GrantPortSlot {
  const g = globalThis as typeof globalThis & { __ravloFsGrantPort__?: GrantPortSlot };
  if (!g.__ravloFsGrantPort__) g.__ravloFsGrantPort__ = { current: defaultFsGrantPort };
  return g.__ravloFsGrantPort__;
}

/** Installs the real grants; null restores the default. */
export function installFsGrantPort(port: FsGrantPort | null): void {
  slot().current = port ?? defaultFsGrantPort;
}

/** Forwards to whatever port is current at the moment of the call. */
export const fsGrant = {
  async grantFileScope(path: string): Promise<void> {
    await slot().current.grantFileScope(path);
  },
  async grantDirScope(path: string, recursive: boolean): Promise<boolean> {
    return (await slot().current.grantDirScope(path, recursive)) === true;
  },
};
