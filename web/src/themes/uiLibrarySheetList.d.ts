// Made by the build's plugin (vite.config.ts): the UI library's component
// sheets' addresses and the library's rule naming what they hold; none
// outside a build.
declare module "virtual:ui-library-sheets" {
  export const sheets: readonly string[];
  export const cachePathRule: string;
}
