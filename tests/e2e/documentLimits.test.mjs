// Documents built to hang the page, opened in the real program: each shows
// its text in the editor and leaves the page answering. A start that did not
// finish opening a document (as a hung page leaves it) does not open that
// document again on its own at the next start.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { activePath, cleanup, idOfTab, makeHome, READY_EDITOR, repoRoot, startProgram, texts, waitForPage } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { until } = require("selenium-webdriver");

// Eight levels of nine aliases: 330 bytes that expand to 43 million values.
function aliasBomb() {
  const lines = ["---", "title: Bomb", "a0: &a0 [x, x, x, x, x, x, x, x, x]"];
  for (let i = 1; i <= 8; i++) lines.push(`a${i}: &a${i} [${Array(9).fill(`*a${i - 1}`).join(", ")}]`);
  return [...lines, "---", "", "Body after the front matter.", ""].join("\n");
}

const cases = [
  { name: "front matter of nested aliases", text: aliasBomb(), shows: "Body after the front matter.", warns: true },
  { name: "50,000 nested quotes", text: "intro\n\n" + "> ".repeat(50000) + "deep quote\n", shows: "deep quote" },
  { name: "10,000 nested list markers", text: "intro\n\n" + "- ".repeat(10000) + "deep item\n", shows: "deep item" },
  { name: "4,000 nested links", text: "intro\n\n" + "[".repeat(4000) + "deep link" + "](u)".repeat(4000) + "\n", shows: "deep link" },
  { name: "4,000 nested emphasis openers", text: "intro\n\n" + "*a ".repeat(4000) + "deep stress" + " c*".repeat(4000) + "\n", shows: "deep stress" },
  {
    name: "300 lists nested by indentation",
    text: "intro\n\n" + Array.from({ length: 300 }, (_, i) => "  ".repeat(i) + `- item ${i}`).join("\n") + "\n",
    shows: "item 299",
  },
];

for (const c of cases) {
  test(`a document of ${c.name} opens with its text and the page keeps answering`, async () => {
    const home = makeHome();
    const file = join(home, "hostile.md");
    writeFileSync(file, c.text);
    const { driver, stop } = await startProgram({ home, args: [file] });
    try {
      await waitForPage(driver);
      const editor = await driver.wait(until.elementLocated(READY_EDITOR), 30000);
      await driver.wait(async () => (await editor.getText()).includes(c.shows), 30000);
      if (c.warns) {
        const badge = await driver.executeScript("return document.querySelector('.yaml-warning-badge')?.title ?? ''");
        assert.match(badge, /aliases expand to more than/);
      }
      // A script round trip: the page's thread is free again.
      assert.equal(await driver.executeScript("return 1 + 1"), 2);
    } finally {
      await stop();
      cleanup(home);
    }
  });
}

test("a document whose open never finished is not opened again on its own, and the user is told", async () => {
  const home = makeHome();
  const file = join(home, "left.md");
  writeFileSync(file, "# Left open\n\nsome text\n");
  let id;
  const first = await startProgram({ home, args: [file] });
  try {
    await waitForPage(first.driver);
    await first.driver.wait(async () => (await activePath(first.driver)) === file, 20000);
    id = await idOfTab(first.driver, file);
    assert.ok(id);
    // Once this start has cleared its own note, leave the note a start that
    // hung on this document leaves behind.
    await first.driver.wait(async () => (await first.driver.executeScript("return localStorage.getItem('rvmd-opening:main')")) === "", 20000);
    await first.driver.executeScript("localStorage.setItem('rvmd-opening:main', JSON.stringify({ id: arguments[0] }))", id);
    // The engine writes page storage to disk a moment after the page set it.
    await new Promise((r) => setTimeout(r, 2000));
  } finally {
    await first.stop();
  }
  const second = await startProgram({ home });
  try {
    await waitForPage(second.driver);
    const notice = texts("documents", "notReopenedAfterHang").map((t) => t.split("{{name}}")[1].slice(0, 12));
    await second.driver.wait(async () => {
      const body = await second.driver.executeScript("return document.body.innerText");
      return notice.some((part) => body.includes(part));
    }, 20000);
    assert.equal(await activePath(second.driver), null, "the document is not shown");
    assert.equal(await second.driver.executeScript("return localStorage.getItem('rvmd-opening:main')"), "", "the note is cleared");
  } finally {
    await second.stop();
    cleanup(home);
  }
});
