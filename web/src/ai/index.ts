/**
 * The AI assistant: writing actions on the selection or at the cursor,
 * answered by a chat service the user configures, streamed into a panel
 * and put into the document as one undoable step.
 *
 * - Providers and transport
 *   - `AI_VENDORS`, `findAiVendor`, `resolveAiProvider`: the built-in vendors and the configured provider.
 *   - `streamChat(config, key, request, signal)`: stream events of an answer; fails with `AiTransportError` {kind}.
 *   - `listModels(config, key, signal)`: the provider's model names, empty on any problem.
 *   - `createSseFramer`: the server-sent-event framing of a streamed body.
 * - Assistant
 *   - `AI_ACTIONS`, `listAiActions(surface?)`: built-in and custom actions.
 *   - `createAssistant(deps)`: one run at a time: `runAiAction`, `applyAiResult`, `cancelAiRun`,
 *     `retryAiAction`, `getAiRunState`, `subscribeAiRun`, the action picker.
 *   - `cleanAiAnswer`: what is taken out of an answer before it is parsed.
 *   - `aiCredentialStore`: the providers' keys in the desktop's keyring.
 * - Editor
 *   - `aiEditorPlugin`, `AiPanelGate`, `installAiPort`: the plugin, the panel overlay and the port of the surfaces;
 *     the assistant itself loads only when the user switches it on.
 */
export { AI_VENDORS, findAiVendor, resolveAiProvider, type AiProviderConfig, type AiProtocol } from "./vendors";
export { streamChat, listModels, AiTransportError, type AiErrorKind } from "./transport";
export { createSseFramer } from "./sse";
export { AI_ACTIONS, listAiActions, type AiAction, type AiSurface } from "./actions";
export { createAssistant, type AiRunState, type ApplyMode, type ApplyOutcome } from "./assistant";
export { cleanAiAnswer } from "./cleanAnswer";
export { aiCredentialStore } from "./credentialStore";
export { aiEditorPlugin, AiPanelGate, installAiPort } from "./editorPlugin";
