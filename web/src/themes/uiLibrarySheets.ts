// The UI library's component rules made at build time (see
// scripts/ui-styles.mjs), linked first in the head as the library would
// have inserted its own style elements there. Once every sheet has loaded,
// the library's cache-path rule goes in after them, in a style element marked
// as the library marks its own, queued first: the library then finds each
// rule set the sheets hold already there and neither builds nor inserts it,
// and puts the rules of anything else after the sheets, in the order it
// always did. Without that rule (a sheet did not load, or a build without
// sheets) it builds every rule at run time.
import { cachePathRule as builtRule, sheets as builtSheets } from "virtual:ui-library-sheets";

export interface UiLibrarySheets {
  /** The sheets' addresses, in their order. */
  sheets: readonly string[];
  /** The library's rule naming every rule set the sheets hold. */
  cachePathRule: string;
}

/** Links the sheets; resolves once they have loaded and the library will find them (or failed, and it will not). */
export function linkUiLibrarySheets(
  doc: Document = document,
  { sheets, cachePathRule }: UiLibrarySheets = { sheets: builtSheets, cachePathRule: builtRule },
): Promise<void> {
  if (sheets.length === 0) return Promise.resolve();
  const links = sheets.map((href) => {
    const link = doc.createElement("link");
    link.rel = "stylesheet";
    link.href = href;
    return link;
  });
  const loaded = links.map(
    (link) =>
      new Promise<boolean>((resolve) => {
        link.onload = () => resolve(true);
        link.onerror = () => resolve(false);
      }),
  );
  doc.head.prepend(...links);
  return Promise.all(loaded).then((done) => {
    if (!done.every(Boolean)) {
      for (const link of links) link.remove();
      return;
    }
    const marker = doc.createElement("style");
    marker.setAttribute("data-rc-order", "prependQueue");
    marker.setAttribute("data-rc-priority", "-999");
    marker.textContent = cachePathRule;
    links[links.length - 1]!.after(marker);
  });
}
