import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The formula library is a classic script bundle that loads its safe-mode
// extension next to itself; both files are shipped as page assets under
// /mathjax/ so the page loads them from its own origin.
const MATHJAX_FILES = ["tex-svg-full.js", "ui/safe.js"];

function mathjaxAssets(): Plugin {
  const root = join(dirname(createRequire(import.meta.url).resolve("mathjax/package.json")), "es5");
  return {
    name: "ravlo-mathjax-assets",
    generateBundle() {
      for (const file of MATHJAX_FILES) {
        this.emitFile({ type: "asset", fileName: `mathjax/${file}`, source: readFileSync(join(root, file)) });
      }
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? "").split("?")[0];
        const file = MATHJAX_FILES.find((f) => path === `/mathjax/${f}`);
        if (!file) return next();
        res.setHeader("content-type", "text/javascript");
        res.end(readFileSync(join(root, file)));
      });
    },
  };
}

// The sheets index.html links with `data-head-sheet`, in their order. Vite
// would fold linked sheets into the entry's one sheet; these must stay sheets
// of their own, before the main sheet, so each becomes an entry of its own and
// its link is put back in the head of the built page.
const HEAD_SHEET = /<link rel="stylesheet" href="\/([^"]+)" data-head-sheet="([A-Za-z]+)" \/>\s*/g;

function headSheets(): Plugin[] {
  const sheets = [...readFileSync(new URL("index.html", import.meta.url), "utf8").matchAll(HEAD_SHEET)].map(
    ([, path, name]) => ({ path: path!, name: name! }),
  );
  return [
    {
      name: "ravlo-head-sheets",
      apply: "build",
      config: () => ({
        build: {
          rollupOptions: { input: { index: "index.html", ...Object.fromEntries(sheets.map((s) => [s.name, s.path])) } },
        },
      }),
      transformIndexHtml: { order: "pre", handler: (html: string) => html.replace(HEAD_SHEET, "") },
    },
    {
      name: "ravlo-head-sheets-links",
      apply: "build",
      transformIndexHtml: {
        order: "post",
        handler(html, ctx) {
          const links = sheets.map(({ name }) => {
            const asset = Object.values(ctx.bundle ?? {}).find(
              (o) => o.type === "asset" && o.names.includes(`${name}.css`),
            );
            if (!asset) throw new Error(`[head-sheets] no built sheet for ${name}`);
            return `<link rel="stylesheet" crossorigin href="./${asset.fileName}">`;
          });
          const main = html.match(/<link rel="stylesheet"[^>]*>/);
          const at = main?.index ?? html.indexOf("</head>");
          return html.slice(0, at) + links.join("\n    ") + "\n    " + html.slice(at);
        },
      },
    },
  ];
}

// The entry script runs the page's chunk in steps (see src/main.tsx); a step
// is only a set of modules run ahead. A step with sheets of its own would
// have them linked ahead of the page chunk's sheet, changing the order of
// the page's rules, so the build fails when a chunk the entry loads, other
// than the page's chunk, carries any.
function sheetlessSteps(pageChunk: string): Plugin {
  return {
    name: "ravlo-sheetless-steps",
    apply: "build",
    generateBundle(_, bundle) {
      const entry = Object.values(bundle).find((o) => o.type === "chunk" && o.isEntry && o.name === "index");
      if (!entry || entry.type !== "chunk") return;
      for (const name of entry.dynamicImports) {
        const chunk = bundle[name];
        if (chunk?.type !== "chunk" || chunk.name === pageChunk) continue;
        const sheets = [...(chunk.viteMetadata?.importedCss ?? [])];
        if (sheets.length > 0) this.error(`[steps] ${chunk.name} carries sheets (${sheets.join(", ")})`);
      }
    },
  };
}

// The UI library's component rules, made by scripts/ui-styles.mjs at build
// time (in a process of its own: the library's class prefix is fixed when it
// loads) and emitted as sheets the entry links (src/themes/uiLibrarySheets.ts),
// so that the library does not build and insert them while the frame renders.
// The development server and the tests get none: the library builds every
// rule at run time there, as it does for a component the sheets miss.
const UI_SHEETS = "virtual:ui-library-sheets";

function uiLibrarySheets(): Plugin {
  let build = false;
  return {
    name: "ravlo-ui-library-sheets",
    configResolved: (config) => void (build = config.command === "build"),
    resolveId: (id) => (id === UI_SHEETS ? `\0${UI_SHEETS}` : null),
    load(id) {
      if (id !== `\0${UI_SHEETS}`) return null;
      if (!build) return `export const sheets = []; export const cachePathRule = "";`;
      const script = new URL("scripts/ui-styles.mjs", import.meta.url);
      const made = JSON.parse(
        execFileSync(process.execPath, [script.pathname], { encoding: "utf8", maxBuffer: 1 << 26 }),
      );
      const refs = (made.sheets as string[]).map((source, i) =>
        this.emitFile({ type: "asset", name: `uiLibrary${i}.css`, source }),
      );
      const urls = refs.map((ref) => `import.meta.ROLLUP_FILE_URL_${ref}`).join(", ");
      return `export const sheets = [${urls}]; export const cachePathRule = ${JSON.stringify(made.cachePathRule)};`;
    },
  };
}

// The page is embedded into the native program from ../dist-desktop; the
// development server (port 1421) is only for working on the page in a browser.
// Addresses in the built page are relative, so it loads from wherever the
// program serves it.
// The Markdown parser's character-reference decoder has a browser build that
// decodes through a DOM element; the parse worker has no document, so that
// build stops the worker when it loads and every parse falls back to the page.
// Its table build decodes the same references everywhere (it is the one the
// tests run), so the page and the worker both use it.
const namedReferences = createRequire(import.meta.url).resolve("decode-named-character-reference");

export default defineConfig({
  base: "./",
  resolve: { alias: [{ find: /^decode-named-character-reference$/, replacement: namedReferences }] },
  plugins: [mathjaxAssets(), ...headSheets(), sheetlessSteps("pageStart"), uiLibrarySheets()],
  build: {
    outDir: "../dist-desktop",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
    // The engine fetches a module preloaded by a link again when the module is
    // imported (the program's pages are served without an HTTP cache), so a
    // preload would load every chunk twice; served from memory, a chunk's own
    // imports cost next to nothing to find after it. Sheets of lazy chunks are
    // still put in the head before the chunk runs.
    modulePreload: false,
  },
  worker: { format: "es" },
  server: { port: 1421, strictPort: true },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    // Generous: the property tests and the first import of a large module
    // take seconds on a busy machine; a hang still fails.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
