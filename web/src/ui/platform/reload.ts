export type ReloadHandler = () => void;

let handler: ReloadHandler = () => window.location.reload();

export function setReloadHandler(next: ReloadHandler): void {
  handler = next;
}

export function reloadPage(): void {
  handler();
}
