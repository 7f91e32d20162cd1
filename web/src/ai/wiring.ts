// The page's assistant: the core wired to the shown editor, the preference
// record, the keyring, the page's connection policy and the real transport;
// and whether the assistant is switched on, following the preference.
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../base/observable";
import { contextOfView } from "../editor/clipboard/clipboard";
import { markdownOfSlice } from "../editor/clipboard/clipboardText";
import { FORCE_FLUSH } from "../editor/transactionMeta";
import { getLanguage } from "../i18n";
import { defaultMarkdownContext, forEachMark, parseMarkdownToDoc } from "../markdown";
import { editorPort } from "../ports/editor";
import { getPreference, subscribePreferences } from "../preferences/preferences";
import { createAssistant, type EditorAccess } from "./assistant";
import { isConnectAdmitted, syncConnectOrigins } from "./connectPolicy";
import { aiCredentialStore } from "./credentialStore";
import type { DialectMark } from "./prompts";
import { streamChat } from "./transport";
import { resolveAiProvider } from "./vendors";

const contextFor = (view: EditorView) => contextOfView(view) ?? defaultMarkdownContext();

export const pageEditorAccess: EditorAccess = {
  markdownOfSelection: (view) =>
    markdownOfSlice(view.state.selection.content(), view.state.schema, contextOfView(view)),
  async parseMarkdown(view, text) {
    const result = await parseMarkdownToDoc(text, { context: contextFor(view), schema: view.state.schema });
    if (result.degraded) throw new Error("markdown parse degraded");
    return result.doc;
  },
  dialectMarks: (view) =>
    forEachMark(contextFor(view), (mark) =>
      mark.md?.kind === "htmlTag" ? ({ name: mark.name, tag: mark.md.tag } as DialectMark) : null,
    ).filter((m): m is DialectMark => m !== null),
  forceFlush: (tr) => void tr.setMeta(FORCE_FLUSH, true),
};

export const assistant = createAssistant({
  currentView: () => editorPort().editorManager.getState().view,
  editor: pageEditorAccess,
  preferences: () => getPreference("ai"),
  uiLanguage: getLanguage,
  resolveProvider: (ai) => resolveAiProvider(ai),
  readKey: (ref) => aiCredentialStore.get(ref),
  isAdmitted: (url) => isConnectAdmitted(url),
  stream: (config, key, request, signal) => streamChat(config, key, request, signal),
});

/** Whether the assistant is on; turning it off ends a running action. */
export const aiEnabled = createObservable<boolean>(false);

let following = false;

/** Follows the preference once per page: the switch, and the origins the program admits. */
export function followAiPreference(): void {
  if (following) return;
  following = true;
  void syncConnectOrigins(getPreference("ai"));
  subscribePreferences((prefs) => {
    const on = prefs.ai?.enabled === true;
    if (!on && aiEnabled.get()) assistant.cancelAiRun();
    aiEnabled.set(on);
    void syncConnectOrigins(prefs.ai);
  });
}
