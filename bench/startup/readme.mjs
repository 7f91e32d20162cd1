// The start-up benchmarks' README: the document a start restores.
export const MARKER = "Start-up README";

/** A README of about 20 KB: headings, paragraphs with marks, lists, code. */
export function readme() {
  const words = "install build run open save export theme workspace folder preview image table formula diagram".split(" ");
  const w = (i) => words[i % words.length];
  let text = `# ${MARKER}\n\nA desktop editor for Markdown documents.\n\n`;
  for (let s = 0; text.length < 20 * 1024; s++) {
    text += `## Section ${s}: ${w(s)}\n\n`;
    for (let p = 0; p < 3; p++)
      text += `To ${w(s + p)} a document, use **${w(s + p + 1)}** from the menu, or *${w(s + p + 2)}* with \`${w(s + p + 3)}\`; the ${w(s + p + 4)} keeps the ${w(s + p + 5)} as it was and the ${w(s + p + 6)} follows.\n\n`;
    text += `- ${w(s)} first\n- ${w(s + 1)} second\n- ${w(s + 2)} third\n\n\`\`\`sh\n./scripts/${w(s)}.sh --${w(s + 1)}\n\`\`\`\n\n`;
  }
  return text;
}
