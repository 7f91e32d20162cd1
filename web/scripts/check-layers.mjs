// Fails when a page module imports across the layers: generic pieces in
// base/ at the bottom, then the bridge and text resources, then the feature
// modules, with the shell (frame, boot, routes) on top. Each listed folder
// names the folders of src/ it may import from; a folder not listed is a
// feature and may import anything except the shell's top (boot, routes,
// application frame, dialog builtins).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";

const src = resolve(import.meta.dirname, "../src");

const allowed = {
  base: [],
  i18n: ["base"],
  bridge: ["base", "i18n"],
  markdown: ["base"],
  state: ["base", "bridge"],
  leases: ["base", "bridge"],
  ports: ["base", "bridge", "i18n"],
  preferences: ["base", "bridge", "i18n", "ports", "state"],
  documents: ["base", "bridge", "i18n", "ports", "preferences", "state", "leases"],
  diagnostics: ["base", "bridge", "i18n", "markdown"],
};
// The shell's composition top: only the shell itself and the entry script reach it.
const shellTop = ["shell/boot", "shell/frame", "shell/AppRoutes", "shell/dialogs"];

function* walk(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* walk(path);
    else if (/\.(ts|tsx)$/.test(name)) yield path;
  }
}

const importPattern = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)["'](\.{1,2}\/[^"']+)["']/g;
const folderOf = (file) => relative(src, file).split(sep)[0];

const faults = [];
for (const file of walk(src)) {
  const from = folderOf(file);
  const text = readFileSync(file, "utf8");
  for (const match of text.matchAll(importPattern)) {
    const target = relative(src, resolve(dirname(file), match[1])).split(sep).join("/");
    const to = target.split("/")[0];
    if (to === from || to.startsWith("..")) continue;
    const rule = allowed[from];
    const refused = rule
      ? !rule.includes(to)
      : from !== "shell" && !from.startsWith("main.") && shellTop.some((top) => target === top || target.startsWith(top + "/"));
    if (refused) faults.push(`${relative(src, file)} imports ${match[1]} (${from} may not depend on ${to})`);
  }
}

if (faults.length) {
  console.error(`[layers] ${faults.length} import(s) across the page's layers:\n  ` + faults.join("\n  "));
  process.exit(1);
}
console.log("[layers] page imports follow the layers");
