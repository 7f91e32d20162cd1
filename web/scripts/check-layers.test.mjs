// The layer check run on small planted trees: each fault is found and named,
// and a tree that follows the layers passes.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import assert from "node:assert/strict";

const checker = join(import.meta.dirname, "check-layers.mjs");
const roots = [];
after(() => roots.forEach((root) => rmSync(root, { recursive: true, force: true })));

/** Writes the files of a tree under a fresh src/ and runs the checker on it. */
function check(files) {
  const root = mkdtempSync(join(tmpdir(), "layers-"));
  roots.push(root);
  const src = join(root, "src");
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(src, path)), { recursive: true });
    writeFileSync(join(src, path), text);
  }
  const run = spawnSync(process.execPath, [checker, src], { encoding: "utf8" });
  return { code: run.status, out: run.stdout + run.stderr };
}

const clean = {
  "main.tsx": 'import "./shell/boot/start";\n',
  "shell/boot/start.ts": 'import { open } from "../../editor/open";\nopen();\n',
  "editor/open.ts":
    'import { log } from "../base/log";\nimport type { Shape } from "./shape";\nexport const open = (s?: Shape) => log(String(s));\n',
  // Back to open.ts for types only: not a loop.
  "editor/shape.ts": 'import type { open } from "./open";\nexport type Shape = typeof open;\n',
  "ui/button.ts": 'import { log } from "../base/log";\nexport const press = () => log("press");\n',
  "base/log.ts": "export const log = (text: string) => console.log(text);\n",
};

test("a tree that follows the layers passes", () => {
  const { code, out } = check(clean);
  assert.equal(code, 0, out);
});

test("a feature that imports the shell fails", () => {
  const { code, out } = check({ ...clean, "editor/back.ts": 'import "../shell/boot/start";\n' });
  assert.equal(code, 1);
  assert.match(out, /editor\/back\.ts imports \.\.\/shell\/boot\/start \(editor may not depend on shell\)/);
});

test("the interface kit importing a feature, or a lower folder not named for it, fails", () => {
  const { code, out } = check({
    ...clean,
    "ui/menu.ts": 'import { open } from "../editor/open";\nimport "../state/sync";\nexport const menu = open;\n',
    "state/sync.ts": "export {};\n",
  });
  assert.equal(code, 1);
  assert.match(out, /ui may not depend on editor/);
  assert.match(out, /ui may not depend on state/);
});

test("a runtime loop between two files fails and names them, a dynamic import counting", () => {
  const { code, out } = check({
    ...clean,
    "editor/plugin.ts": 'export const load = () => import("./toolbar");\n',
    "editor/toolbar.ts": 'import { load } from "./plugin";\nexport const again = load;\n',
  });
  assert.equal(code, 1);
  assert.match(out, /import loop: editor\/plugin\.ts -> editor\/toolbar\.ts -> editor\/plugin\.ts/);
});

test("a loose file at the top of src fails", () => {
  const { code, out } = check({ ...clean, "helpers.ts": "export const x = 1;\n" });
  assert.equal(code, 1);
  assert.match(out, /helpers\.ts is a loose file at the top of src\//);
});

test("a stand-in from a testing/ folder is refused outside tests and other stand-ins", () => {
  const standIns = {
    ...clean,
    "editor/testing/fakeView.ts": 'import { open } from "../open";\nexport const fake = open;\n',
    "editor/testing/world.ts": 'import { fake } from "./fakeView";\nexport const world = fake;\n',
    "editor/open.test.ts": 'import { world } from "./testing/world";\nworld();\n',
  };
  const passing = check(standIns);
  assert.equal(passing.code, 0, passing.out);
  const { code, out } = check({
    ...standIns,
    "editor/live.ts": 'import { fake } from "./testing/fakeView";\nexport const live = fake;\n',
  });
  assert.equal(code, 1);
  assert.match(out, /editor\/live\.ts imports \.\/testing\/fakeView, which stands in for something in tests only/);
});
