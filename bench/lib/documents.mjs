// Documents the benchmarks open: sections of paragraphs with inline marks, a
// list and a code block, repeated to a size.

export function paragraphs(count, from = 0) {
  const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ");
  const out = [];
  for (let i = from; i < from + count; i++) {
    const w = (k) => words[(i * 7 + k) % words.length];
    out.push(`Paragraph ${i}: ${w(0)} **${w(1)}** ${w(2)} *${w(3)}* ${w(4)} \`${w(5)}\` ${w(6)} ${w(7)} ${w(8)} ${w(9)}.`);
  }
  return out.join("\n\n") + "\n";
}

/**
 * About `bytes` of sections of paragraphs, a list and a code block. Each
 * `seed` words its paragraphs differently, so that no two documents of a run
 * share blocks the editor could keep from one to the other.
 */
export function ofSize(bytes, seed = 0) {
  let text = "";
  for (let n = 0; text.length < bytes; n += 50)
    text += `## Section ${n}\n\n` + paragraphs(50, n + seed * 100000) + "\n- item one\n- item two\n\n```js\nconst x = 1;\n```\n\n";
  return text;
}
