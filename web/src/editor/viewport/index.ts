export { BlockHeights, blockWindowPlugin, drawWholeDocument, revealBlock } from "./windowPlugin";
export { windowedNodeViews, PLACEHOLDER_ATTR, takeOverInOrder } from "./blockViews";
export { drawnRange, windowActive } from "./windowState";
