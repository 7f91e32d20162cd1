// The generated documents the typing benchmarks type into.

export function paragraphs(count) {
  const words =
    "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(
      " ",
    );
  const out = [];
  for (let i = 0; i < count; i++) {
    const w = (k) => words[(i * 7 + k) % words.length];
    out.push(
      `Paragraph ${i}: ${w(0)} **${w(1)}** ${w(2)} *${w(3)}* ${w(4)} \`${w(5)}\` ${w(6)} ${w(7)} ${w(8)} ${w(9)}.`,
    );
  }
  return out.join("\n\n") + "\n";
}

// A 1x1 PNG the image-bearing documents point at.
export const PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

/** About `bytes` of sections, paragraphs, lists and code, with an image every 50 paragraphs. */
export function ofSizeWithImages(bytes) {
  let text = "";
  let images = 0;
  for (let n = 0; text.length < bytes; n += 500) {
    const body = paragraphs(500)
      .split("\n\n")
      .map((p, i) =>
        i % 50 === 25 ? `![figure ${n + i}](pixel.png)\n\n${p}` : p,
      )
      .join("\n\n");
    images += 10;
    text +=
      `## Section ${n}\n\n` +
      body +
      "\n- item one\n- item two\n\n```js\nconst x = 1;\n```\n\n";
  }
  return { text, images };
}
