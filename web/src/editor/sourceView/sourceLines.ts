// The rows of the source view: the text cut at its line breaks (CRLF, CR or
// LF each ending one line), numbered from 1 as an editor of the file would.
export function sourceLines(text: string): string[] {
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}
