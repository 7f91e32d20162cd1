// What the page's start-up chunks hold: builds the page in memory (nothing
// is written) and prints, for the entry script and each chunk it loads
// before the frame renders (its static imports, followed), the bytes each
// package or source folder contributes, largest first.
// Usage: node bench/startup/chunks.mjs [rows per chunk, default 25] [chunk name filter] [why=<module or package>]
// With why=<name>, it also prints, for each module of the chosen chunks whose
// id contains that name, the first chain of static imports from the chunk's
// own entry module that pulls it in.
import { createRequire } from "node:module";
import { join } from "node:path";
import { repoRoot } from "../../tests/e2e/harness.mjs";

const rows = Number(process.argv[2] ?? 25);
const only =
  process.argv[3] && !process.argv[3].startsWith("why=")
    ? process.argv[3]
    : null;
const why = process.argv.find((a) => a.startsWith("why="))?.slice(4) ?? null;
const web = join(repoRoot, "web");
const { build } = await import(
  createRequire(join(web, "package.json")).resolve("vite")
);

/** A module's group: the package for a dependency, the folder two levels down for our sources. */
function group(id) {
  const clean = id.replace(/^\0/, "").split("?")[0];
  const nm = clean.lastIndexOf("/node_modules/");
  if (nm >= 0) {
    const rest = clean.slice(nm + 14).split("/");
    return rest[0].startsWith("@") ? `${rest[0]}/${rest[1]}` : rest[0];
  }
  const src = clean.indexOf("/web/src/");
  if (src >= 0)
    return (
      "src/" +
      clean
        .slice(src + 9)
        .split("/")
        .slice(0, 2)
        .join("/")
    );
  return clean;
}

// Each module's static importers, kept from the module graph.
const importers = new Map();
const graph = {
  name: "startup-chunk-graph",
  generateBundle() {
    for (const id of this.getModuleIds())
      importers.set(id, this.getModuleInfo(id)?.importers ?? []);
  },
};
const output = await build({
  root: web,
  logLevel: "error",
  plugins: [graph],
  build: { write: false, outDir: "/nonexistent" },
});
const bundle = (Array.isArray(output) ? output : [output]).flatMap(
  (o) => o.output,
);
const chunks = new Map(
  bundle.filter((o) => o.type === "chunk").map((c) => [c.fileName, c]),
);
const placed = new Set(
  [...chunks.values()].flatMap((c) => Object.keys(c.modules)),
);

function report(chunk) {
  const sizes = new Map();
  for (const [id, m] of Object.entries(chunk.modules))
    sizes.set(group(id), (sizes.get(group(id)) ?? 0) + m.renderedLength);
  const total = [...sizes.values()].reduce((a, b) => a + b, 0);
  console.log(
    `\n${chunk.fileName}: ${(chunk.code.length / 1024).toFixed(0)} KiB written, ${Object.keys(chunk.modules).length} modules`,
  );
  console.log(`  static imports: ${chunk.imports.join(", ") || "none"}`);
  console.log(`  dynamic imports: ${chunk.dynamicImports.length}`);
  for (const [name, n] of [...sizes].sort((a, b) => b[1] - a[1]).slice(0, rows))
    console.log(
      `  ${(n / 1024).toFixed(1).padStart(8)} KiB  ${((100 * n) / total).toFixed(1).padStart(5)}%  ${name}`,
    );
  if (why)
    for (const id of Object.keys(chunk.modules)
      .filter((m) => m.includes(why))
      .slice(0, rows))
      console.log(`  why ${chainTo(id, chunk)}`);
}

/** The shortest chain of importers inside `chunk` from its first module to `id`. */
function chainTo(id, chunk) {
  // Barrels and other modules left out of every chunk are passed through.
  const inChunk = (m) => m in chunk.modules || !placed.has(m);
  const from = new Map([[id, null]]);
  const queue = [id];
  while (queue.length) {
    const m = queue.shift();
    const up = (importers.get(m) ?? []).filter(inChunk);
    if (!up.length) {
      const chain = [];
      for (let at = m; at; at = from.get(at)) chain.push(short(at));
      return chain.join(" -> ");
    }
    for (const u of up) if (!from.has(u)) (from.set(u, m), queue.push(u));
  }
  return short(id);
}
const short = (id) =>
  id.replace(/^.*\/node_modules\//, "").replace(/^.*\/web\/src\//, "");

const wanted = [...chunks.values()].filter((c) =>
  only ? c.fileName.includes(only) : c.isEntry || /pageStart/.test(c.fileName),
);
const seen = new Set();
const queue = [...wanted];
while (queue.length) {
  const c = queue.shift();
  if (seen.has(c.fileName)) continue;
  seen.add(c.fileName);
  report(c);
  for (const f of c.imports)
    if (chunks.has(f) && !only) queue.push(chunks.get(f));
}
