// The workspace in the real program: a folder opens as the active
// workspace, its tree is listed, text is found across its files, and a path
// outside it is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, invoke, startProgram, waitForHost } from "./harness.mjs";

test("open a folder, scan it and search it", async () => {
  const dir = mkdtempSync(join(tmpdir(), "ravlo-e2e-ws-"));
  mkdirSync(join(dir, "notes"));
  writeFileSync(join(dir, "readme.md"), "# Start\n\nThe quick brown fox.\n");
  writeFileSync(join(dir, "notes", "b.md"), "中文 fox 🦊 fox\n");
  writeFileSync(join(dir, "image.png"), "not really");
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    const opened = await invoke(driver, "workspace_open_folder", { folder: dir });
    assert.equal(opened.ok, true, JSON.stringify(opened));
    const config = opened.value;
    assert.equal(config.folders.length, 1);

    const activated = await invoke(driver, "workspace_activate_config", {
      path: config.configPath,
      expectedGeneration: 0,
      preparedConfig: config,
    });
    assert.equal(activated.ok, true, JSON.stringify(activated));
    const lease = activated.value;
    assert.equal(typeof lease.generation, "number");

    const current = await invoke(driver, "workspace_current");
    assert.deepEqual(current.value.lease, lease);

    const root = config.folders[0].path;
    const scan = await invoke(driver, "workspace_scan", {
      lease,
      root,
      sort: "name",
      supportedExtensions: ["md", "png"],
    });
    assert.equal(scan.ok, true, JSON.stringify(scan));
    const names = JSON.stringify(scan.value);
    for (const name of ["readme.md", "notes", "b.md", "image.png"]) assert.ok(names.includes(name), name);

    const found = await invoke(driver, "workspace_search", {
      lease,
      query: "fox",
      roots: [root],
      sort: "name",
      opts: { caseSensitive: false, regex: false, wholeWord: true },
    });
    assert.equal(found.ok, true, JSON.stringify(found));
    const text = JSON.stringify(found.value);
    assert.ok(text.includes("readme.md") && text.includes("b.md"), text);

    const stale = await invoke(driver, "workspace_scan", {
      lease: { ...lease, generation: lease.generation + 1 },
      root,
      sort: "name",
      supportedExtensions: ["md"],
    });
    assert.equal(stale.ok, false);
    assert.match(stale.error, /^\[staleWorkspace\]/);

    const outside = await invoke(driver, "workspace_scan", { lease, root: tmpdir(), sort: "name", supportedExtensions: ["md"] });
    assert.equal(outside.ok, false);
    assert.match(outside.error, /^\[/);

    const badOpts = await invoke(driver, "workspace_search", {
      lease,
      query: "fox",
      roots: [root],
      sort: "name",
      opts: { caseSensitive: false, regex: false },
    });
    assert.equal(badOpts.ok, false);
    assert.equal(badOpts.error, "invalid args `opts` for command `workspace_search`: missing field `wholeWord`");
  } finally {
    await stop();
    cleanup(home);
    rmSync(dir, { recursive: true, force: true });
  }
});

test("with the home folder as the workspace, its secret stores and start-up files are neither listed nor searched", async () => {
  const { driver, stop, home } = await startProgram();
  const put = (rel, text) => {
    mkdirSync(join(home, rel, ".."), { recursive: true });
    writeFileSync(join(home, rel), text);
  };
  const hidden = [".ssh/keys.md", ".gnupg/notes.md", ".aws/credentials.md", ".config/autostart/run.md", ".docker/auth.md"];
  for (const rel of hidden) put(rel, "the needle is here\n");
  put("notes/plain.md", "the needle is here\n");
  put(".config/app/settings.md", "the needle is here\n");
  try {
    await waitForHost(driver);
    const opened = await invoke(driver, "workspace_open_folder", { folder: home });
    assert.equal(opened.ok, true, JSON.stringify(opened));
    const activated = await invoke(driver, "workspace_activate_config", {
      path: opened.value.configPath,
      expectedGeneration: 0,
      preparedConfig: opened.value,
    });
    assert.equal(activated.ok, true, JSON.stringify(activated));
    const lease = activated.value;
    const root = opened.value.folders[0].path;

    const scan = await invoke(driver, "workspace_scan", { lease, root, sort: "name", supportedExtensions: ["md"] });
    assert.equal(scan.ok, true, JSON.stringify(scan));
    const paths = [];
    const walk = (node) => {
      paths.push(node.path);
      node.children.forEach(walk);
    };
    walk(scan.value.roots[0]);
    assert.ok(paths.includes(join(root, "notes/plain.md")), JSON.stringify(paths));
    assert.ok(paths.includes(join(root, ".config/app/settings.md")), JSON.stringify(paths));
    for (const place of [".ssh", ".gnupg", ".aws", ".config/autostart", ".docker"])
      assert.ok(!paths.some((p) => p.startsWith(join(root, place))), `${place} listed: ${JSON.stringify(paths)}`);

    const found = await invoke(driver, "workspace_search", {
      lease,
      query: "needle",
      roots: [root],
      sort: "name",
      opts: { caseSensitive: false, regex: false, wholeWord: false },
    });
    assert.equal(found.ok, true, JSON.stringify(found));
    const text = JSON.stringify(found.value);
    assert.ok(text.includes("plain.md") && text.includes("settings.md"), text);
    for (const rel of hidden) assert.ok(!text.includes(rel), `${rel} searched: ${text}`);
  } finally {
    await stop();
    cleanup(home);
  }
});
