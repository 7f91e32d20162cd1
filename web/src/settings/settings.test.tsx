// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { closeSettings, openSettings } from "../ui/dialogs/stores";
import { initI18n } from "../i18n";
import { getPreference, setPreference } from "../preferences/preferences";
import { compressionPatch, keepSizeChange } from "./compression";
import { SettingsPanel } from "./SettingsPanel";

// The keyring answers when the test says so.
const keyring = vi.hoisted(() => ({ answer: null as ((key: string | null) => void) | null, saved: [] as string[] }));
vi.mock("../ai/credentialStore", () => ({
  aiCredentialStore: {
    get: () => new Promise<string | null>((resolve) => (keyring.answer = resolve)),
    set: async (_ref: string, key: string) => void keyring.saved.push(key),
    remove: async () => undefined,
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The dialog in the page as the dialog host renders it.
const host = document.createElement("div");
document.body.appendChild(host);
const root = createRoot(host);
beforeAll(async () => {
  await initI18n();
  window.matchMedia ??= (() => ({
    matches: false,
    addListener() {},
    removeListener() {},
    addEventListener() {},
    removeEventListener() {},
  })) as never;
  await act(async () => root.render(<SettingsPanel />));
});
afterAll(() => act(() => root.unmount()));

const activeTab = () => document.querySelector(".settings-panel .ant-tabs-tab-active")?.getAttribute("data-node-key");
const stored = () => JSON.parse(localStorage.getItem("editor-preferences") ?? "{}");
const settle = () => act(() => new Promise((r) => setTimeout(r, 30)));

describe("settings dialog", () => {
  it("opens on the AI tab first, then on the tab it showed last", async () => {
    await act(async () => openSettings());
    await settle();
    expect(activeTab()).toBe("ai");
    const copyTab = document.querySelector<HTMLElement>(
      '.settings-panel .ant-tabs-tab[data-node-key="clipboard"] .ant-tabs-tab-btn',
    );
    await act(async () => copyTab!.click());
    expect(activeTab()).toBe("clipboard");
    await act(async () => closeSettings());
    await settle();
    await act(async () => openSettings());
    await settle();
    expect(activeTab()).toBe("clipboard");
  });

  it("turning compression off and on writes both compression keys each time", async () => {
    await act(async () => openSettings("editor"));
    await settle();
    const toggle = () =>
      document.querySelector<HTMLElement>('[data-testid="settings-compression"] button[role="switch"]')!;
    await act(async () => toggle().click());
    expect(stored()).toMatchObject({
      imageCompressionEnabled: false,
      imageCompression: { enabled: false, quality: 80, maxDimension: 1920 },
    });
    await act(async () => toggle().click());
    expect(stored()).toMatchObject({ imageCompressionEnabled: true, imageCompression: { enabled: true } });
    await act(async () => closeSettings());
  });

  it("the AI tab's action form puts a placeholder at the caret, shows placeholders as written and saves the action", async () => {
    await act(async () => setPreference("ai", { ...getPreference("ai"), enabled: true }));
    await act(async () => openSettings("ai"));
    await settle();
    const form = document.querySelector<HTMLElement>('[data-testid="ai-action-form"]')!;
    expect(form.textContent).toContain("{{selection}} {{title}} {{headingPath}}");
    const type = async (field: string, text: string, caret = text.length) => {
      const area = form.querySelector<HTMLInputElement | HTMLTextAreaElement>(`[data-field="${field}"]`)!;
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(area), "value")!.set!;
      await act(async () => {
        setter.call(area, text);
        area.setSelectionRange(caret, caret);
        area.dispatchEvent(new Event("input", { bubbles: true }));
      });
      return area;
    };
    await type("label", "Tighten");
    const template = await type("userPromptTemplate", "Tighten: . Done", 9);
    await act(async () => template.dispatchEvent(new Event("select", { bubbles: true })));
    await act(async () => form.querySelector<HTMLElement>('[data-placeholder="{{selection}}"]')!.click());
    expect(template.value).toBe("Tighten: {{selection}}. Done");
    await act(async () => form.querySelector<HTMLElement>('[data-testid="ai-action-save"]')!.click());
    expect(stored().ai.customActions).toEqual([
      expect.objectContaining({
        label: "Tighten",
        userPromptTemplate: "Tighten: {{selection}}. Done",
        surfaces: ["context-menu"],
        requiresSelection: true,
      }),
    ]);
    expect(document.querySelector('[data-testid="ai-custom-actions"]')!.textContent).toContain("Tighten");
    await act(async () => closeSettings());
  });

  it("a key typed before the keyring answers is kept, and saved when the field is left", async () => {
    const provider = {
      id: "custom:slow",
      name: "Slow",
      protocol: "openai-chat",
      baseURL: "http://127.0.0.1:9/v1",
      model: "m",
    };
    await act(async () =>
      setPreference("ai", {
        ...getPreference("ai"),
        enabled: true,
        providerId: provider.id,
        customProviders: [provider],
      }),
    );
    await act(async () => openSettings("ai"));
    await settle();
    const field = document.querySelector<HTMLInputElement>(
      '[data-testid="ai-api-key"] input, input[data-testid="ai-api-key"]',
    )!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(field, "sk-typed");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => keyring.answer?.(null));
    expect(field.value).toBe("sk-typed");
    await act(async () => field.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(keyring.saved).toEqual(["sk-typed"]);
    expect(JSON.stringify(stored())).not.toContain("sk-typed");
    await act(async () => closeSettings());
  });
});

describe("compression changes", () => {
  const current = {
    enabled: true,
    quality: 80,
    outputFormat: "original" as const,
    maxDimension: 2560,
    keepExif: false,
  };

  it("write the whole record, and the older key only with enabled", () => {
    expect(compressionPatch(current, { quality: 60 })).toEqual({ imageCompression: { ...current, quality: 60 } });
    expect(compressionPatch(current, { enabled: false })).toEqual({
      imageCompression: { ...current, enabled: false },
      imageCompressionEnabled: false,
    });
  });

  it("letting go of the original size restores the last longest side, else 1920", () => {
    expect(keepSizeChange(true, 2560)).toEqual({ maxDimension: 0 });
    expect(keepSizeChange(false, 2560)).toEqual({ maxDimension: 2560 });
    expect(keepSizeChange(false, null)).toEqual({ maxDimension: 1920 });
  });
});
