// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { updateCSS } from "@rc-component/util/es/Dom/dynamicCSS";
import { linkUiLibrarySheets } from "./uiLibrarySheets";

const RULE = '.data-ant-cssinjs-cache-path{content:"css-x|Button-Button|ant-btn|anticon:abc";}';

/** A head as the page has it before the sheets: a sheet of its own and the entry's script. */
function page(): Document {
  const doc = document.implementation.createHTMLDocument("");
  doc.head.innerHTML = '<style id="page">#boot-splash{}</style><script type="module"></script>';
  return doc;
}

function settle(doc: Document, outcome: ("load" | "error")[]) {
  const links = [...doc.head.querySelectorAll("link")];
  links.forEach((link, i) => link.dispatchEvent(new Event(outcome[i]!)));
  return links;
}

describe("the UI library's built sheets", () => {
  test("stand first in the head, and once all have loaded the library's rule follows them", async () => {
    const doc = page();
    const done = linkUiLibrarySheets(doc, { sheets: ["a.css", "b.css"], cachePathRule: RULE });
    expect([...doc.head.children].map((e) => e.tagName)).toEqual(["LINK", "LINK", "STYLE", "SCRIPT"]);
    settle(doc, ["load", "load"]);
    await done;
    const marker = doc.head.children[2] as HTMLStyleElement;
    expect(marker.textContent).toBe(RULE);
    expect(marker.getAttribute("data-rc-order")).toBe("prependQueue");
    // A rule set the sheets do not hold is inserted after them, ahead of the page's own sheets,
    // as the library always put its rules.
    updateCSS(".ant-select{}", "sel", { prepend: "queue", priority: -999, mark: "data-css-hash", attachTo: doc.head });
    expect([...doc.head.children].map((e) => e.id || e.getAttribute("data-css-hash") || e.tagName)).toEqual([
      "LINK",
      "LINK",
      "STYLE",
      "sel",
      "page",
      "SCRIPT",
    ]);
  });

  test("a sheet that does not load takes them all out, and the library builds every rule itself", async () => {
    const doc = page();
    const done = linkUiLibrarySheets(doc, { sheets: ["a.css", "b.css"], cachePathRule: RULE });
    settle(doc, ["load", "error"]);
    await done;
    expect(doc.head.querySelector("link")).toBeNull();
    expect(doc.head.textContent).not.toContain("cache-path");
  });
});
