import { describe, expect, it } from "vitest";
import {
  extensionOf,
  fileNameOf,
  findRootOf,
  folderOf,
  hasInvalidNameChar,
  isSameOrInside,
  isValidFileName,
  joinPath,
  joinRelativePath,
  pathKey,
  pathRoot,
  pathSeparatorOf,
  relativeToRoot,
  renameKeepingExtension,
  sanitizeFileName,
  separatorKey,
  splitExtension,
  uniqueFileName,
} from "./paths";

describe("splitting paths as text", () => {
  it.each([
    ["C:\\a/b", "/"],
    ["C:/a\\b", "\\"],
    ["a", "/"],
    ["C:\\dir\\a.md", "\\"],
    // A POSIX path only separates with "/".
    ["/home/u/a\\b", "/"],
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
    ["a.md", ""],
    ["C:\\dir\\", "C:\\"],
    ["C:/dir/sub/a.md", "C:/dir/sub"],
    ["/home/u/dir/", "/home/u"],
    ["\\\\srv\\share\\a.md", "\\\\srv\\share"],
    ["/home/u/a\\b.md", "/home/u"],
  ])("folderOf(%j) = %j", (path, parent) => expect(folderOf(path)).toBe(parent));

  it.each([
    ["C:\\dir\\", "dir"],
    ["C:/dir/a.md", "a.md"],
    ["", ""],
    ["/", ""],
    ["a.md", "a.md"],
    ["/home/u/a\\b.md", "a\\b.md"],
  ])("fileNameOf(%j) = %j", (path, name) => expect(fileNameOf(path)).toBe(name));

  it.each([
    [".gitignore", ".gitignore", ""],
    ["a.tar.gz", "a.tar", ".gz"],
    ["name.", "name", "."],
    ["README", "README", ""],
  ])("splitExtension(%j)", (name, stem, suffix) => expect(splitExtension(name)).toEqual({ stem, suffix }));

  it.each([
    ["C:\\d\\Photo.JPG", "jpg"],
    ["/a/b.tar.gz", "gz"],
    ["/a/.gitignore", null],
    ["/a/name.", null],
    ["/a.d/README", null],
    ["C:\\a.d\\README", null],
  ])("extensionOf(%j) = %j", (path, ext) => expect(extensionOf(path)).toBe(ext));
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
  ])("%j renamed to %j gives %j", (path, typed, expected) =>
    expect(renameKeepingExtension(path, typed)).toBe(expected),
  );
});

describe("joining and comparing", () => {
  it.each([
    ["C:\\docs", "img/a.png", "C:\\docs\\img\\a.png"],
    ["C:\\docs\\", "img/a.png", "C:\\docs\\img\\a.png"],
    ["/home/u", "a/b.md", "/home/u/a/b.md"],
  ])("joinRelativePath(%j, %j)", (base, rel, joined) => expect(joinRelativePath(base, rel)).toBe(joined));

  it.each([
    ["C:\\a", "x", "C:\\a\\x"],
    ["/a/", "x", "/a/x"],
    ["/a", "x", "/a/x"],
    ["", "x", "x"],
    // A trailing "\" of a POSIX path is part of a name, not a separator.
    ["/a\\", "x", "/a\\/x"],
  ])("joinPath(%j, %j) = %j", (folder, name, joined) => expect(joinPath(folder, name)).toBe(joined));

  it.each([
    ["C:\\Docs\\A.md", "c:/docs/a.md"],
    ["//?/C:/Docs/A.md", "c:/docs/a.md"],
    ["\\\\?\\C:\\Docs\\A.md", "c:/docs/a.md"],
    ["\\\\?\\UNC\\Srv\\Share\\A.md", "//srv/share/a.md"],
    ["\\\\Srv\\Share\\A.md", "//srv/share/a.md"],
    ["C:\\\\A//b\\", "c:/a/b"],
    ["C:\\", "c:"],
    // POSIX paths: only "/" separates and letter case counts.
    ["///Srv/Share/A.md", "/Srv/Share/A.md"],
    ["/home/Me/A.md", "/home/Me/A.md"],
    ["/home/Me/a\\B.md/", "/home/Me/a\\B.md"],
    ["/", "/"],
  ])("the key of %j is %j", (path, key) => expect(pathKey(path)).toBe(key));

  it("separatorKey keeps letter case", () => {
    expect(separatorKey("C:\\\\A//b\\")).toBe("C:/A/b");
    expect(separatorKey("\\\\Srv\\Share\\")).toBe("//Srv/Share");
  });

  it.each([
    ["C:\\A\\b", "c:/a", true],
    ["C:\\a", "C:\\a", true],
    ["C:\\ab", "C:\\a", false],
    ["C:\\a\\b\\c.md", "C:/a/", true],
    ["C:\\x", "C:\\", true],
    ["/home/u/a/b.md", "/home/u/a", true],
    ["/home/u/a/b.md", "/home/u/a/", true],
    ["/home/u/A/b.md", "/home/u/a", false],
    // A backslash in a POSIX path is part of a name.
    ["/home/u/a\\b.md", "/home/u/a", false],
    ["/x", "/", true],
  ])("isSameOrInside(%j, %j) = %j", (path, folder, inside) => expect(isSameOrInside(path, folder)).toBe(inside));

  it("finds the root that holds a path and the path below it", () => {
    const roots = ["/w/one", "C:\\Work"];
    expect(findRootOf("/w/one/a/b.md", roots)).toBe("/w/one");
    expect(findRootOf("c:/work/x.md", roots)).toBe("C:\\Work");
    expect(findRootOf("/w/onex/a.md", roots)).toBeNull();
    expect(relativeToRoot("C:\\Work\\Sub\\x.md", "c:/work")).toBe("Sub/x.md");
    expect(relativeToRoot("/w/one/a\\b.md", "/w/one/")).toBe("a\\b.md");
    expect(relativeToRoot("/w/one", "/w/one")).toBe("");
    expect(relativeToRoot("/W/one/a.md", "/w/one")).toBeNull();
  });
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
