// Turns the built page (dist-desktop) into the program's asset table: every
// file brotli-compressed into one blob that the assembler embeds, plus a
// sorted key table and the SHA-256 list of the page's scripts.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync, existsSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const [distDir, outDir] = process.argv.slice(2);
if (!distDir || !outDir) {
  console.error("usage: gen_asset_table.mjs <dist-desktop> <out-dir>");
  process.exit(2);
}
if (!existsSync(join(distDir, "index.html"))) {
  console.error(`[assets] ${distDir}/index.html is missing: build the page first (npm --prefix web run build)`);
  process.exit(1);
}

function walk(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...walk(full));
    else out.push(full);
  }
  return out;
}

const entries = walk(distDir)
  .map((file) => ({ key: "/" + relative(distDir, file).split(sep).join("/"), file }))
  .sort((a, b) => (Buffer.from(a.key) < Buffer.from(b.key) ? -1 : Buffer.from(a.key) > Buffer.from(b.key) ? 1 : 0));

const chunks = [];
let offset = 0;
const rows = [];
const scriptHashes = [];
for (const { key, file } of entries) {
  const raw = readFileSync(file);
  const packed = brotliCompressSync(raw, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
  });
  rows.push({ key, offset, size: packed.length, rawSize: raw.length });
  chunks.push(packed);
  offset += packed.length;
  if (key.endsWith(".js")) scriptHashes.push(`'sha256-${createHash("sha256").update(raw).digest("base64")}'`);
}
scriptHashes.sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));

mkdirSync(outDir, { recursive: true });
const blobPath = join(outDir, "asset_blob.bin");
writeFileSync(blobPath, Buffer.concat(chunks));
writeFileSync(
  join(outDir, "asset_blob.S"),
  `.section .rodata\n.global ravlo_asset_blob\n.balign 16\nravlo_asset_blob:\n.incbin "${blobPath}"\n.byte 0\n.section .note.GNU-stack,"",@progbits\n`,
);

const cstr = (s) => JSON.stringify(s);
const table = rows.map((r) => `  {${cstr(r.key)}, ${r.offset}u, ${r.size}u, ${r.rawSize}u},`).join("\n");
const hashes = scriptHashes.map((h) => `  ${cstr(h)},`).join("\n");
writeFileSync(
  join(outDir, "asset_table.cpp"),
  `// Generated from dist-desktop by scripts/gen_asset_table.mjs; do not edit.
#include "app/asset_table.h"

extern "C" const unsigned char ravlo_asset_blob[];

namespace {
constexpr EmbeddedAsset kEntries[] = {
${table}
};
constexpr std::string_view kScriptHashes[] = {
${hashes || '  "",'}
};
}  // namespace

EmbeddedAssets embedded_assets() {
  return EmbeddedAssets{ravlo_asset_blob, kEntries, sizeof(kEntries) / sizeof(kEntries[0]), kScriptHashes,
                        ${scriptHashes.length}u};
}
`,
);
console.log(`[assets] ${rows.length} files, ${offset} bytes compressed, ${rows.reduce((n, r) => n + r.rawSize, 0)} bytes raw`);
