import type { CustomThemeMessages } from "../zh-CN/custom-theme";

const messages: CustomThemeMessages = {
  "palette": {
    "fixedWhite": "Fixed white",
    "suffixAlpha": " transparency",
    "suffixText": " text",
    "suffixFill": " fill"
  },
  "elements": {
    "page": "Page",
    "yaml": "Document properties",
    "toc": "Table of contents",
    "heading": "Heading",
    "paragraph": "Paragraph",
    "bold": "Bold",
    "italic": "Italic",
    "link": "Link",
    "strikethrough": "Strikethrough",
    "underline": "Underline",
    "highlight": "Highlight",
    "kbd": "Keyboard input",
    "sup": "Superscript",
    "sub": "Subscript",
    "emoji": "Emoji",
    "footnote": "Footnote",
    "divider": "Divider",
    "quote": "Quote",
    "list": "List",
    "code": "Code",
    "image": "Image",
    "table": "Table",
    "math": "Math",
    "mermaid": "Mermaid diagram"
  },
  "pd": {
    "279": "Background colour",
    "280": "Background gradient",
    "281": "No gradient",
    "282": "Linear gradient",
    "283": "Radial gradient",
    "284": "Gradient colours",
    "285": "Background image URL",
    "286": "https://… / data:image/…",
    "287": "Image repeat",
    "288": "Repeat",
    "289": "No repeat",
    "290": "Repeat horizontally",
    "291": "Repeat vertically",
    "292": "Image size",
    "293": "Auto",
    "294": "Cover",
    "295": "Contain",
    "296": "Image position",
    "297": "Centre",
    "298": "Top",
    "299": "Bottom",
    "300": "Left",
    "301": "Right"
  }
};

export default messages;
