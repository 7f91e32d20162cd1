import { describe, expect, test } from "vitest";
import { blockHtml, firstScreenOf } from "./firstScreen";
import { plainFirstBlocks } from "./plainFirstLines";
import { parseInWorker } from "./workerParse";

/** The parser's first screen, block by block, up to the first block the copy does not draw. */
function parsedBlocks(md: string): string[] {
  const out: string[] = [];
  for (const block of parseInWorker(md, null, true).tree.children) {
    const html = blockHtml(block);
    if (html === null) break;
    out.push(html);
  }
  return out;
}

const readBlocks = (md: string, chars?: number) =>
  plainFirstBlocks(md, chars)?.children.map((b) => blockHtml(b)!) ?? [];

// [text, blocks read]: the blocks read are always the parser's first ones;
// where they are all of its first screen the text is marked whole.
const WHOLE = true;
const cases: Array<[string, number, boolean?]> = [
  // Openings of real READMEs.
  ["# Glob\n\nMatch files using the patterns the shell uses.\n\n**Note** the syntax.\n", 2],
  ["# isexe\n\nMinimal module to check if a file is executable, and a normal file.\n\nUses `fs.stat`.\n", 2],
  ["# GLib\n\nGLib is the low-level core library that forms the basis for projects such\nas GTK and GNOME.\n", 1],
  ["\n# TypeScript\n\n[![CI](https://github.com/x/y/badge.svg)](https://github.com/x/y)\n", 1],
  [
    "# Licenses of bundled dependencies\n\nThe published artifact additionally contains code with the following licenses:\nMIT\n",
    1,
  ],
  ["# Installation\n> `npm install --save @types/d3-polygon`\n\n# Summary\n", 1],
  ["# signal-exit\n\nWhen you want to fire an event no matter how a process exits:\n\n- reaching the end\n", 2],
  ["# `react`\n\nReact is a JavaScript library for creating user interfaces.\n", 0],
  ["---\ntitle: Security\n---\n\n# Security\n", 0],
  ["GCR\n===\nGCR is a library for displaying certificates.\n", 0],
  [
    "\uFEFF# whatwg-url\n\nwhatwg-url is a full implementation of the WHATWG [URL Standard](https://url.spec.whatwg.org/).\n",
    1,
  ],
  [
    "# Start-up README\n\nA desktop editor for Markdown documents.\n\n## Section 0: install\n\nTo install, use **build**.\n",
    3,
  ],
  // Plain texts: read whole.
  ["# Title\n## Sub\n### Three\n#### Four\n\nText.\n\n\n\nMore text after blank lines.", 6, WHOLE],
  ["# Ünïcödé 日本語 テキスト\n\nΚείμενο στα ελληνικά 123, и русский ½.\n", 2, WHOLE],
  ["# A - b\n\nWords -- and ... \"quoted\" 'single' (paren) a/b; c: d? e! end-\n", 2, WHOLE],
  ["# T\n\nNote: see example.com (docs) or example.org/path.\n\n!not an image\n", 3, WHOLE],
  ["\uFEFF# T\r\n\r\nPara one.\r\n\r\nPara two.\r\n", 3, WHOLE],
  ["# T\rPara one.\r\rPara two.", 3, WHOLE],
  ["# - a\n# 1. b\n# 2) c\n", 3, WHOLE],
  ["# Version 1.2 of 2024.\n\nIn 2024. it was done.\n", 2, WHOLE],
  // The first line that may read otherwise ends the read.
  ["# T\n\nline one\nline two\n", 1],
  ["# T\n\npara\n===\n", 1],
  ["# T\n\npara\n---\n", 1],
  ["# T\n\n---\n\n- item\n", 1],
  ["# T\n\n1. item\n\n1) item\n", 1],
  ["# T\n\n2024. A year\n", 1],
  ["# T\n\nsay :smile: now\n", 1],
  ["# T\n\nsay :x:\n", 1],
  ["# T\n\nsee http://example.com today\n", 1],
  ["# T\n\nvisit www.example.com. now\n", 1],
  ["# T\n\nmail me at a@example.com\n", 1],
  ["# T\n\ntrailing two  \nnext\n", 1],
  ["# T\n\nfoo\\\nbar\n", 1],
  ["# T\n\nA &amp; B &copy; C\n", 1],
  ["# T\n\n    indented code\n", 1],
  ["# T\n\n  leading spaces\n", 1],
  ["# T\n\ntab\there\n", 1],
  ["# T\n\ntwo  spaces\n", 1],
  ["# T\n\n<div>html</div>\n", 1],
  ["# T\n\n> quote\n", 1],
  ["# T\n\nHello ==mark== and ~sub~ and ^sup^ and $x$\n", 1],
  ["# T\n\na | b\n--|--\n", 1],
  ["# T\n\nemoji 😄 here\n", 1],
  ["# T #\n", 0],
  ["#T\n", 0],
  ["#  T\n", 0],
  ["#\n\nText.\n", 0],
  ["##### Five\n", 0],
  ["# T \n", 0],
];

describe("the plain first lines read without the parser", () => {
  test.each(cases)("%j: %i blocks", (md, blocks, whole) => {
    const parsed = parsedBlocks(md);
    const read = readBlocks(md);
    expect(read).toEqual(parsed.slice(0, read.length));
    expect(read.length).toBe(blocks);
    if (whole) expect(read).toEqual(parsed);
    expect(plainFirstBlocks(md) === null).toBe(blocks === 0);
  });

  test("ends the read at the first block boundary from the characters asked for", () => {
    const md = "# Title\n\nFirst para.\n\nSecond para.\n\nThird para.\n";
    expect(readBlocks(md, 1)).toHaveLength(1);
    expect(readBlocks(md, "# Title\n\nFirst".length)).toHaveLength(2);
    expect(readBlocks(md, md.indexOf("Second") + 1)).toHaveLength(3);
  });

  test("gives the same markup as the parser's first screen for a plain text", () => {
    const md = "# ravloMD notes\n\nPlain words (and some punctuation): here!\n";
    expect(firstScreenOf(plainFirstBlocks(md)!)).toEqual(firstScreenOf(parseInWorker(md, null, true).tree));
  });
});
