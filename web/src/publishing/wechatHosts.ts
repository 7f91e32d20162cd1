// WeChat's hosts as the page knows them (settings of the program, the same
// domains the native image download accepts), the tests over addresses that
// depend on them, and the size variants of images on the image hosts.

export const WECHAT_HOSTS = {
  /** Articles live here; links to it stay links in the WeChat build. */
  articleHost: "mp.weixin.qq.com",
  /** Image service domains, accepted for any path. */
  imageDomains: ["mmbiz.qpic.cn", "mmbiz.qlogo.cn"] as readonly string[],
  /** The platform's own domain: its images live under "/mmplugin". */
  platformDomain: "mp.weixin.qq.com",
  consoleSite: "https://mp.weixin.qq.com/",
  developerSite: "https://developers.weixin.qq.com/",
};

function parse(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

function hostMatches(host: string, domain: string): boolean {
  const h = host.toLowerCase();
  const d = domain.toLowerCase();
  return h === d || h.endsWith("." + d);
}

/** An http(s) address on WeChat's image hosts (or the platform domain under "/mmplugin"). */
export function isWechatImageUrl(url: string): boolean {
  const u = parse(url.trim());
  if (!u || (u.protocol !== "http:" && u.protocol !== "https:")) return false;
  if (WECHAT_HOSTS.imageDomains.some((d) => hostMatches(u.hostname, d))) return true;
  return (
    hostMatches(u.hostname, WECHAT_HOSTS.platformDomain) &&
    (u.pathname === "/mmplugin" || u.pathname.startsWith("/mmplugin/"))
  );
}

/** An http(s) address on WeChat's article host or one of its subdomains. */
export function isWechatArticleUrl(url: string): boolean {
  const u = parse(url.trim());
  return (
    !!u && (u.protocol === "http:" || u.protocol === "https:") && hostMatches(u.hostname, WECHAT_HOSTS.articleHost)
  );
}

export function isHttpUrl(url: string): boolean {
  return /^https?:\/\//i.test(url.trim());
}

export type WechatImageVariant = "small" | "grid" | "cover" | "full";

const GRID_QUERY = "tp=webp&wxfrom=5&wx_lazy=1&wx_co=1";

/**
 * The address of another size of an image on the image hosts: its last path
 * segment is a number (the size). Other addresses are answered unchanged.
 */
export function wechatImageVariant(url: string, variant: WechatImageVariant): string {
  if (!isWechatImageUrl(url)) return url;
  const match = /^([^?#]*\/)(\d+)(\?[^#]*)?(#.*)?$/.exec(url.trim());
  if (!match) return url;
  const [, head, , rawQuery = "", fragment = ""] = match;
  const params = rawQuery.replace(/^\?/, "").split("&").filter(Boolean);
  switch (variant) {
    case "small":
      return `${head}300${rawQuery}${fragment}`;
    case "cover":
      return `${head}640${rawQuery}${fragment}`;
    case "grid": {
      const asks = params.some((p) => p === "tp=webp");
      const query = asks ? params : [...params, GRID_QUERY];
      return `${head}0?${query.join("&")}${fragment}`;
    }
    case "full": {
      const kept = params.filter((p) => !p.startsWith("tp="));
      return `${head}0${kept.length ? "?" + kept.join("&") : ""}${fragment}`;
    }
  }
}

/** An image the hosts mark as animated. */
export function isAnimatedWechatImage(url: string): boolean {
  return /[?&]wx_fmt=gif(?:&|#|$)/i.test(url);
}
