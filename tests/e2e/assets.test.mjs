// Workspace files in the real program: the asset scheme serves a file only
// after it was granted, and a deleted file lands in the user's trash. (Byte
// ranges are checked against the scheme's answers natively: the engine's
// media player loads nothing from custom schemes, and the page's policy
// lets only images and media reach the scheme.)
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, invoke, startProgram, waitForHost } from "./harness.mjs";

const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

async function openWorkspace(driver, folder) {
  const opened = await invoke(driver, "workspace_open_folder", { folder });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  const activated = await invoke(driver, "workspace_activate_config", {
    path: opened.value.configPath,
    expectedGeneration: 0,
    preparedConfig: opened.value,
  });
  assert.equal(activated.ok, true, JSON.stringify(activated));
  return activated.value;
}

// Loads an asset address in the page as an image.
function loadImage(driver, url) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const img = new Image();
     img.onload = () => done({ loaded: true, width: img.naturalWidth });
     img.onerror = () => done({ loaded: false });
     img.src = arguments[0];`,
    url,
  );
}

const assetUrl = (path) => "asset://localhost/" + encodeURIComponent(path);

test("the asset scheme serves granted files only", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-assets-"));
  writeFileSync(join(dir, "pixel.png"), PIXEL);
  writeFileSync(join(dir, "never.png"), PIXEL);
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    const lease = await openWorkspace(driver, dir);

    // Before any grant nothing of the folder is served.
    assert.deepEqual(await loadImage(driver, assetUrl(join(dir, "pixel.png"))), { loaded: false });

    const granted = await invoke(driver, "add_asset_file_scope", { lease, path: join(dir, "pixel.png") });
    assert.equal(granted.ok, true, JSON.stringify(granted));
    assert.deepEqual(await loadImage(driver, assetUrl(join(dir, "pixel.png"))), { loaded: true, width: 1 });
    assert.deepEqual(await loadImage(driver, assetUrl(join(dir, "never.png"))), { loaded: false });

    const unsupported = await invoke(driver, "add_asset_file_scope", { lease, path: join(dir, ".ravlo-workspace.json") });
    assert.equal(unsupported.ok, false);
    assert.match(unsupported.error, /^\[unsupportedFile\]/);
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});

test("deleting a workspace file moves it to the user's trash", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-trash-"));
  mkdirSync(join(dir, "notes"));
  writeFileSync(join(dir, "notes", "old.md"), "# keep me\n");
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    const lease = await openWorkspace(driver, dir);
    const deleted = await invoke(driver, "workspace_delete_entry", { lease, path: join(dir, "notes", "old.md") });
    assert.equal(deleted.ok, true, JSON.stringify(deleted));
    assert.equal(existsSync(join(dir, "notes", "old.md")), false);
    const trash = join(home, ".local/share/Trash");
    assert.equal(readFileSync(join(trash, "files", "old.md"), "utf8"), "# keep me\n");
    assert.match(readFileSync(join(trash, "info", "old.md.trashinfo"), "utf8"), /^\[Trash Info\]\nPath=.*\/notes\/old\.md\n/);
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});
