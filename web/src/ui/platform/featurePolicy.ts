// Which features this build offers. The tables are constants of the build.

export const CAPABILITIES = Object.freeze({
  fileSystem: true,
  multiWindow: true,
  updater: true,
  keychain: true,
  netBypassCors: true,
  crossTab: false,
});

export type Capability = keyof typeof CAPABILITIES;
type Tier = "core" | "desktop" | "online" | "enterprise";

const FEATURES = {
  "editor.core": { tier: "core", signpost: false },
  "plugin.supersub": { tier: "core", signpost: false },
  "plugin.ai": { tier: "core", signpost: false },
  "plugin.mermaid": { tier: "core", signpost: false },
  "doc.crossTabSync": { tier: "online", signpost: false },
  "doc.realFile": { tier: "desktop", signpost: false },
  "doc.externalChange": { tier: "desktop", signpost: false },
  "app.updater": { tier: "desktop", signpost: false },
  "app.systemIntegration": { tier: "desktop", signpost: false },
  "publish.wechat": { tier: "desktop", signpost: true },
  "publish.wechatDrafts": { tier: "desktop", signpost: false },
  "publish.wechatMaterials": { tier: "desktop", signpost: false },
  "export.pdf": { tier: "desktop", signpost: true },
} as const satisfies Record<string, { tier: Tier; signpost: boolean }>;

export type FeatureId = keyof typeof FEATURES;

export function tierEnabled(tier: Tier, capabilities: { fileSystem: boolean } = CAPABILITIES): boolean {
  switch (tier) {
    case "core":
      return true;
    case "desktop":
      return capabilities.fileSystem;
    default:
      return false;
  }
}

export function isFeatureEnabled(id: FeatureId): boolean {
  const feature = FEATURES[id];
  return feature ? tierEnabled(feature.tier) : false;
}

export function isFeatureVisible(id: FeatureId): boolean {
  return isFeatureEnabled(id) || (FEATURES[id]?.signpost ?? false);
}

export function filterByFeature<T extends { feature?: FeatureId }>(items: readonly T[]): T[] {
  return items.filter((item) => item.feature === undefined || isFeatureEnabled(item.feature));
}

export function isDesktopRealFileMode(): boolean {
  return CAPABILITIES.fileSystem && isFeatureEnabled("doc.realFile");
}
