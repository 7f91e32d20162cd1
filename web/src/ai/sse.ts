// Server-sent-event framing of a streamed answer: text pieces in, the data
// of each finished event out. Line ends CR LF and lone CR count as LF; an
// event ends at a blank line; its data is the first line starting "data:"
// in any letter case, after the colon, trimmed. Events without such a line
// are skipped. `flush` parses what is left when the stream ends.

export interface SseFramer {
  push(text: string): string[];
  flush(): string[];
}

const DATA_PREFIX = /^data:/i;

function dataOf(event: string): string | null {
  for (const line of event.split("\n")) {
    if (DATA_PREFIX.test(line)) return line.slice(line.indexOf(":") + 1).trim();
  }
  return null;
}

export function createSseFramer(): SseFramer {
  let buffer = "";
  // A CR at the end of a piece may be the first half of CR LF.
  let pendingCr = false;

  const normalise = (text: string): string => {
    let piece = (pendingCr ? "\r" : "") + text;
    pendingCr = piece.endsWith("\r");
    if (pendingCr) piece = piece.slice(0, -1);
    return piece.replace(/\r\n?/g, "\n");
  };

  const take = (events: string[]): string[] =>
    events.flatMap((event) => {
      const data = dataOf(event);
      return data === null ? [] : [data];
    });

  return {
    push(text) {
      buffer += normalise(text);
      const parts = buffer.split("\n\n");
      buffer = parts.pop() ?? "";
      return take(parts);
    },
    flush() {
      if (pendingCr) buffer += "\n";
      pendingCr = false;
      const rest = buffer;
      buffer = "";
      return rest.trim() === "" ? [] : take(rest.split("\n\n").filter((e) => e.trim() !== ""));
    },
  };
}
