// A first start given one file shows the file's first screen before the page
// has loaded: the entry script takes the window's handed files at once,
// paints the built-in copy of the frame showing a document (its tab and list
// row named after the file, its editor area empty) and reads the file; the
// parse worker turns its first screen into the editor's own markup, which
// goes into the copy's editor area. The editor takes over from the copy
// once it has painted the same blocks, and types the keys the copy held.
import { invoke, isNativeShell, pluginCommand } from "../../bridge/host";
import { markMilestone } from "../../base/milestones";
import { keepEarlyRead } from "../../documents/earlyRead";
import type { FirstScreenAnswer, FirstScreenRequest } from "../../markdown/firstScreen";
import { baseNameWithoutExtension } from "../../ui/paths";
import { builtInFrameRecord } from "./firstFrame";
import { activeLightFrame, HOST_ID, LIGHT_DOC_CLASS, type LightFrame, type LightFrameRecord } from "./lightFrame";
import { pendingOpenPaths, startDesktopOpenFileInbox } from "./openFileInbox";
import { afterNextPaint } from "./paintMarks";

/** The copy's first block as the record was taken: a file whose first block is another leaves the copy's toolbar showing what the editor's does not. */
const RECORD_FIRST_BLOCK = "h1";
/** Elements of the copy named after the document. */
const NAMED = [".editor-tabs__name", ".document-list__name"];

export interface FirstDocument {
  record: LightFrameRecord;
  path: string;
}

/**
 * The built-in copy showing the one file this window was handed, or null
 * (no file, several, or the copy does not fit this start). Asks the native
 * side for the window's files: the open-file inbox keeps them for the page.
 */
export async function firstDocumentRecord(
  text: string,
  storage: Pick<Storage, "length"> | null,
): Promise<FirstDocument | null> {
  if (!text || !isNativeShell()) return null;
  const record = builtInFrameRecord(text, storage);
  if (!record) return null;
  await startDesktopOpenFileInbox();
  const paths = pendingOpenPaths();
  return paths.length === 1 ? { record, path: paths[0]! } : null;
}

/** Reads the file as the page would (the read is kept for the page's own). */
function readFile(path: string): Promise<string> {
  const text = invoke("add_fs_file_scope", { path }).then(() =>
    invoke<string>(pluginCommand("fs", "read_text_file"), { path }),
  );
  keepEarlyRead(path, text);
  return text;
}

function firstScreenMarkup(worker: Worker, text: string): Promise<FirstScreenAnswer | null> {
  return new Promise((resolve) => {
    const onMessage = (event: MessageEvent<{ type?: string }>) => {
      if (event.data?.type !== "FIRST_SCREEN") return;
      worker.removeEventListener("message", onMessage);
      resolve(event.data as FirstScreenAnswer);
    };
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", () => resolve(null));
    worker.postMessage({ type: "FIRST_SCREEN", text } satisfies FirstScreenRequest);
  });
}

/**
 * Names the copy after the file, reads the file and puts its first screen's
 * markup into the copy's editor area once the worker answers, while the copy
 * is still up; marks the document's text painted once it is.
 */
export function fillFirstDocument(light: LightFrame, path: string, worker: Worker | null, doc: Document = document): void {
  const host = doc.getElementById(HOST_ID);
  const name = baseNameWithoutExtension(path);
  if (host && name) for (const el of Array.from(host.querySelectorAll(NAMED.join(",")))) el.textContent = name;
  const text = readFile(path);
  if (!worker) return;
  void text
    .then((read) => firstScreenMarkup(worker, read))
    .then(async (answer) => {
      const lightDoc = host?.querySelector(`.${LIGHT_DOC_CLASS}`);
      if (!answer?.html || answer.first !== RECORD_FIRST_BLOCK || !lightDoc || activeLightFrame() !== light) return;
      // The markup's every text and attribute is escaped (firstScreen.ts).
      lightDoc.innerHTML = answer.html;
      await afterNextPaint();
      if (activeLightFrame() === light) markMilestone("boot.documentPainted");
    })
    .catch(() => undefined);
}
