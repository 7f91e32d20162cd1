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

// The page is embedded into the native program from ../dist-desktop; the
// development server (port 1421) is only for working on the page in a browser.
export default defineConfig({
  base: "/",
  plugins: [mathjaxAssets()],
  build: {
    outDir: "../dist-desktop",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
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
