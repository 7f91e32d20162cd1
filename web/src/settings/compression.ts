// How the editor tab's image-compression controls change the preference
// record: every change writes the whole record, and a change of `enabled`
// also writes the older key that mirrors it.
import type { ImageCompressionPreferences, PreferencePatch } from "../preferences/preferences";

export const DEFAULT_MAX_DIMENSION = 1920;

export function compressionPatch(
  current: ImageCompressionPreferences,
  change: Partial<ImageCompressionPreferences>,
): PreferencePatch {
  const imageCompression = { ...current, ...change };
  const patch: PreferencePatch = { imageCompression };
  if ("enabled" in change) patch.imageCompressionEnabled = imageCompression.enabled;
  return patch;
}

/** Keeping the original size sets 0; letting go restores the last longest side above 0 (1920 when none). */
export function keepSizeChange(keep: boolean, lastDimension: number | null): Partial<ImageCompressionPreferences> {
  return { maxDimension: keep ? 0 : lastDimension && lastDimension > 0 ? lastDimension : DEFAULT_MAX_DIMENSION };
}
