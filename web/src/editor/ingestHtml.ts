// HTML that comes into the editor (paste, drop, ingest) is parsed into an
// inert document, sanitised there, and read with the schema's DOM rules. The
// HTML string is never put into the page's own document.
import DOMPurify from "dompurify";
import { DOMParser as SchemaDOMParser, type Node, type Schema, type Slice } from "prosemirror-model";

const REMOVED_ELEMENTS = ["script", "iframe", "object", "embed", "applet", "form", "base", "meta", "link", "style"];
const URL_ATTRIBUTES = new Set(["href", "src", "action"]);
const UNSAFE_URL = /^(?:javascript:|vbscript:|data:text\/html)/i;

let purifier: ReturnType<typeof DOMPurify> | null = null;

function sanitizer(): ReturnType<typeof DOMPurify> {
  if (!purifier) {
    purifier = DOMPurify(window);
    purifier.addHook("uponSanitizeAttribute", (_node, data) => {
      const name = data.attrName.toLowerCase();
      if (name.startsWith("on")) data.keepAttr = false;
      else if (URL_ATTRIBUTES.has(name) && UNSAFE_URL.test(data.attrValue.replace(/[\s\u0000-\u001f]/g, "")))
        data.keepAttr = false;
    });
  }
  return purifier;
}

/** The HTML as a sanitised element of an inert document (scripts never run there, nothing loads). */
export function sanitizedHtmlBody(html: string): HTMLElement {
  const inert = new DOMParser().parseFromString(html, "text/html");
  sanitizer().sanitize(inert.body, { IN_PLACE: true, FORBID_TAGS: REMOVED_ELEMENTS, WHOLE_DOCUMENT: false });
  return inert.body;
}

/** The HTML sanitised, as text (for the editing library's own reading of pasted HTML). */
export function sanitizeHtml(html: string): string {
  return sanitizedHtmlBody(html).innerHTML;
}

/** The HTML as a document of the schema. */
export function htmlToDoc(html: string, schema: Schema): Node {
  return SchemaDOMParser.fromSchema(schema).parse(sanitizedHtmlBody(html));
}

/** The HTML as a slice to insert at a position (paste, drop). */
export function htmlToSlice(html: string, schema: Schema): Slice {
  return SchemaDOMParser.fromSchema(schema).parseSlice(sanitizedHtmlBody(html), { preserveWhitespace: false });
}
