import { describe, expect, it } from "vitest";
import { detectLanguage, mapSystemLanguage } from "./languages";

describe("choosing the interface language", () => {
  it.each([
    ["zh-Hant-HK", "zh-TW"],
    ["zh-HK", "zh-TW"],
    ["zh-MO", "zh-TW"],
    ["zh-tw", "zh-TW"],
    ["zh-SG", "zh-CN"],
    ["zh", "zh-CN"],
    ["en-GB", "en"],
    ["fr-FR", "en"],
    ["ko-KR", "ko"],
    ["ja", "ja"],
    ["", "en"],
  ])("system language %j maps to %j", (tag, lang) => expect(mapSystemLanguage(tag)).toBe(lang));

  it.each([
    { saved: "ja", system: "zh-CN", expected: "ja" },
    { saved: "de", system: "zh-HK", expected: "zh-TW" },
    { saved: null, system: "ko-KR", expected: "ko" },
    { saved: null, system: undefined, expected: "zh-CN" },
    { saved: "throws", system: "en-US", expected: "en" },
  ])("saved $saved with system $system starts in $expected", ({ saved, system, expected }) => {
    const savedChoice = () => {
      if (saved === "throws") throw new Error("storage unavailable");
      return saved;
    };
    expect(detectLanguage({ savedChoice, systemLanguage: () => system })).toBe(expected);
  });
});
