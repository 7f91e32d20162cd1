// Builds the page's icon font from the SVG sources in src/assets/iconfont/svg.
// Run once whenever a glyph changes: node scripts/build-iconfont.mjs
// With --seed, the sources are first (re)drawn from the UI library's icon
// set, which the page already depends on. Works offline.
import { createReadStream, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Writable } from "node:stream";
import { createRequire } from "node:module";
import { SVGIcons2SVGFontStream } from "svgicons2svgfont";

const require = createRequire(import.meta.url);
const svg2ttf = require("svg2ttf");
const ttf2woff = require("ttf2woff");
const wawoff2 = require("wawoff2");

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const outDir = join(web, "src/assets/iconfont");
const srcDir = join(outDir, "svg");
const FIRST_CODE_POINT = 0xe608;

// Glyph name (without "mdicon-") -> drawing of the UI library's outlined set
// used to seed its source. The order is the order of the style sheet and of
// the code points.
const GLYPHS = [
  ["xinjianwenjian", "file-add"],
  ["xinjianwenjianjia", "folder-add"],
  ["zhedie", "minus-square"],
  ["wenjianjia", "folder"],
  ["tongzhi", "bell"],
  ["quanping", "fullscreen"],
  ["tuichuquanping", "fullscreen-exit"],
  ["yincang", "eye-invisible"],
  ["shanmoshikaiqi", "read"],
  ["shanmoshiguanbi", "book"],
  ["zhucelanguanbi", "menu-unfold"],
  ["zhucelandakai", "menu-fold"],
  ["dingbuguanbi", "border"],
  ["dingbudakai", "border-top"],
  ["youcelanguanbi", "vertical-left"],
  ["youcelandakai", "vertical-right"],
  ["cut", "scissor"],
  ["export", "export"],
  ["favorite", "star"],
  ["import", "import"],
  ["print", "printer"],
  ["pdf", "file-pdf"],
  ["task", "carry-out"],
  ["add", "plus"],
  ["arrow-down", "arrow-down"],
  ["minus", "minus"],
  ["arrow-right", "arrow-right"],
  ["weixin", "wechat"],
  ["tuozhuai", "holder"],
  ["tishi", "bulb"],
  ["tiaoseban", "control"],
  ["daimakuai", "code"],
  ["dark", "moon"],
  ["yaml", "file-text"],
  ["light", "sun"],
  ["link-jiaozhu", "paper-clip"],
  ["shanchu", "delete"],
  ["renwuliebiao", "check-square"],
  ["tupian", "picture"],
  ["bianji", "edit"],
  ["gaoliang", "highlight"],
  ["chaolianjie", "link"],
  ["wuxuliebiao", "unordered-list"],
  ["youxuliebiao", "ordered-list"],
  ["shanchuxian", "strikethrough"],
  ["xiahuaxian", "underline"],
  ["biaoti", "font-size"],
  ["xieti", "italic"],
  ["hangneidaima", "field-string"],
  ["diannao", "desktop"],
  ["geshishua", "format-painter"],
  ["hangneigongshi", "function"],
  ["jiacu", "bold"],
  ["jiaozhu", "number"],
  ["mermaid", "apartment"],
  ["duanluo", "line-height"],
  ["shangbiao", "vertical-align-top"],
  ["xiabiao", "vertical-align-bottom"],
  ["shouji", "mobile"],
  ["pingban", "tablet"],
  ["zhuti", "skin"],
  ["zhediejiantou", "down"],
  ["zhankaijiantou", "right"],
  ["caidan", "menu"],
  ["juyouduiqi", "align-right"],
  ["juzhongduiqi", "align-center"],
  ["juzuoduiqi", "align-left"],
  ["gouxuan", "check"],
  ["jiazai", "loading"],
  ["chongzhi", "reload"],
  ["shezhi", "setting"],
  ["xianshi", "eye"],
  ["baocun", "save"],
  ["quanxuan", "select"],
  ["moban", "layout"],
  ["tianjia", "plus-circle"],
  ["markdown", "file-markdown"],
  ["wendang", "file"],
  ["fuzhi", "copy"],
  ["niantie", "snippets"],
  ["shouye", "home"],
  ["jianqie", "scissor"],
  ["zuojiantou", "left"],
  ["xiangyou", "right-circle"],
  ["xiangshang", "up-circle"],
  ["xiangzuo", "left-circle"],
  ["xiangxia", "down-circle"],
  ["shangchuan", "upload"],
  ["huidaodibu", "vertical-align-bottom"],
  ["huidaodingbu", "to-top"],
  ["xiazai", "download"],
  ["shouqicaidan", "menu-fold"],
  ["zhankaicaidan", "menu-unfold"],
  ["gengduo", "more"],
  ["close", "close"],
  ["html", "html5"],
  ["suoxiao", "zoom-out"],
  ["fangda", "zoom-in"],
  ["sousuo", "search"],
  ["qingchugeshi", "clear"],
  ["zuoxuanzhuan", "rotate-left"],
  ["youxuanzhuan", "rotate-right"],
  ["xiajiantou", "caret-down"],
  ["zitiyanse", "font-colors"],
  ["moren", "appstore"],
  ["shuxuegongshi", "calculator"],
  ["biaoge", "table"],
  ["yinyong", "comment"],
  ["biaoqing", "smile"],
  ["toupiao", "like"],
  ["beijingyanse", "bg-colors"],
  ["fengexian", "line"],
  ["chexiao", "undo"],
  ["huifu", "redo"],
];

function seedSources() {
  const library = join(web, "node_modules/@ant-design/icons-svg/inline-svg/outlined");
  mkdirSync(srcDir, { recursive: true });
  for (const [name, drawing] of GLYPHS) {
    const text = readFileSync(join(library, `${drawing}.svg`), "utf8");
    const paths = [...text.matchAll(/<path[^>]*\sd="([^"]+)"/g)].map((m) => `  <path d="${m[1]}"/>`);
    if (paths.length === 0) throw new Error(`no path in ${drawing}.svg`);
    // The library draws on 64..960 of a 1024 grid: the same em square as the font.
    writeFileSync(
      join(srcDir, `${name}.svg`),
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024" width="1024" height="1024">\n${paths.join("\n")}\n</svg>\n`,
    );
  }
}

function buildSvgFont() {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const font = new SVGIcons2SVGFontStream({
      fontName: "iconfont",
      fontHeight: 1024,
      descent: 128,
      normalize: false,
      log: () => {},
    });
    font
      .pipe(
        new Writable({
          write(chunk, _enc, cb) {
            chunks.push(chunk);
            cb();
          },
        }),
      )
      .on("finish", () => resolve(Buffer.concat(chunks).toString("utf8")))
      .on("error", reject);
    font.on("error", reject);
    GLYPHS.forEach(([name], i) => {
      const glyph = createReadStream(join(srcDir, `${name}.svg`));
      glyph.metadata = { name: `mdicon-${name}`, unicode: [String.fromCodePoint(FIRST_CODE_POINT + i)] };
      font.write(glyph);
    });
    font.end();
  });
}

function css() {
  const rules = GLYPHS.map(
    ([name], i) => `.mdicon-${name}::before {\n  content: "\\${(FIRST_CODE_POINT + i).toString(16)}";\n}`,
  ).join("\n\n");
  return `/* Generated by scripts/build-iconfont.mjs from svg/; do not edit by hand. */
@font-face {
  font-family: "iconfont";
  src:
    url("./iconfont.woff2") format("woff2"),
    url("./iconfont.woff") format("woff"),
    url("./iconfont.svg#iconfont") format("svg");
  font-display: block;
}

.iconfont {
  font-family: "iconfont" !important;
  font-size: 16px;
  font-style: normal;
  -webkit-font-smoothing: antialiased;
  -moz-osx-font-smoothing: grayscale;
}

${rules}
`;
}

if (process.argv.includes("--seed") || !existsSync(srcDir)) seedSources();
const svgFont = await buildSvgFont();
const ttf = Buffer.from(svg2ttf(svgFont, { ts: 0, version: "1.0" }).buffer);
const woff = Buffer.from(ttf2woff(new Uint8Array(ttf)).buffer);
const woff2 = Buffer.from(await wawoff2.compress(ttf));
writeFileSync(join(outDir, "iconfont.svg"), svgFont);
writeFileSync(join(outDir, "iconfont.woff"), woff);
writeFileSync(join(outDir, "iconfont.woff2"), woff2);
writeFileSync(join(outDir, "iconfont.css"), css());
writeFileSync(
  join(outDir, "glyphs.json"),
  JSON.stringify(
    GLYPHS.map(([name], i) => ({ name: `mdicon-${name}`, codePoint: FIRST_CODE_POINT + i })),
    null,
    1,
  ) + "\n",
);
console.log(`iconfont: ${GLYPHS.length} glyphs, woff2 ${woff2.length} bytes, woff ${woff.length} bytes`);
