// MathJax (TeX in, SVG out), loaded once from the program's own assets on
// first need and shared with the exports. Formulas come from any file: the
// safe extension filters \href targets (no javascript: addresses), \style,
// \class and \cssId, so a formula carries no script and no page styles.

export interface MathJaxObject {
  tex2svg(tex: string, options?: { display?: boolean }): HTMLElement;
  tex2mml(tex: string, options?: { display?: boolean }): string;
  startup: { promise: Promise<unknown> };
  __ravloAssistiveStripped?: boolean;
}

type MathJaxWindow = Window & { MathJax?: MathJaxObject | Record<string, unknown> };

export const TEX_PACKAGES = [
  "base",
  "action",
  "ams",
  "amscd",
  "bbox",
  "boldsymbol",
  "braket",
  "bussproofs",
  "cancel",
  "cases",
  "centernot",
  "color",
  "colortbl",
  "empheq",
  "enclose",
  "extpfeil",
  "gensymb",
  "html",
  "mathtools",
  "mhchem",
  "newcommand",
  "noerrors",
  "noundefined",
  "upgreek",
  "unicode",
  "verb",
  "configmacros",
  "tagformat",
  "textcomp",
  "textmacros",
];

/** Where the page build puts the library (see the asset copy in vite.config.ts). */
export const MATHJAX_SCRIPT = `${import.meta.env.BASE_URL}mathjax/tex-svg-full.js`;

let loaded: MathJaxObject | null = null;
let loading: Promise<MathJaxObject> | null = null;

/** The loaded library, or null while it is not (yet) there. */
export function mathLibrary(): MathJaxObject | null {
  return loaded;
}

function stripAssistive(mathJax: MathJaxObject): void {
  if (mathJax.__ravloAssistiveStripped) return;
  const convert = mathJax.tex2svg.bind(mathJax);
  mathJax.tex2svg = (tex, options) => {
    const out = convert(tex, options);
    out.querySelectorAll("mjx-assistive-mml").forEach((el) => el.remove());
    const svg = out.querySelector("svg");
    if (svg) {
      svg.setAttribute("role", "img");
      svg.setAttribute("aria-label", tex);
      svg.removeAttribute("aria-hidden");
    }
    return out;
  };
  mathJax.__ravloAssistiveStripped = true;
}

export function loadMathLibrary(): Promise<MathJaxObject> {
  if (loaded) return Promise.resolve(loaded);
  loading ??= new Promise<MathJaxObject>((resolve, reject) => {
    const w = window as MathJaxWindow;
    w.MathJax = {
      loader: { load: ["ui/safe"] },
      startup: { typeset: false },
      tex: { packages: TEX_PACKAGES },
      svg: { fontCache: "none" },
      options: {
        enableMenu: false,
        enableAssistiveMml: false,
        safeOptions: { allow: { URLs: "safe", classes: "safe", cssIDs: "safe", styles: "safe" } },
      },
    };
    const script = document.createElement("script");
    script.src = MATHJAX_SCRIPT;
    script.async = true;
    script.onload = () => {
      const mathJax = w.MathJax as MathJaxObject | undefined;
      if (!mathJax?.startup?.promise) {
        reject(new Error("MathJax did not start"));
        return;
      }
      mathJax.startup.promise.then(() => {
        stripAssistive(mathJax);
        loaded = mathJax;
        resolve(mathJax);
      }, reject);
    };
    script.onerror = () => {
      script.remove();
      reject(new Error(`MathJax could not be loaded from ${MATHJAX_SCRIPT}`));
    };
    document.head.appendChild(script);
  }).catch((error) => {
    loading = null;
    throw error;
  });
  return loading;
}

/** Whether a converted formula holds MathJax's error rendering. */
export function hasTexError(element: Element): boolean {
  return element.querySelector("mjx-merror, [data-mjx-error]") !== null;
}
