// The image viewer's geometry: fitting a (rotated) image into the stage,
// zooming about a point, and the view state's rules.

export interface ViewState {
  /** 0 until computed; 0.01 to 20 after. */
  scale: number;
  rotation: 0 | 90 | 180 | 270;
  x: number;
  y: number;
  mode: "fit" | "manual";
}

export const MIN_SCALE = 0.01;
export const MAX_SCALE = 20;
const STAGE_MARGIN = 64;

export const clampScale = (s: number) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, s));

export function rotatedSize(width: number, height: number, rotation: number): { width: number; height: number } {
  const rad = (rotation * Math.PI) / 180;
  const cos = Math.abs(Math.cos(rad));
  const sin = Math.abs(Math.sin(rad));
  return { width: width * cos + height * sin, height: width * sin + height * cos };
}

/** The scale that shows the whole rotated image in the stage, never above 100 %. */
export function fitScale(
  image: { width: number; height: number },
  stage: { width: number; height: number },
  rotation: number,
): number {
  const turned = rotatedSize(image.width, image.height, rotation);
  if (!(turned.width > 0 && turned.height > 0)) return 1;
  return Math.max(
    MIN_SCALE,
    Math.min(1, (stage.width - STAGE_MARGIN) / turned.width, (stage.height - STAGE_MARGIN) / turned.height),
  );
}

export function fitted(
  state: ViewState,
  image: { width: number; height: number },
  stage: { width: number; height: number },
): ViewState {
  return { ...state, scale: fitScale(image, stage, state.rotation), x: 0, y: 0, mode: "fit" };
}

/** Zooms by `factor` about `point` (relative to the stage centre), which stays in place. */
export function zoomAbout(state: ViewState, factor: number, point: { x: number; y: number }): ViewState {
  const old = state.scale || 1;
  const scale = clampScale(old * factor);
  const k = scale / old;
  return {
    ...state,
    scale,
    x: point.x - (point.x - state.x) * k,
    y: point.y - (point.y - state.y) * k,
    mode: "manual",
  };
}

export function rotateBy(state: ViewState, quarterTurns: 1 | -1): ViewState["rotation"] {
  return ((((state.rotation + quarterTurns * 90) % 360) + 360) % 360) as ViewState["rotation"];
}

/** A typed percentage ("150", "150%"); null when it is not a positive number. */
export function parsePercent(text: string): number | null {
  const m = /^\s*(\d+(?:\.\d+)?)\s*%?\s*$/.exec(text);
  if (!m) return null;
  const value = Number(m[1]);
  return value > 0 ? value : null;
}

export const ZOOM_PRESETS = [25, 50, 75, 100, 150, 200, 300] as const;
