import { describe, expect, it } from "vitest";
import {
  baseName,
  hasInvalidNameChar,
  isInsidePath,
  isValidFileName,
  joinRelativePath,
  normalizePathKey,
  parentPath,
  pathRoot,
  pathSeparatorOf,
  renameKeepingExtension,
  sanitizeFileName,
  splitExtension,
  uniqueFileName,
} from "./paths";

describe("splitting Windows paths as text", () => {
  it.each([
    ["C:\\a/b", "/"],
    ["C:/a\\b", "\\"],
    ["a", "/"],
    ["C:\\dir\\a.md", "\\"],
  ])("pathSeparatorOf(%j) = %j", (path, sep) => expect(pathSeparatorOf(path)).toBe(sep));

  it.each([
    ["C:\\x", "C:\\"],
    ["C:", ""],
    ["\\\\srv\\share\\x", "\\\\srv\\share\\"],
    ["\\\\srv\\share/x", "\\\\srv\\share/"],
    ["\\\\srv\\", "\\\\srv\\"],
    ["\\\\srv\\share", "\\\\srv\\share\\"],
    ["/home/x", "/"],
    ["docs\\a.md", ""],
  ])("pathRoot(%j) = %j", (path, root) => expect(pathRoot(path)).toBe(root));

  it.each([
    ["C:\\a.md", "C:\\"],
    ["C:\\dir\\a.md", "C:\\dir"],
    ["/a.md", "/"],
    ["a.md", "."],
    ["C:\\dir\\", "C:\\dir"],
    ["C:/dir/sub/a.md", "C:/dir/sub"],
  ])("parentPath(%j) = %j", (path, parent) => expect(parentPath(path)).toBe(parent));

  it.each([
    ["C:\\dir\\", "dir"],
    ["C:/dir/a.md", "a.md"],
    ["", ""],
    ["\\", ""],
    ["a.md", "a.md"],
  ])("baseName(%j) = %j", (path, name) => expect(baseName(path)).toBe(name));

  it.each([
    [".gitignore", ".gitignore", ""],
    ["a.tar.gz", "a.tar", ".gz"],
    ["name.", "name", "."],
    ["README", "README", ""],
  ])("splitExtension(%j)", (name, stem, suffix) => expect(splitExtension(name)).toEqual({ stem, suffix }));
});

describe("renameKeepingExtension", () => {
  it.each([
    ["C:\\d\\old.md", "  new.MD  ", "new.md"],
    ["C:\\d\\old.md", "x.md.md", "x.md"],
    ["C:\\d\\old.md", ".md", null],
    ["C:\\d\\old.md", "   ", null],
    ["C:\\d\\README", " notes ", "notes"],
    // A typed separator or other forbidden character never reaches a joined path.
    ["C:\\d\\old.md", "..\\evil", null],
    ["C:\\d\\old.md", "a:b", null],
    ["C:\\d\\README", "name.", null],
  ])("%j renamed to %j gives %j", (path, typed, expected) => expect(renameKeepingExtension(path, typed)).toBe(expected));
});

describe("joining and comparing", () => {
  it.each([
    ["C:\\docs", "img/a.png", "C:\\docs\\img\\a.png"],
    ["C:\\docs\\", "img/a.png", "C:\\docs\\img\\a.png"],
    ["/home/u", "a/b.md", "/home/u/a/b.md"],
  ])("joinRelativePath(%j, %j)", (base, rel, joined) => expect(joinRelativePath(base, rel)).toBe(joined));

  it("normalizePathKey collapses separators, drops one trailing slash, folds only on request", () => {
    expect(normalizePathKey("C:\\\\A//b\\")).toBe("C:/A/b");
    expect(normalizePathKey("C:\\A\\b", true)).toBe("c:/a/b");
  });

  it.each([
    ["C:\\A\\b", "c:/a", false, false],
    ["C:\\A\\b", "c:/a", true, true],
    ["C:\\a", "C:\\a", false, false],
    ["C:\\ab", "C:\\a", false, false],
    ["C:\\a\\b\\c.md", "C:/a/", false, true],
  ])("isInsidePath(%j, %j, fold %j) = %j", (path, parent, fold, inside) => expect(isInsidePath(path, parent, fold)).toBe(inside));
});

describe("file names", () => {
  it.each([
    [".env", false],
    ["name.", false],
    ["name ", false],
    ["a:b", false],
    ["", false],
    ["tab\there", false],
    ["a b.md", true],
    ["笔记.md", true],
  ])("isValidFileName(%j) = %j", (name, valid) => expect(isValidFileName(name)).toBe(valid));

  it("hasInvalidNameChar sees every forbidden character and control characters", () => {
    for (const ch of ["\\", "/", ":", "*", "?", '"', "<", ">", "|", "\u0000", "\u001f", "\u007f"])
      expect(hasInvalidNameChar(`a${ch}b`), JSON.stringify(ch)).toBe(true);
    expect(hasInvalidNameChar("plain name.md")).toBe(false);
  });

  it.each([
    ["a/b:c", "f", "a_b_c"],
    ["   ", "fallback", "fallback"],
    ["..\\..\\x", "f", "_.._x"],
    [".env", "f", "env"],
    ["report. ", "f", "report"],
    ["...", "f", "f"],
    ["title?", "f", "title_"],
  ])("sanitizeFileName(%j) = %j and is always a valid name", (name, fallback, expected) => {
    const safe = sanitizeFileName(name, fallback);
    expect(safe).toBe(expected);
    expect(isValidFileName(safe)).toBe(true);
  });

  it("uniqueFileName counts up from 2 and records what it answers", () => {
    const taken = new Set(["a.md", "a (2).md"]);
    expect(uniqueFileName("a.md", taken)).toBe("a (3).md");
    expect(taken.has("a (3).md")).toBe(true);
    expect(uniqueFileName("README", new Set(["README"]))).toBe("README (2)");
    expect(uniqueFileName("new.md", taken)).toBe("new.md");
  });

  it("uniqueFileName is exact by default and folds case for case-insensitive targets", () => {
    expect(uniqueFileName("readme.md", new Set(["README.md"]))).toBe("readme.md");
    const folded = new Set(["readme.md"]);
    expect(uniqueFileName("README.md", folded, true)).toBe("README (2).md");
    expect(uniqueFileName("Readme (2).MD", folded, true)).toBe("Readme (2) (2).MD");
  });
});
