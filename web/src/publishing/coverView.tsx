// Showing covers: an image reference turned into an address the page can
// display, and an image shown through one crop of it.
import { useEffect, useState, type CSSProperties } from "react";
import type { CropRect } from "./article";
import { readPublishImage } from "./session";

/** The address to show an image reference by: data and web addresses as they are, anything else read into an object URL. */
export async function displayableUrl(ref: string): Promise<{ url: string; release(): void } | null> {
  const src = ref.trim();
  if (!src) return null;
  if (/^(?:data:|https?:\/\/|blob:)/i.test(src)) return { url: src, release: () => undefined };
  const image = await readPublishImage(src);
  if (!image) return null;
  const url = URL.createObjectURL(new Blob([image.bytes as BlobPart], { type: image.mime }));
  return { url, release: () => URL.revokeObjectURL(url) };
}

/** The displayable address of a reference while the component shows it; undefined while it is read, null when it cannot be. */
export function useDisplayable(ref: string | null): string | null | undefined {
  const [url, setUrl] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    if (!ref) {
      setUrl(null);
      return;
    }
    let live = true;
    let release = () => undefined as void;
    setUrl(undefined);
    void displayableUrl(ref).then(
      (shown) => {
        if (!live) return shown?.release();
        release = shown?.release ?? release;
        setUrl(shown?.url ?? null);
      },
      () => live && setUrl(null),
    );
    return () => {
      live = false;
      release();
    };
  }, [ref]);
  return url;
}

/**
 * The part of the image inside the crop, filling a box of the given size;
 * the whole image (contained) without a crop.
 */
export function CroppedImage(props: {
  url: string;
  crop?: CropRect;
  width: number;
  height: number;
  radius?: number;
  onError?(): void;
}) {
  const { url, crop, width, height, radius = 0, onError } = props;
  const box: CSSProperties = {
    width,
    height,
    borderRadius: radius,
    overflow: "hidden",
    position: "relative",
    flex: "none",
  };
  if (!crop) {
    return (
      <div style={box} className="wechat-cropped">
        <img
          src={url}
          alt=""
          referrerPolicy="no-referrer"
          onError={onError}
          style={{ width: "100%", height: "100%", objectFit: "contain" }}
        />
      </div>
    );
  }
  const w = width / Math.max(0.0001, crop.x2 - crop.x1);
  const h = height / Math.max(0.0001, crop.y2 - crop.y1);
  return (
    <div style={box} className="wechat-cropped">
      <img
        src={url}
        alt=""
        referrerPolicy="no-referrer"
        onError={onError}
        style={{ position: "absolute", width: w, height: h, left: -crop.x1 * w, top: -crop.y1 * h, maxWidth: "none" }}
      />
    </div>
  );
}
