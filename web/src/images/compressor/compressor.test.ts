import { inflateSync } from "node:zlib";
import { describe, expect, it, vi } from "vitest";
import { compress, compressImage, crc32, encodePng, platformDeflate, type ImageCompressionPreference } from "./index";
import { exifSegments, orientationOf } from "./probe";
import type { CompressPlatform } from "./platform";

// ---------------------------------------------------------------- a PNG reader for the tests

function readPng(bytes: Uint8Array): { width: number; height: number; colourType: number; rgba: Uint8Array } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let at = 8;
  let width = 0,
    height = 0,
    colourType = 0;
  let palette: Uint8Array = new Uint8Array(0),
    alphas: Uint8Array = new Uint8Array(0);
  const idat: Uint8Array[] = [];
  for (;;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + length);
    expect(view.getUint32(at + 8 + length), `CRC of ${type}`).toBe(crc32(bytes.subarray(at + 4, at + 8 + length)));
    if (type === "IHDR") {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      expect(data[8]).toBe(8);
      colourType = data[9]!;
    } else if (type === "PLTE") palette = data;
    else if (type === "tRNS") alphas = data;
    else if (type === "IDAT") idat.push(data);
    at += 12 + length;
    if (type === "IEND") break;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType]!;
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgba = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]!;
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels]! : 0,
        b = prev[i]!,
        c = i >= channels ? prev[i - channels]! : 0;
      const p = a + b - c,
        pa = Math.abs(p - a),
        pb = Math.abs(p - b),
        pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter]!;
      row[i] = (line[i]! + pred) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      const v = row.subarray(x * channels, (x + 1) * channels);
      if (colourType === 3)
        rgba.set([palette[v[0]! * 3]!, palette[v[0]! * 3 + 1]!, palette[v[0]! * 3 + 2]!, alphas[v[0]!] ?? 255], o);
      else if (colourType === 0) rgba.set([v[0]!, v[0]!, v[0]!, 255], o);
      else if (colourType === 4) rgba.set([v[0]!, v[0]!, v[0]!, v[1]!], o);
      else if (colourType === 2) rgba.set([v[0]!, v[1]!, v[2]!, 255], o);
      else rgba.set(v, o);
    }
    prev = row;
  }
  return { width, height, colourType, rgba };
}

function pixels(
  width: number,
  height: number,
  at: (x: number, y: number) => [number, number, number, number],
): Uint8Array {
  const out = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) out.set(at(x, y), (y * width + x) * 4);
  return out;
}

describe("the PNG encoder", () => {
  const deflate = platformDeflate()!;
  const cases: Array<[string, number, number, (x: number, y: number) => [number, number, number, number], number]> = [
    [
      "three colours with transparency become a palette",
      37,
      100,
      (x, y) => ((x + y) % 3 === 0 ? [255, 0, 0, 255] : (x + y) % 3 === 1 ? [0, 0, 255, 128] : [0, 0, 0, 0]),
      3,
    ],
    ["a colour gradient, opaque, is RGB", 64, 120, (x, y) => [x * 4, y * 2, (x * y) & 255, 255], 2],
    ["greys with many alphas are grey with alpha", 50, 60, (x, y) => [x * 5, x * 5, x * 5, (y * 4 + x) & 255], 4],
    ["colours with many alphas are RGBA", 40, 10, (x, y) => [x * 6, y * 20, 7, (x * 31 + y * 17) & 255], 6],
    ["a single pixel", 1, 1, () => [1, 2, 3, 4], 3],
  ];
  for (const [name, width, height, at, colourType] of cases) {
    it(`${name}, and decodes to the same pixels`, async () => {
      const input = pixels(width, height, at);
      const decoded = readPng(await encodePng(input, width, height, deflate));
      expect(decoded).toMatchObject({ width, height, colourType });
      expect(Buffer.from(decoded.rgba).equals(Buffer.from(input))).toBe(true);
    });
  }

  it("refuses pixels that do not fill the size", async () => {
    await expect(encodePng(new Uint8Array(12), 2, 2, deflate)).rejects.toThrow();
  });
});

// ---------------------------------------------------------------- the pipeline on a fake canvas

const PREF: ImageCompressionPreference = {
  enabled: true,
  quality: 80,
  outputFormat: "original",
  maxDimension: 1920,
  keepExif: false,
};

function exifSegment(orientation: number): number[] {
  const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0];
  const payload = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
  return [0xff, 0xe1, 0, payload.length + 2, ...payload];
}

/** A JPEG-looking file of the given size: start of image, optional Exif, filler. */
function jpegFile(size: number, exif: number[] = [], name = "photo.jpg"): File {
  const head = [0xff, 0xd8, ...exif, 0xff, 0xda];
  const bytes = new Uint8Array(size);
  bytes.set(head);
  return new File([bytes], name, { type: "image/jpeg" });
}

function fakePlatform(opts: {
  width: number;
  height: number;
  encodedSize?: number;
  canEncode?: string[];
  upright?: boolean;
}) {
  const calls: Array<{ type: string; quality: number; width: number; height: number }> = [];
  const platform: CompressPlatform = {
    decodeBitmap: async () => ({
      source: {} as CanvasImageSource,
      width: opts.width,
      height: opts.height,
      close: () => undefined,
    }),
    decodeElement: async () => {
      throw new Error("unused");
    },
    draw: (_s, width, height) => ({
      async encode(type, quality) {
        calls.push({ type, quality, width, height });
        const out = (opts.canEncode ?? ["image/jpeg", "image/png"]).includes(type) ? type : "image/png";
        const body =
          out === "image/jpeg"
            ? [0xff, 0xd8, 0xff, 0xdb, ...new Array(Math.max(0, (opts.encodedSize ?? 1000) - 4)).fill(0)]
            : new Array(opts.encodedSize ?? 1000).fill(1);
        return new Blob([new Uint8Array(body)], { type: out });
      },
      // Noise: nothing the PNG encoder could shrink.
      pixels: () => {
        let x = 2463534242;
        return Uint8ClampedArray.from({ length: width * height * 4 }, (_, i) => {
          x ^= x << 13;
          x ^= x >>> 17;
          x ^= x << 5;
          return i % 4 === 3 ? 255 : x & 255;
        });
      },
    }),
    deflate: platformDeflate(),
    orientationApplied: async () => opts.upright ?? true,
    now: () => 0,
  };
  return { platform, calls };
}

const never: CompressPlatform = {
  ...fakePlatform({ width: 1, height: 1 }).platform,
  decodeBitmap: () => {
    throw new Error("must not decode");
  },
};

describe("compressImage hands the blob back untouched", () => {
  const gifWithFrames = (frames: number) => {
    const frame = [0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4c, 0x01, 0];
    const bytes = [..."GIF89a"].map((c) => c.charCodeAt(0)).concat([1, 0, 1, 0, 0, 0, 0]);
    for (let i = 0; i < frames; i++) bytes.push(...frame);
    bytes.push(0x3b);
    const out = new Uint8Array(2_000_000);
    out.set(bytes);
    return new Blob([out], { type: "image/gif" });
  };
  const cases: Array<[string, Blob, ImageCompressionPreference]> = [
    ["when compression is off", jpegFile(500_000), { ...PREF, enabled: false }],
    ["under 102,400 bytes", jpegFile(92_160), PREF],
    ["of no image type and unknown bytes", new Blob([new Uint8Array(200_000).fill(7)]), PREF],
    ["an animated GIF", gifWithFrames(2), PREF],
  ];
  for (const [name, blob, pref] of cases) {
    it(name, async () => expect(await compressImage(blob, "x", pref, never)).toBe(blob));
  }

  it("and when compressing fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const blob = jpegFile(200_000);
    expect(await compressImage(blob, "x", PREF, never)).toBe(blob);
  });

  it("a typeless blob that starts with BM is compressed as a BMP", async () => {
    const bytes = new Uint8Array(200_000);
    bytes.set([0x42, 0x4d]);
    const { platform, calls } = fakePlatform({ width: 100, height: 100, canEncode: ["image/png"] });
    const out = await compressImage(new Blob([bytes]), "bmp", PREF, platform);
    expect(calls[0]!.type).toBe("image/bmp");
    expect(out.type).toBe("image/png");
  });
});

describe("compress", () => {
  it("scales a 4000 × 3000 JPEG to 1920 × 1440 at the raised quality", async () => {
    const { platform, calls } = fakePlatform({ width: 4000, height: 3000 });
    const result = await compress(
      jpegFile(3_000_000),
      { quality: 0.8, maxWidth: 1920, maxHeight: 1920, strict: true },
      platform,
    );
    expect([result.width, result.height]).toEqual([1920, 1440]);
    expect(calls[0]!.quality).toBeCloseTo(Math.pow(0.8, 1 / Math.sqrt(12_000_000 / 2_764_800)), 10);
    expect(calls[0]!.quality).toBeCloseTo(0.9, 1);
    expect(result.name).toBe("photo.jpg");
  });

  it("hands back the original when the re-encoding is not smaller", async () => {
    const png = new File([new Uint8Array(5000).fill(3)], "shot.png", { type: "image/png" });
    const { platform } = fakePlatform({ width: 300, height: 300, encodedSize: 9000 });
    const result = await compress(png, { strict: true }, platform);
    expect(result.keptOriginal).toBe(true);
    expect(result.file).toBe(png);
    expect(result.warnings.map((w) => w.code)).toContain("KEPT_ORIGINAL");
  });

  it("falls back to another type where the canvas cannot write WebP, naming the file by it", async () => {
    const { platform } = fakePlatform({ width: 800, height: 600, canEncode: ["image/png"] });
    const result = await compress(
      jpegFile(400_000, exifSegment(6)),
      { outputType: "image/webp", keepExif: false },
      platform,
    );
    expect(result.mimeType).toBe("image/png");
    expect(result.name).toBe("photo.png");
    expect(result.warnings.map((w) => w.code)).toContain("MIME_FALLBACK");
  });

  it("carries Exif over with orientation 1 when the decoder turned the image upright", async () => {
    const { platform } = fakePlatform({ width: 3000, height: 4000, upright: true });
    const result = await compress(
      jpegFile(2_000_000, exifSegment(6)),
      { keepExif: true, maxWidth: 1920, maxHeight: 1920 },
      platform,
    );
    const segments = exifSegments(new Uint8Array(await result.file.arrayBuffer()));
    expect(segments).toHaveLength(1);
    expect(orientationOf(segments[0]!)).toBe(1);
    expect(result.info.orientation).toBe(6);
    expect(result.appliedOrientation).toBe(6);
  });

  it("keeps the source orientation in the Exif where the decoder leaves the pixels as stored", async () => {
    const { platform } = fakePlatform({ width: 4000, height: 3000, upright: false });
    const result = await compress(jpegFile(2_000_000, exifSegment(6)), { keepExif: true, maxWidth: 1920 }, platform);
    expect(orientationOf(exifSegments(new Uint8Array(await result.file.arrayBuffer()))[0]!)).toBe(6);
    expect(result.appliedOrientation).toBe(1);
  });

  it.each([
    ["no blob", 42 as unknown as Blob, "INVALID_INPUT"],
    ["a text blob", new Blob(["x"], { type: "text/plain" }), "UNSUPPORTED_TYPE"],
  ])("refuses %s", async (_n, input, code) => {
    await expect(compress(input, {}, never)).rejects.toMatchObject({ code });
  });
});
