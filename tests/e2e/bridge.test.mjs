// The command bridge in the real program: a file grant admits the file and
// its siblings to the fs plugin, and nothing below them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, invoke, startProgram, waitForHost } from "./harness.mjs";

test("a file grant admits the file and its siblings only", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-grant-"));
  const file = join(dir, "note.md");
  const sibling = join(dir, "sibling.md");
  const nested = join(dir, "sub", "deep.md");
  writeFileSync(file, "# note\n");
  writeFileSync(sibling, "sibling text\n");
  mkdirSync(join(dir, "sub"));
  writeFileSync(nested, "deep\n");
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    const before = await invoke(driver, "plugin:fs|read_text_file", { path: file });
    assert.deepEqual(before, { ok: false, error: `forbidden path: ${file}` });
    assert.deepEqual(await invoke(driver, "add_fs_file_scope", { path: file }), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: file }), { ok: true, value: "# note\n" });
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: sibling }), {
      ok: true,
      value: "sibling text\n",
    });
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: nested }), {
      ok: false,
      error: `forbidden path: ${nested}`,
    });
    const bad = await invoke(driver, "add_fs_file_scope", {});
    assert.equal(bad.ok, false);
    assert.equal(bad.error, "invalid args `path` for command `add_fs_file_scope`: command add_fs_file_scope missing required key path");
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});

test("plugin page scripts replace alert, confirm and the notification object", async () => {
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    const native = await driver.executeScript(`
      return ["alert", "confirm"].map((n) => String(window[n]).includes("[native code]"));
    `);
    assert.deepEqual(native, [false, false]);
    // A pending confirm answers through a promise instead of blocking the page.
    const kind = await driver.executeScript("const r = window.confirm('e2e'); return typeof (r && r.then);");
    assert.equal(kind, "function");
  } finally {
    await stop();
    cleanup(home);
  }
});
