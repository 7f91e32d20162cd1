// Fails when a page module imports across the layers. Move code down, never
// relax a rule.
//
// The folders of src/ stand in tiers, lowest first: a module may import its
// own folder and the folders of lower tiers, nothing beside or above it. The
// interface kit (ui/) is held tighter still: it may import only the folders
// named for it, so a feature never leaks into the kit every feature uses.
// Only the entry script reaches the shell, the top tier. No runtime import
// loop may exist between files (a dynamic import() counts; an import of
// types only does not), and no loose file sits at the top of src/ besides
// the entry files. What stands in for something in tests lives in a
// testing/ folder beside it, and only tests and other stand-ins import it.
//
// Usage: node scripts/check-layers.mjs [src folder]   (default: ../src)
import ts from "typescript";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

// base/ stands alone at the bottom (with assets/ and styles/, which hold no
// scripts) so that every folder may use it; every other folder sits in the
// lowest tier its imports allow.
export const tiers = [
  ["base", "assets", "styles"],
  ["i18n", "bridge", "markdown"],
  ["state", "leases", "ports", "extensions", "diagnostics"],
  ["preferences", "ui"],
  ["media", "documents", "themes", "updates"],
  ["images", "workspace", "quit"],
  ["editor"],
  ["ai", "export"],
  ["publishing"],
  ["settings"],
  ["shell"],
];
/** Folders held to a list of their own below their tier. */
export const only = { ui: ["base", "bridge", "i18n", "ports"] };
/** The files that may sit at the top of src/; they may import any folder. */
export const entryFiles = ["main.tsx"];

const tierOf = new Map(tiers.flatMap((folders, tier) => folders.map((folder) => [folder, tier])));

function* walk(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* walk(path);
    else if (/\.(ts|tsx|mts)$/.test(name)) yield path;
  }
}

/** The relative imports of a file: static, re-exports and dynamic, each marked runtime or types only. */
function importsOf(file) {
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const found = [];
  const allTypes = (elements) => elements.length > 0 && elements.every((e) => e.isTypeOnly);
  const visit = (node) => {
    if (ts.isImportDeclaration(node) && ts.isStringLiteral(node.moduleSpecifier)) {
      const clause = node.importClause;
      const typeOnly =
        !!clause &&
        (clause.isTypeOnly ||
          (!clause.name &&
            !!clause.namedBindings &&
            ts.isNamedImports(clause.namedBindings) &&
            allTypes(clause.namedBindings.elements)));
      found.push({ spec: node.moduleSpecifier.text, runtime: !typeOnly });
    } else if (ts.isExportDeclaration(node) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      const typeOnly =
        node.isTypeOnly ||
        (!!node.exportClause && ts.isNamedExports(node.exportClause) && allTypes(node.exportClause.elements));
      found.push({ spec: node.moduleSpecifier.text, runtime: !typeOnly });
    } else if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword &&
      node.arguments[0] &&
      ts.isStringLiteralLike(node.arguments[0])
    ) {
      found.push({ spec: node.arguments[0].text, runtime: true });
    } else if (
      ts.isImportTypeNode(node) &&
      ts.isLiteralTypeNode(node.argument) &&
      ts.isStringLiteral(node.argument.literal)
    ) {
      found.push({ spec: node.argument.literal.text, runtime: false });
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found.filter((i) => i.spec.startsWith("./") || i.spec.startsWith("../"));
}

function resolveFile(base) {
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")])
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  return base;
}

/** One loop through each strongly connected group of files, as file names in import order. */
function findLoops(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  const connect = (v) => {
    index.set(v, counter);
    low.set(v, counter);
    counter++;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v)) {
      if (!index.has(w)) {
        connect(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) === index.get(v)) {
      const group = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1 || graph.get(v).has(v)) groups.push(new Set(group));
    }
  };
  for (const v of graph.keys()) if (!index.has(v)) connect(v);
  // Shortest way from the group's first file back to itself, inside the group.
  return groups.map((group) => {
    const start = [...group].sort()[0];
    const cameFrom = new Map();
    const queue = [start];
    while (queue.length) {
      const v = queue.shift();
      for (const w of graph.get(v)) {
        if (!group.has(w) || cameFrom.has(w)) continue;
        cameFrom.set(w, v);
        if (w === start) queue.length = 0;
        else queue.push(w);
      }
    }
    const between = [];
    for (let v = cameFrom.get(start); v !== start; v = cameFrom.get(v)) between.unshift(v);
    return [start, ...between, start];
  });
}

const isTest = (file) => /\.test\.(ts|tsx|mts)$/.test(file);
const isStandIn = (file) => file.split("/").includes("testing");

/** The faults of the tree under `src`, as lines of text; empty when it follows the layers. */
export function checkLayers(src) {
  const faults = [];
  const rel = (file) => relative(src, file).split(sep).join("/");
  for (const name of readdirSync(src).sort()) {
    const path = join(src, name);
    if (statSync(path).isDirectory()) {
      if (!tierOf.has(name)) faults.push(`${name}/ has no place in the tiers: add it where its imports put it`);
    } else if (!entryFiles.includes(name))
      faults.push(`${name} is a loose file at the top of src/: move it into the folder it belongs to`);
  }
  const graph = new Map();
  const files = [...walk(src)];
  for (const file of files) graph.set(rel(file), new Set());
  for (const file of files) {
    const from = rel(file);
    const fromFolder = from.includes("/") ? from.split("/")[0] : null;
    for (const { spec, runtime } of importsOf(file)) {
      const target = rel(resolveFile(resolve(dirname(file), spec)));
      if (target.startsWith("..")) continue;
      if (isStandIn(target) && !isStandIn(from) && !isTest(from))
        faults.push(`${from} imports ${spec}, which stands in for something in tests only`);
      if (runtime && graph.has(target)) graph.get(from).add(target);
      const to = target.split("/")[0];
      if (fromFolder === null || to === fromFolder) continue;
      const allowedFolders = only[fromFolder];
      const refused = allowedFolders
        ? !allowedFolders.includes(to)
        : !tierOf.has(fromFolder) || !tierOf.has(to) || tierOf.get(to) >= tierOf.get(fromFolder);
      if (refused) faults.push(`${from} imports ${spec} (${fromFolder} may not depend on ${to})`);
    }
  }
  for (const loop of findLoops(graph)) faults.push(`import loop: ${loop.join(" -> ")}`);
  return faults;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const src = resolve(process.argv[2] ?? join(import.meta.dirname, "../src"));
  const faults = checkLayers(src);
  if (faults.length) {
    console.error(`[layers] ${faults.length} fault(s) in the page's layers:\n  ` + faults.join("\n  "));
    process.exit(1);
  }
  console.log("[layers] page imports follow the layers");
}
