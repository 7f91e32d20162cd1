import { defineConfig } from "vitest/config";

// The page is embedded into the native program from ../dist-desktop; the
// development server (port 1421) is only for working on the page in a browser.
export default defineConfig({
  base: "/",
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
