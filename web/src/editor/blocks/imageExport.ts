// PNG images of rendered diagrams and formulas: the element is copied into
// an inline-block wrapper (line height 0, the padding around it) on the
// document body and drawn with snapdom, fonts embedded.

export interface ImageOptions {
  scale: number;
  paddingX: number;
  paddingY: number;
  background: "transparent" | "white";
}

export async function renderPng(
  element: Element,
  options: ImageOptions,
  prepare?: (wrapper: HTMLElement) => void,
): Promise<Blob> {
  const wrapper = document.createElement("div");
  Object.assign(wrapper.style, {
    display: "inline-block",
    lineHeight: "0",
    padding: `${options.paddingY}px ${options.paddingX}px`,
    position: "absolute",
    left: "-100000px",
    top: "0",
    background: options.background === "white" ? "#ffffff" : "transparent",
  });
  wrapper.setAttribute("data-editor-chrome", "true");
  wrapper.appendChild(element.cloneNode(true));
  document.body.appendChild(wrapper);
  try {
    prepare?.(wrapper);
    const { snapdom } = await import("@zumer/snapdom");
    return await snapdom.toBlob(wrapper, {
      format: "png",
      scale: options.scale,
      backgroundColor: options.background === "white" ? "#ffffff" : null,
      embedFonts: true,
    });
  } finally {
    wrapper.remove();
  }
}
