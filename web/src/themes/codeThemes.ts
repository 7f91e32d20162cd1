// The highlight themes code blocks offer. The chosen id is the preference
// `codeHighlightTheme`; the code blocks load the theme's style sheet.

export interface CodeTheme {
  id: string;
  label: string;
}

export const CODE_THEMES: readonly CodeTheme[] = [
  { id: "github", label: "GitHub" },
  { id: "github-dark", label: "GitHub Dark" },
  { id: "monokai", label: "Monokai" },
  { id: "atom-one-dark", label: "Atom One Dark" },
  { id: "atom-one-light", label: "Atom One Light" },
  { id: "vs", label: "Visual Studio" },
  { id: "vs2015", label: "VS 2015 Dark" },
  { id: "stackoverflow-light", label: "Stack Overflow Light" },
  { id: "stackoverflow-dark", label: "Stack Overflow Dark" },
];
