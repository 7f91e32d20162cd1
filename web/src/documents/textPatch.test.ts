import { describe, expect, it } from "vitest";
import { applyPatch, textPatch } from "./textPatch";

const long = (seed: string) => Array.from({ length: 3000 }, (_, i) => `${seed} line ${i}`).join("\n");

describe("text patches", () => {
  const base = long("para");
  it.each([
    ["a character typed in the middle", base, base.slice(0, 20000) + "x" + base.slice(20000)],
    ["a block deleted", base, base.slice(0, 1000) + base.slice(9000)],
    ["a change at the very start", base, "#" + base],
    ["a change at the very end", base, base + "\n"],
    ["nothing changed", base, base],
    ["a repeated run, where prefix and suffix could overlap", "ab".repeat(5000), "ab".repeat(5001)],
    ["an emoji replaced by another sharing its high surrogate", base + "😀" + base, base + "😁" + base],
    ["text typed before an emoji", base + "😀" + base, base + "x😀" + base],
  ])("%s: applying the patch gives the new text", (_name, before, after) => {
    const patch = textPatch(before, after)!;
    expect(patch).not.toBeNull();
    expect(applyPatch(before, patch)).toBe(after);
    // The kept parts never end inside a surrogate pair.
    for (const at of [patch.keepStart, before.length - patch.keepEnd]) {
      const code = before.charCodeAt(at);
      expect(code >= 0xdc00 && code <= 0xdfff).toBe(false);
    }
  });

  it("gives none when most of the text changed", () => {
    expect(textPatch(long("a"), long("b"))).toBeNull();
  });
});
