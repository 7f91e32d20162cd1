// The caption line under a diagram or formula block: shown text, a
// placeholder while the block is selected, and an input that edits it
// (Enter or leaving commits, Escape cancels). Texts are always set as text.

export type CaptionMode = "none" | "caption" | "placeholder";

export function captionMode(showCaption: boolean, caption: string, selected: boolean): CaptionMode {
  if (!showCaption) return "none";
  if (caption.trim()) return "caption";
  return selected ? "placeholder" : "none";
}

export interface CaptionParts {
  display: HTMLSpanElement;
  input: HTMLInputElement;
  /** Shows the caption for the mode. */
  show(mode: CaptionMode, caption: string, placeholder: string): void;
  isEditing(): boolean;
}

/** `prefix` is "mermaid" or "math"; `onCommit` gets the trimmed text when it changed. */
export function createCaption(
  prefix: string,
  options: { onStartEdit(): void; onCommit(text: string): void; onEnd(): void },
): CaptionParts {
  const display = document.createElement("span");
  display.className = `${prefix}-caption-display`;
  const input = document.createElement("input");
  input.type = "text";
  input.className = `${prefix}-caption-input`;
  input.hidden = true;
  let editing = false;
  let original = "";

  const finish = (commit: boolean) => {
    if (!editing) return;
    editing = false;
    input.hidden = true;
    display.hidden = false;
    const text = input.value.trim();
    if (commit && text !== original.trim()) options.onCommit(text);
    options.onEnd();
  };

  display.addEventListener("mousedown", (e) => {
    e.preventDefault();
    e.stopPropagation();
    options.onStartEdit();
    editing = true;
    original = display.classList.contains(`${prefix}-caption-display--empty`) ? "" : (display.textContent ?? "");
    input.value = original;
    display.hidden = true;
    input.hidden = false;
    input.focus();
    input.select();
  });
  input.addEventListener("keydown", (e) => {
    e.stopPropagation();
    if (e.key === "Enter") {
      e.preventDefault();
      finish(true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      finish(false);
    }
  });
  input.addEventListener("blur", () => finish(true));

  return {
    display,
    input,
    show(mode, caption, placeholder) {
      if (editing) return;
      display.classList.toggle(`${prefix}-caption-display--empty`, mode === "placeholder");
      display.hidden = mode === "none";
      display.textContent = mode === "caption" ? caption.trim() : mode === "placeholder" ? placeholder : "";
    },
    isEditing: () => editing,
  };
}
