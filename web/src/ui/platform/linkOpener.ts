// Opening an address outside the page. The browser default opens a new
// browsing context; the desktop program hands the address to the system.

export type LinkOpener = (url: string) => Promise<void> | void;

const browserOpener: LinkOpener = (url) => {
  window.open(url, "_blank", "noopener,noreferrer");
};

let opener: LinkOpener = browserOpener;

export function setLinkOpener(next: LinkOpener): void {
  opener = next;
}

export async function openExternal(url: string): Promise<void> {
  await opener(url);
}
