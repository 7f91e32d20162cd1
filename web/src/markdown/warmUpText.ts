// A short text holding the common constructs of a document, which the parse
// worker parses while idle so that the parser's code is compiled before a
// document's parse.

export const WARM_UP_TEXT = `# A heading

A paragraph with **strong**, *emphasis*, \`code\`, ~~struck~~, ==marked== text,
a [link](https://example.com/a "title"), an ![image](a.png), <kbd>Ctrl</kbd>
and a bare address https://example.com/b, with a footnote[^1].

## Lists

- an item with *emphasis*
- [ ] a task
- [x] a done task
  1. nested **item**
  2. another

> A quote
> over two lines

| a | b |
| - | -: |
| 1 | \`2\` |

\`\`\`js
const x = 1;
\`\`\`

$$
x^2
$$

---

[^1]: The note.
`;
