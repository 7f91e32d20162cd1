// The 78 grammars of code blocks, registered into one highlight.js instance
// with their aliases. Loaded on first need by the highlighter and by the
// language-detection worker.
import hljs from "highlight.js/lib/core";
import lang_arduino from "highlight.js/lib/languages/arduino";
import lang_awk from "highlight.js/lib/languages/awk";
import lang_bash from "highlight.js/lib/languages/bash";
import lang_csharp from "highlight.js/lib/languages/csharp";
import lang_cpp from "highlight.js/lib/languages/cpp";
import lang_cmake from "highlight.js/lib/languages/cmake";
import lang_css from "highlight.js/lib/languages/css";
import lang_coffeescript from "highlight.js/lib/languages/coffeescript";
import lang_d from "highlight.js/lib/languages/d";
import lang_dart from "highlight.js/lib/languages/dart";
import lang_delphi from "highlight.js/lib/languages/delphi";
import lang_diff from "highlight.js/lib/languages/diff";
import lang_dockerfile from "highlight.js/lib/languages/dockerfile";
import lang_django from "highlight.js/lib/languages/django";
import lang_elm from "highlight.js/lib/languages/elm";
import lang_erb from "highlight.js/lib/languages/erb";
import lang_erlang from "highlight.js/lib/languages/erlang";
import lang_fsharp from "highlight.js/lib/languages/fsharp";
import lang_fortran from "highlight.js/lib/languages/fortran";
import lang_glsl from "highlight.js/lib/languages/glsl";
import lang_gherkin from "highlight.js/lib/languages/gherkin";
import lang_go from "highlight.js/lib/languages/go";
import lang_gradle from "highlight.js/lib/languages/gradle";
import lang_graphql from "highlight.js/lib/languages/graphql";
import lang_groovy from "highlight.js/lib/languages/groovy";
import lang_http from "highlight.js/lib/languages/http";
import lang_handlebars from "highlight.js/lib/languages/handlebars";
import lang_haskell from "highlight.js/lib/languages/haskell";
import lang_ini from "highlight.js/lib/languages/ini";
import lang_json from "highlight.js/lib/languages/json";
import lang_java from "highlight.js/lib/languages/java";
import lang_javascript from "highlight.js/lib/languages/javascript";
import lang_julia from "highlight.js/lib/languages/julia";
import lang_kotlin from "highlight.js/lib/languages/kotlin";
import lang_latex from "highlight.js/lib/languages/latex";
import lang_less from "highlight.js/lib/languages/less";
import lang_lisp from "highlight.js/lib/languages/lisp";
import lang_livescript from "highlight.js/lib/languages/livescript";
import lang_lua from "highlight.js/lib/languages/lua";
import lang_makefile from "highlight.js/lib/languages/makefile";
import lang_markdown from "highlight.js/lib/languages/markdown";
import lang_matlab from "highlight.js/lib/languages/matlab";
import lang_nginx from "highlight.js/lib/languages/nginx";
import lang_nim from "highlight.js/lib/languages/nim";
import lang_nix from "highlight.js/lib/languages/nix";
import lang_ocaml from "highlight.js/lib/languages/ocaml";
import lang_objectivec from "highlight.js/lib/languages/objectivec";
import lang_php from "highlight.js/lib/languages/php";
import lang_perl from "highlight.js/lib/languages/perl";
import lang_plaintext from "highlight.js/lib/languages/plaintext";
import lang_powershell from "highlight.js/lib/languages/powershell";
import lang_prolog from "highlight.js/lib/languages/prolog";
import lang_protobuf from "highlight.js/lib/languages/protobuf";
import lang_python from "highlight.js/lib/languages/python";
import lang_r from "highlight.js/lib/languages/r";
import lang_ruby from "highlight.js/lib/languages/ruby";
import lang_rust from "highlight.js/lib/languages/rust";
import lang_sql from "highlight.js/lib/languages/sql";
import lang_scala from "highlight.js/lib/languages/scala";
import lang_scheme from "highlight.js/lib/languages/scheme";
import lang_scss from "highlight.js/lib/languages/scss";
import lang_sml from "highlight.js/lib/languages/sml";
import lang_stata from "highlight.js/lib/languages/stata";
import lang_stylus from "highlight.js/lib/languages/stylus";
import lang_swift from "highlight.js/lib/languages/swift";
import lang_tcl from "highlight.js/lib/languages/tcl";
import lang_twig from "highlight.js/lib/languages/twig";
import lang_typescript from "highlight.js/lib/languages/typescript";
import lang_vbnet from "highlight.js/lib/languages/vbnet";
import lang_vhdl from "highlight.js/lib/languages/vhdl";
import lang_verilog from "highlight.js/lib/languages/verilog";
import lang_vim from "highlight.js/lib/languages/vim";
import lang_wasm from "highlight.js/lib/languages/wasm";
import lang_x86asm from "highlight.js/lib/languages/x86asm";
import lang_yaml from "highlight.js/lib/languages/yaml";
import lang_xml from "highlight.js/lib/languages/xml";
import lang_clojure from "highlight.js/lib/languages/clojure";
import lang_elixir from "highlight.js/lib/languages/elixir";
import { ALIASES, REGISTERED_GRAMMARS } from "./languages";

const GRAMMARS = {
  arduino: lang_arduino,
  awk: lang_awk,
  bash: lang_bash,
  csharp: lang_csharp,
  cpp: lang_cpp,
  cmake: lang_cmake,
  css: lang_css,
  coffeescript: lang_coffeescript,
  d: lang_d,
  dart: lang_dart,
  delphi: lang_delphi,
  diff: lang_diff,
  dockerfile: lang_dockerfile,
  django: lang_django,
  elm: lang_elm,
  erb: lang_erb,
  erlang: lang_erlang,
  fsharp: lang_fsharp,
  fortran: lang_fortran,
  glsl: lang_glsl,
  gherkin: lang_gherkin,
  go: lang_go,
  gradle: lang_gradle,
  graphql: lang_graphql,
  groovy: lang_groovy,
  http: lang_http,
  handlebars: lang_handlebars,
  haskell: lang_haskell,
  ini: lang_ini,
  json: lang_json,
  java: lang_java,
  javascript: lang_javascript,
  julia: lang_julia,
  kotlin: lang_kotlin,
  latex: lang_latex,
  less: lang_less,
  lisp: lang_lisp,
  livescript: lang_livescript,
  lua: lang_lua,
  makefile: lang_makefile,
  markdown: lang_markdown,
  matlab: lang_matlab,
  nginx: lang_nginx,
  nim: lang_nim,
  nix: lang_nix,
  ocaml: lang_ocaml,
  objectivec: lang_objectivec,
  php: lang_php,
  perl: lang_perl,
  plaintext: lang_plaintext,
  powershell: lang_powershell,
  prolog: lang_prolog,
  protobuf: lang_protobuf,
  python: lang_python,
  r: lang_r,
  ruby: lang_ruby,
  rust: lang_rust,
  sql: lang_sql,
  scala: lang_scala,
  scheme: lang_scheme,
  scss: lang_scss,
  sml: lang_sml,
  stata: lang_stata,
  stylus: lang_stylus,
  swift: lang_swift,
  tcl: lang_tcl,
  twig: lang_twig,
  typescript: lang_typescript,
  vbnet: lang_vbnet,
  vhdl: lang_vhdl,
  verilog: lang_verilog,
  vim: lang_vim,
  wasm: lang_wasm,
  x86asm: lang_x86asm,
  yaml: lang_yaml,
  xml: lang_xml,
  clojure: lang_clojure,
  elixir: lang_elixir,
} as const;

/** Registers every grammar and alias (once); answers the instance. */
export function registerGrammars(): typeof hljs {
  if (hljs.getLanguage("x86asm")) return hljs;
  hljs.configure({ classPrefix: "hljs-", ignoreUnescapedHTML: true });
  hljs.safeMode();
  for (const name of REGISTERED_GRAMMARS) hljs.registerLanguage(name, GRAMMARS[name as keyof typeof GRAMMARS]);
  for (const [names, languageName] of ALIASES) hljs.registerAliases(names, { languageName });
  return hljs;
}

export type Highlighter = typeof hljs;
