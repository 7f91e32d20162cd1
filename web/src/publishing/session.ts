// The composition root of publishing in a window: the WeChat client over the
// native proxy, the publish dialog's store over the page's editor, storage,
// preferences and the keyring, and the image readers of the pipeline.
import type { Node as PmNode } from "prosemirror-model";
import { invoke, pluginCommand } from "../bridge/host";
import { pageMessage } from "../base/pageMessage";
import { resolveLinkTarget, isLocalTarget } from "../documents/linkTarget";
import { editorPort } from "../ports/editor";
import { documentsPort } from "../ports/documents";
import { preferencesPort } from "../ports/preferences";
import { pageStorage } from "../preferences/pageStorage";
import { createWechatClient, type Credentials } from "./client";
import { wechatSecrets } from "./credentials";
import { createPublishStore, type EditorAccess, type WechatBuildResult } from "./dialogStore";
import { rasterizeInCanvas, readImageBytes, type ImageBytes } from "./images";
import type { DocImage } from "./pipeline";

export interface WechatPublishPreferences {
  appid: string;
  defaultAuthor: string;
  overwriteLastDraft: boolean;
  allowExternalImages: boolean;
}

export function wechatPreferences(): WechatPublishPreferences {
  const record = preferencesPort().getPreference("wechatPublish") as Partial<WechatPublishPreferences> | undefined;
  return {
    appid: typeof record?.appid === "string" ? record.appid.trim() : "",
    defaultAuthor: typeof record?.defaultAuthor === "string" ? record.defaultAuthor : "",
    overwriteLastDraft: record?.overwriteLastDraft !== false,
    allowExternalImages: record?.allowExternalImages === true,
  };
}

/** The credentials of the preference's AppID, or null without an AppID or a stored secret. */
export async function currentCredentials(): Promise<Credentials | null> {
  const appid = wechatPreferences().appid;
  if (!appid) return null;
  const secret = await wechatSecrets.get(appid);
  return secret ? { appid, secret } : null;
}

export const wechatClient = createWechatClient({ invoke: (cmd, args) => invoke(cmd, args), now: () => Date.now() });

const IMAGE_NODES = new Set(["image", "blockImage"]);
const LOCAL_LINK_KINDS = new Set(["image", "file", "document", "internal", "unresolvable", "network"]);

function shownDoc(): PmNode | null {
  return editorPort().editorManager.getState().view?.state.doc ?? null;
}

const editorAccess: EditorAccess = {
  isReady(docId) {
    const manager = editorPort().editorManager;
    return manager.getState().view !== null && manager.getRenderedDocId() === docId;
  },
  markdown: (docId) => editorPort().editorManager.getCurrentMarkdown(docId) ?? "",
  plainText() {
    const doc = shownDoc();
    return doc ? doc.textBetween(0, doc.content.size, "\n", " ") : "";
  },
  images() {
    const out: DocImage[] = [];
    shownDoc()?.descendants((node) => {
      // Inline images and the paragraphs holding only an image.
      if (IMAGE_NODES.has(node.type.name))
        out.push({ src: String(node.attrs.src ?? ""), alt: String(node.attrs.alt ?? "") });
    });
    return out;
  },
  localLinkCount() {
    let count = 0;
    shownDoc()?.descendants((node) => {
      if (!node.isTextblock) return true;
      let previous: unknown = null;
      node.forEach((child) => {
        const link = child.marks.find((m) => m.type.name === "link") ?? null;
        if (link && !(previous && link.eq(previous as typeof link))) {
          const kind = resolveLinkTarget(String(link.attrs.href ?? "")).kind;
          if (LOCAL_LINK_KINDS.has(kind)) count++;
        }
        previous = link;
      });
      return false;
    });
    return count;
  },
};

/** The images of the document the editor shows, in document order. */
export const documentImages = (): DocImage[] => editorAccess.images();

/** A local image of the document: resolved against its folder, granted, then read. */
async function readLocalImage(ref: string): Promise<Uint8Array | null> {
  const target = resolveLinkTarget(ref, { baseDir: editorPort().activeDocumentDir() });
  if (!isLocalTarget(target) || target.kind !== "image") return null;
  await documentsPort().grantFileScope(target.absPath);
  const answer = await invoke<unknown>(pluginCommand("fs", "read_file"), { path: target.absPath });
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  return null;
}

export function readPublishImage(ref: string): Promise<ImageBytes | null> {
  return readImageBytes(ref, { fetch: (url) => fetch(url, { mode: "cors" }), readStored: readLocalImage });
}

/** The WeChat-ready HTML of the open document, from the export (loaded on first use). */
async function buildWechatHtml(): Promise<WechatBuildResult> {
  return (await import("../export/wechat")).buildWechatHtml();
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 250);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

export const publishStore = createPublishStore({
  client: wechatClient,
  storage: pageStorage,
  now: () => Date.now(),
  preferences: wechatPreferences,
  credentials: currentCredentials,
  editor: editorAccess,
  buildWechatHtml,
  readImage: readPublishImage,
  rasterize: rasterizeInCanvas,
  toast: (level, text) => void (level === "success" ? pageMessage.success(text) : pageMessage.warning(text)),
  nextFrame,
});
