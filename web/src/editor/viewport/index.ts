export { BlockHeights, blockWindowPlugin, drawWholeDocument, revealBlock } from "./windowPlugin";
export { windowedNodeViews, PLACEHOLDER_ATTR } from "./blockViews";
export { drawnRange, windowActive } from "./windowState";
