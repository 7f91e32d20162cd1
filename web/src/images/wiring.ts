// The page's image storage, kept-image references and object-URL cache,
// wired to the native file access, IndexedDB, page storage and Web Locks.
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { pageStorage } from "../preferences/pageStorage";
import { currentDocumentFolder } from "./documentFolder";
import { createImageDb } from "./imageDb";
import { createImageStorage } from "./imageStorage";
import { createObjectUrlCache } from "./objectUrlCache";
import { createImageReferences } from "./references";

const instanceId =
  typeof crypto !== "undefined" && typeof crypto.randomUUID === "function"
    ? crypto.randomUUID()
    : `${Date.now()}-${Math.random().toString(36).slice(2)}`;

export const imageDb = createImageDb();

export const imageReferences = createImageReferences({
  storage: pageStorage,
  locks: typeof navigator !== "undefined" ? (navigator.locks ?? null) : null,
  instanceId,
});

export const imageStorage = createImageStorage({
  db: imageDb,
  files: {
    grantDir: (path, recursive) => fsGrant.grantDirScope(path, recursive),
    grantFile: (path) => fsGrant.grantFileScope(path),
    mkdir: (path) => desktopFilePort().mkdir(path),
    exists: (path) => desktopFilePort().exists(path),
    readBytes: (path) => desktopFilePort().readBytes(path),
    writeBytesNew: (path, bytes) => desktopFilePort().writeNewBytes(path, bytes),
  },
  folder: currentDocumentFolder,
  remember: (keys) => imageReferences.remember(keys),
  now: Date.now,
});

export const imageUrls = createObjectUrlCache();
