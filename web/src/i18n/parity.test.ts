import { describe, expect, it } from "vitest";
import { NAMESPACES, SUPPORTED_LANGUAGES } from "./languages";

const modules = import.meta.glob<{ default: Record<string, unknown> }>("./locales/*/*.ts", { eager: true });

function keysOf(value: unknown, prefix = ""): string[] {
  if (value === null || typeof value !== "object") return [prefix];
  return Object.entries(value as Record<string, unknown>).flatMap(([k, v]) => keysOf(v, prefix ? `${prefix}.${k}` : k));
}

function placeholders(text: unknown): string[] {
  return typeof text === "string" ? [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]!).sort() : [];
}

function lookup(bundle: Record<string, unknown>, key: string): unknown {
  return key.split(".").reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], bundle);
}

describe("every language holds every key of simplified Chinese", () => {
  for (const ns of NAMESPACES) {
    const reference = modules[`./locales/zh-CN/${ns}.ts`]?.default;
    it(`zh-CN has the namespace ${ns}`, () => expect(reference).toBeDefined());
    for (const lang of SUPPORTED_LANGUAGES.filter((l) => l !== "zh-CN")) {
      it(`${lang}/${ns}: same keys, non-empty texts, same placeholders`, () => {
        const bundle = modules[`./locales/${lang}/${ns}.ts`]?.default;
        expect(bundle, `${lang}/${ns} is missing`).toBeDefined();
        expect(keysOf(bundle).sort()).toEqual(keysOf(reference).sort());
        for (const key of keysOf(reference).filter(Boolean)) {
          const text = lookup(bundle!, key);
          expect(typeof text === "string" && text.trim() !== "", `${lang}:${ns}:${key}`).toBe(true);
          expect(placeholders(text), `${lang}:${ns}:${key}`).toEqual(placeholders(lookup(reference!, key)));
        }
      });
    }
  }
});
