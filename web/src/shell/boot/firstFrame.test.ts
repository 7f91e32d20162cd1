// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  builtInFrameRecord,
  endOnceFrameMatches,
  firstFrameMismatch,
  type FirstFrame,
  type StartFacts,
  withYear,
} from "./firstFrame";
import { FIRST_FRAME_TEXT } from "./firstFrameRecord";
import { activeLightFrame, showLightFrame, type LightFrameRecord } from "./lightFrame";
import { installGlobalErrorHandlers } from "./globalErrors";

const record = (html: string, rootAttrs: [string, string][] = []): LightFrameRecord => ({
  v: 1,
  css: "",
  html,
  rootAttrs,
  bodyAttrs: [],
  background: "#fff",
  caret: null,
  docId: null,
  scrolls: [],
});

const FRAME: FirstFrame = {
  record: record(`<div id="root"><p>Documents</p></div>`),
  language: "en",
  dark: false,
  size: [1200, 800],
  year: 2026,
  fontText: "Dcmnostu",
  fonts: [
    ["sans-serif", 70],
    ["monospace", 80],
  ],
};

const facts = (over: Partial<StartFacts> = {}): StartFacts => ({
  storedKeys: 0,
  language: "en",
  dark: false,
  size: [1200, 800],
  year: 2026,
  fontWidths: (lists) => lists.map((list) => (list === "monospace" ? 80.2 : 70)),
  ...over,
});

afterEach(() => {
  activeLightFrame()?.end();
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("the built-in copy of the first frame", () => {
  it.each<[string, Partial<StartFacts>, string | null]>([
    ["fits a fresh start like the one it was taken at", {}, null],
    ["not where page storage holds anything", { storedKeys: 3 }, "page storage holds settings"],
    ["not where page storage cannot be read", { storedKeys: -1 }, "page storage holds settings"],
    ["not in another language", { language: "zh-CN" }, "language"],
    ["not in a dark colour scheme", { dark: true }, "colour scheme"],
    ["not in a window of another size", { size: [1200, 700] }, "window size"],
    ["fits in another year (the copy names this one)", { year: 2027 }, null],
    [
      "not where a font list draws in another font",
      { fontWidths: (lists) => lists.map((l) => (l === "monospace" ? 84 : 70)) },
      "fonts (monospace)",
    ],
  ])("%s", (_, over, expected) => {
    expect(firstFrameMismatch(FRAME, facts(over))).toBe(expected);
  });

  it("names this start's year where the committed copy's status bar names the year it was taken in", () => {
    const committed = JSON.parse(FIRST_FRAME_TEXT) as FirstFrame;
    const named = (html: string, year: number) => html.split(`© ${year} `).length - 1;
    expect(named(committed.record.html, committed.year)).toBe(1);
    const later = withYear(committed, committed.year + 1);
    expect(named(later.html, committed.year)).toBe(0);
    expect(named(later.html, committed.year + 1)).toBe(1);
    expect(withYear(committed, committed.year)).toBe(committed.record);
  });

  it("is answered only from a readable record and an empty storage, marked as built in", () => {
    const empty = { length: 0 };
    expect(builtInFrameRecord("", empty)).toBeNull();
    expect(builtInFrameRecord("{not json", empty)).toBeNull();
    expect(builtInFrameRecord(JSON.stringify({ ...FRAME, record: { ...FRAME.record, v: 2 } }), empty)).toBeNull();
    expect(builtInFrameRecord(JSON.stringify(FRAME), { length: 1 })).toBeNull();
    // jsdom measures no text: a record whose fonts it cannot check still needs them to fit.
    const fits = { ...FRAME, size: [innerWidth, innerHeight], year: new Date().getFullYear(), fonts: [] };
    const language = navigator.language.toLowerCase().startsWith("en") ? "en" : FRAME.language;
    expect(builtInFrameRecord(JSON.stringify({ ...fits, language }), empty)).toMatchObject({
      builtIn: true,
      html: FRAME.record.html,
    });
    expect(builtInFrameRecord(JSON.stringify({ ...fits, language, fonts: [["serif", 12]] }), empty)).toBeNull();
  });

  const frames = () => {
    const callbacks: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => callbacks.push(cb));
    return () => callbacks.splice(0).forEach((cb) => cb(0));
  };

  it("stays over the frame until the frame shows what it shows, inline styles included, and then goes", () => {
    const nextFrame = frames();
    document.body.innerHTML = `<div id="root"></div>`;
    const root = document.getElementById("root")!;
    const light = showLightFrame(record(`<div id="root"><div>Documents <i style="width: 74px"></i></div></div>`))!;
    endOnceFrameMatches(light, root);
    for (const html of [`<div><span>Loading</span></div>`, `<div>Documents <i style="width: 0px"></i></div>`]) {
      root.innerHTML = html;
      nextFrame();
      expect(activeLightFrame()).toBe(light);
    }
    // Text in pieces and a style element, which the copy leaves out, are the same frame.
    root.innerHTML = `<div>Documents<style>p{}</style> <i style="width: 74px"></i></div>`;
    nextFrame();
    expect(activeLightFrame()).toBeNull();
  });

  it("goes after its patience when the frame never comes to what it shows", () => {
    const nextFrame = frames();
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    document.body.innerHTML = `<div id="root"><b>other</b></div>`;
    const light = showLightFrame(record(`<div id="root"><p>Documents</p></div>`))!;
    endOnceFrameMatches(light, document.getElementById("root")!, document, 100);
    now = 50;
    nextFrame();
    expect(activeLightFrame()).toBe(light);
    now = 150;
    nextFrame();
    expect(activeLightFrame()).toBeNull();
  });

  it("hides the splash without taking it away: its going is the sign that the frame is committed", () => {
    document.body.innerHTML = `<div id="root"></div><div id="boot-splash"></div>`;
    showLightFrame({ ...record(`<div></div>`), builtIn: true });
    expect(document.getElementById("boot-splash")!.style.display).toBe("none");
  });

  it.each(["pointerdown", "keydown"])("goes at the first %s: what the frame does with it shows at once", (type) => {
    frames();
    document.body.innerHTML = `<div id="root"><b>other</b></div>`;
    const light = showLightFrame(record(`<div id="root"><p>Documents</p></div>`))!;
    endOnceFrameMatches(light, document.getElementById("root")!);
    expect(activeLightFrame()).toBe(light);
    window.dispatchEvent(type === "keydown" ? new KeyboardEvent(type, { key: "a" }) : new Event(type));
    expect(activeLightFrame()).toBeNull();
  });

  it("draws its text in the language it was taken in, whatever the page's element says before it has its own", () => {
    document.documentElement.lang = "zh-CN";
    showLightFrame(record(`<div></div>`, [["lang", "en"]]));
    expect(document.getElementById("light-frame")!.lang).toBe("en");
    expect(document.documentElement.lang).toBe("zh-CN");
  });

  it("stays up through the engine's note of resize observers left for the next frame, not through a failure", () => {
    installGlobalErrorHandlers();
    const light = showLightFrame(record(`<div></div>`))!;
    window.dispatchEvent(
      new ErrorEvent("error", { message: "ResizeObserver loop completed with undelivered notifications." }),
    );
    expect(activeLightFrame()).toBe(light);
    window.dispatchEvent(new ErrorEvent("error", { message: "boom", error: new Error("boom") }));
    expect(activeLightFrame()).toBeNull();
  });
});
