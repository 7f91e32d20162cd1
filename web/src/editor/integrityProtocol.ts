// The messages between the page and its integrity worker.

import type { MarkdownStyle } from "../markdown";
import type { IntegrityVerdict } from "./integrity";

export interface CheckRequest {
  id: number;
  text: string;
  /** The `documentKey` of the document the text was written from, when it must read back as that. */
  written: string | null;
  /** The session's writing style, which the normalised writer follows. */
  style: MarkdownStyle;
  /** The session's plugins, in order, whose Markdown parts read and write as the session does. */
  parts: string[];
}

export interface CheckAnswer {
  id: number;
  verdict: IntegrityVerdict;
}
