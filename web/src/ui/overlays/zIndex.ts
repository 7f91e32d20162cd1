// Named stacking layers above the frame's fixed values (context menu 600/640,
// status bar 750, side columns 800/850).
export const Z_INDEX_BUBBLE = 1000;
export const Z_INDEX_FLOAT_BUTTONS = 1050;
export const Z_INDEX_PANEL = 1100;
export const Z_INDEX_POPUP_BASE = 1200;
export const Z_INDEX_ACTION_MASK = 1250;
export const Z_INDEX_FLASH = 9000;
