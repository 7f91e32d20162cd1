// Draws the application icon and writes the icon set under icons/: PNGs,
// a Windows-style .ico of six 32-bit images and a .icns. Run once when the
// artwork changes; the outputs are committed.
import { writeFileSync, mkdirSync } from "node:fs";
import { deflateSync } from "node:zlib";

const out = new URL("../icons/", import.meta.url);
mkdirSync(out, { recursive: true });

// Coverage of the artwork at a point of the unit square (0..1): a rounded
// blue tile with a white "M" and a down arrow.
function sample(x, y) {
  const r = 0.18;
  const cx = Math.min(Math.max(x, r), 1 - r), cy = Math.min(Math.max(y, r), 1 - r);
  const inTile = (x - cx) ** 2 + (y - cy) ** 2 <= r * r && x >= 0.02 && x <= 0.98 && y >= 0.02 && y <= 0.98;
  if (!inTile) return [0, 0, 0, 0];
  const inRect = (x0, y0, x1, y1) => x >= x0 && x <= x1 && y >= y0 && y <= y1;
  const nearLine = (x0, y0, x1, y1, w) => {
    const dx = x1 - x0, dy = y1 - y0;
    const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
    return (x - (x0 + t * dx)) ** 2 + (y - (y0 + t * dy)) ** 2 <= w * w;
  };
  const m =
    inRect(0.2, 0.28, 0.29, 0.72) || inRect(0.55, 0.28, 0.64, 0.72) ||
    nearLine(0.245, 0.3, 0.42, 0.52, 0.045) || nearLine(0.595, 0.3, 0.42, 0.52, 0.045);
  const arrow = inRect(0.72, 0.28, 0.79, 0.56) || (y >= 0.54 && y <= 0.72 && Math.abs(x - 0.755) <= (0.72 - y) * 0.75);
  if (m || arrow) return [255, 255, 255, 255];
  return [47, 111, 222, 255];
}

function render(size) {
  const px = Buffer.alloc(size * size * 4);
  const ss = 4;
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const acc = [0, 0, 0, 0];
      for (let sy = 0; sy < ss; sy++)
        for (let sx = 0; sx < ss; sx++) {
          const c = sample((x + (sx + 0.5) / ss) / size, (y + (sy + 0.5) / ss) / size);
          acc[0] += c[0] * c[3]; acc[1] += c[1] * c[3]; acc[2] += c[2] * c[3]; acc[3] += c[3];
        }
      const i = (y * size + x) * 4;
      const a = acc[3] / (ss * ss);
      px[i] = acc[3] ? Math.round(acc[0] / acc[3]) : 0;
      px[i + 1] = acc[3] ? Math.round(acc[1] / acc[3]) : 0;
      px[i + 2] = acc[3] ? Math.round(acc[2] / acc[3]) : 0;
      px[i + 3] = Math.round(a);
    }
  return px;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function png(size) {
  const rgba = render(size);
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0); ihdr.writeUInt32BE(size, 4); ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}
// One 32-bit DIB icon image: BGRA rows bottom-up, then the 1-bit mask.
function dib(size) {
  const rgba = render(size);
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0); header.writeInt32LE(size, 4); header.writeInt32LE(size * 2, 8);
  header.writeUInt16LE(1, 12); header.writeUInt16LE(32, 14);
  const color = Buffer.alloc(size * size * 4);
  const stride = Math.ceil(size / 32) * 4;
  const mask = Buffer.alloc(stride * size);
  for (let y = 0; y < size; y++) {
    const row = size - 1 - y;
    for (let x = 0; x < size; x++) {
      const s = (y * size + x) * 4, d = (row * size + x) * 4;
      color[d] = rgba[s + 2]; color[d + 1] = rgba[s + 1]; color[d + 2] = rgba[s]; color[d + 3] = rgba[s + 3];
      if (rgba[s + 3] === 0) mask[row * stride + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return Buffer.concat([header, color, mask]);
}

writeFileSync(new URL("32x32.png", out), png(32));
writeFileSync(new URL("128x128.png", out), png(128));
writeFileSync(new URL("128x128@2x.png", out), png(256));

const sizes = [32, 16, 24, 48, 64, 256];
const images = sizes.map(dib);
const dir = Buffer.alloc(6 + 16 * sizes.length);
dir.writeUInt16LE(0, 0); dir.writeUInt16LE(1, 2); dir.writeUInt16LE(sizes.length, 4);
let offset = dir.length;
sizes.forEach((s, i) => {
  const e = 6 + i * 16;
  dir[e] = s === 256 ? 0 : s; dir[e + 1] = s === 256 ? 0 : s;
  dir.writeUInt16LE(1, e + 4); dir.writeUInt16LE(32, e + 6);
  dir.writeUInt32LE(images[i].length, e + 8); dir.writeUInt32LE(offset, e + 12);
  offset += images[i].length;
});
writeFileSync(new URL("icon.ico", out), Buffer.concat([dir, ...images]));

const icnsEntries = [["ic07", png(128)], ["ic08", png(256)], ["ic09", png(512)]].map(([type, data]) => {
  const h = Buffer.alloc(8); h.write(type, 0); h.writeUInt32BE(data.length + 8, 4);
  return Buffer.concat([h, data]);
});
const body = Buffer.concat(icnsEntries);
const icnsHead = Buffer.alloc(8); icnsHead.write("icns", 0); icnsHead.writeUInt32BE(body.length + 8, 4);
writeFileSync(new URL("icon.icns", out), Buffer.concat([icnsHead, body]));
console.log("icons written");
