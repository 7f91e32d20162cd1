// The languages of code blocks: the language menu, the grammars that are
// registered (highlight.js names), their aliases in registration order (a
// later entry wins for a repeated alias), and the subset the editor's own
// highlighter detects among.

export const LANGUAGE_MENU: ReadonlyArray<{ id: string; label: string }> = [
  ["arduino", "Arduino"], ["awk", "Awk"], ["bash", "Bash / Shell"], ["csharp", "C#"], ["cpp", "C / C++"], ["cmake", "CMake"],
  ["css", "CSS"], ["coffeescript", "CoffeeScript"], ["d", "D"], ["dart", "Dart"], ["delphi", "Delphi"], ["diff", "Diff"],
  ["dockerfile", "Dockerfile"], ["django", "Django"], ["elm", "Elm"], ["erb", "ERB"], ["erlang", "Erlang"], ["fsharp", "F#"],
  ["fortran", "Fortran"], ["glsl", "GLSL"], ["gherkin", "Gherkin (Cucumber)"], ["go", "Go"], ["gradle", "Gradle"],
  ["graphql", "GraphQL"], ["groovy", "Groovy"], ["html", "HTML / XML"], ["http", "HTTP"], ["handlebars", "Handlebars"],
  ["haskell", "Haskell"], ["ini", "INI"], ["json", "JSON"], ["java", "Java"], ["javascript", "JavaScript"], ["julia", "Julia"],
  ["kotlin", "Kotlin"], ["latex", "LaTeX"], ["less", "Less"], ["lisp", "Lisp"], ["livescript", "LiveScript"], ["lua", "Lua"],
  ["makefile", "Makefile"], ["markdown", "Markdown"], ["matlab", "MATLAB"], ["nginx", "Nginx"], ["nim", "Nim"], ["nix", "Nix"],
  ["ocaml", "OCaml"], ["objectivec", "Objective-C"], ["php", "PHP"], ["perl", "Perl"], ["plaintext", "plaintext"],
  ["powershell", "PowerShell"], ["prolog", "Prolog"], ["protobuf", "Protocol Buffers"], ["python", "Python"], ["r", "R"],
  ["ruby", "Ruby"], ["rust", "Rust"], ["sql", "SQL"], ["scala", "Scala"], ["scheme", "Scheme"], ["scss", "SCSS"],
  ["sml", "Standard ML"], ["stata", "Stata"], ["stylus", "Stylus"], ["swift", "Swift"], ["tcl", "Tcl"], ["twig", "Twig"],
  ["typescript", "TypeScript"], ["vbnet", "VB.NET"], ["vhdl", "VHDL"], ["verilog", "Verilog"], ["vim", "Vim script"],
  ["wasm", "WebAssembly"], ["x86asm", "x86 Assembly"], ["yaml", "YAML"],
].map(([id, label]) => ({ id, label }));

/** Every grammar that is registered: the menu's languages but "html" (xml serves it), plus xml, clojure and elixir. */
export const REGISTERED_GRAMMARS: readonly string[] = [...LANGUAGE_MENU.map((l) => l.id).filter((id) => id !== "html"), "xml", "clojure", "elixir"];

export const ALIASES: ReadonlyArray<[string[], string]> = [
  [["js"], "javascript"], [["ts"], "typescript"], [["py"], "python"], [["html", "xhtml"], "xml"], [["sh", "shell"], "bash"],
  [["c"], "cpp"], [["cs", "c#"], "csharp"], [["rs"], "rust"], [["rb"], "ruby"], [["md"], "markdown"], [["yml"], "yaml"],
  [["kt"], "kotlin"], [["ps1"], "powershell"], [["pl"], "perl"], [["hs"], "haskell"], [["clj"], "clojure"],
  [["ex", "exs"], "elixir"], [["fs", "fsx"], "fsharp"], [["ml"], "ocaml"], [["jl"], "julia"], [["vb"], "vbnet"],
  [["pas"], "delphi"], [["objc", "objective-c"], "objectivec"], [["ino"], "arduino"], [["gawk"], "awk"],
  [["docker"], "dockerfile"], [["f77", "f90", "f95"], "fortran"], [["feature"], "gherkin"], [["frag", "vert"], "glsl"],
  [["rest"], "http"], [["lsp"], "lisp"], [["scm"], "scheme"], [["ml", "sml"], "sml"], [["do"], "stata"], [["v"], "verilog"],
  [["vhd"], "vhdl"], [["wast"], "wasm"], [["asm"], "x86asm"],
];

/** The grammar an alias names after every registration (the last one wins). */
export function aliasTable(): Map<string, string> {
  const table = new Map<string, string>();
  for (const [names, language] of ALIASES) for (const name of names) table.set(name, language);
  return table;
}

export const DETECTION_SUBSET: readonly string[] = [
  "javascript", "typescript", "css", "xml", "json", "markdown", "python", "java", "cpp", "csharp", "go", "rust", "php",
  "ruby", "kotlin", "swift", "bash", "sql", "yaml", "perl", "lua", "powershell", "r", "dart", "scala", "haskell", "diff",
  "graphql", "dockerfile", "ini", "makefile", "latex",
];
