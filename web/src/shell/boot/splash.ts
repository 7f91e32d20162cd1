export function removeBootSplash(): void {
  document.getElementById("boot-splash")?.remove();
}
