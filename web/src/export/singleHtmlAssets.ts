// The fixed parts of the single-file HTML page: the shell's style sheet, its
// dark variant, the icons and the page's own script. None of it carries
// document text.

export const SHELL_CSS = `
:root{--ravlomd-shell-maxw:860px;--ravlomd-shell-pad:clamp(16px,4vw,48px);--ravlomd-shell-font:clamp(15px,1.05vw,17px);
--ravlomd-fg-muted:color-mix(in srgb,#333 62%,transparent);--ravlomd-border:color-mix(in srgb,#333 14%,transparent);
--ravlomd-toc-bg:color-mix(in srgb,#fff 96%,#333 4%);--ravlomd-nav-h:60px;--ravlomd-anchor-gap:16px;--ravlomd-accent:#2bae85}
*,*::before,*::after{box-sizing:border-box}
html{scroll-behavior:smooth}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI","PingFang SC","Hiragino Sans GB","Microsoft YaHei","Noto Sans CJK SC",sans-serif;
font-size:var(--ravlomd-shell-font);line-height:1.75;color:#1f2328;background:#fff}
.ravlomd-nav{position:sticky;top:0;z-index:20;background:rgba(255,255,255,.82);-webkit-backdrop-filter:saturate(180%) blur(12px);
backdrop-filter:saturate(180%) blur(12px);border-bottom:1px solid var(--ravlomd-border)}
.ravlomd-nav-inner{min-height:var(--ravlomd-nav-h);display:flex;align-items:center;justify-content:space-between;gap:12px;
padding:8px max(var(--ravlomd-shell-pad),env(safe-area-inset-right)) 8px max(var(--ravlomd-shell-pad),env(safe-area-inset-left))}
.ravlomd-brand{display:flex;align-items:center;gap:10px;min-width:0;color:inherit;text-decoration:none;font-weight:600}
.ravlomd-brand-title{overflow-wrap:anywhere;word-break:break-word}
.ravlomd-logo{flex:none;width:34px;height:34px;border-radius:10px;display:grid;place-items:center;color:#fff;font-weight:700;
background:linear-gradient(135deg,#5cc9a4,#2bae85)}
.ravlomd-actions{display:flex;gap:8px;flex:none}
.ravlomd-btn{width:40px;height:40px;border-radius:12px;border:1px solid var(--ravlomd-border);background:transparent;color:inherit;
display:grid;place-items:center;cursor:pointer;padding:0}
.ravlomd-btn:hover{border-color:var(--ravlomd-accent);color:var(--ravlomd-accent)}
.ravlomd-btn svg{width:20px;height:20px}
.ravlomd-icon-sun,.ravlomd-icon-close{display:none}
html[data-ui-theme="dark"] .ravlomd-icon-sun{display:block}
html[data-ui-theme="dark"] .ravlomd-icon-moon{display:none}
#ravlomdBurger{display:none}
#ravlomdBurger[aria-expanded="true"] .ravlomd-icon-close{display:block}
#ravlomdBurger[aria-expanded="true"] .ravlomd-icon-menu{display:none}
.ravlomd-layout{max-width:calc(860px + 272px);margin:0 auto;padding:28px var(--ravlomd-shell-pad) 80px;display:grid;
grid-template-columns:240px minmax(0,1fr);gap:32px;overflow-wrap:anywhere;word-break:break-word}
.ravlomd-layout.ravlomd-no-toc{grid-template-columns:minmax(0,1fr);max-width:calc(var(--ravlomd-shell-maxw) + 2 * var(--ravlomd-shell-pad))}
.ravlomd-content{max-width:var(--ravlomd-shell-maxw);min-width:0;width:100%}
.ravlomd-content,.ravlomd-content h1,.ravlomd-content h2,.ravlomd-content h3,.ravlomd-content h4,.ravlomd-content h5,.ravlomd-content h6{
scroll-margin-top:calc(var(--ravlomd-nav-h) + var(--ravlomd-anchor-gap))}
.ravlomd-toc-sidebar{position:sticky;top:calc(var(--ravlomd-nav-h) + 12px);align-self:start;max-height:calc(100vh - var(--ravlomd-nav-h) - 24px);
overflow:auto;scrollbar-width:thin;background:var(--ravlomd-toc-bg);border:1px solid var(--ravlomd-border);border-radius:12px;padding:12px}
.ravlomd-toc-title{font-weight:600;font-size:13px;color:var(--ravlomd-fg-muted);margin-bottom:6px}
.ravlomd-toc-sidebar ul,.ravlomd-mobile-menu ul{list-style:none;margin:0;padding:0;font-size:13px}
.ravlomd-toc-sidebar ul ul,.ravlomd-mobile-menu ul ul{margin-left:7px;padding-left:11px;border-left:1px solid var(--ravlomd-border)}
.ravlomd-toc-sidebar a,.ravlomd-mobile-menu a{display:block;padding:3px 8px;color:var(--ravlomd-fg-muted);text-decoration:none;
border-left:2px solid transparent;border-radius:4px}
.ravlomd-toc-sidebar a:hover,.ravlomd-mobile-menu a:hover{color:var(--ravlomd-accent)}
.ravlomd-toc-sidebar a.active,.ravlomd-mobile-menu a.active{color:var(--ravlomd-accent);font-weight:600;border-left-color:var(--ravlomd-accent)}
.ravlomd-mobile-menu{display:none;position:fixed;z-index:19;top:var(--ravlomd-nav-h);left:0;right:0;max-height:70vh;overflow:auto;
background:#fff;border-bottom:1px solid var(--ravlomd-border);padding:12px var(--ravlomd-shell-pad)}
.ravlomd-mobile-head{font-weight:600;margin-bottom:6px}
#ravlomdBackToTop{position:fixed;right:20px;bottom:20px;width:44px;height:44px;border-radius:50%;border:1px solid var(--ravlomd-border);
background:#fff;color:inherit;cursor:pointer;opacity:0;visibility:hidden;transform:translateY(12px);
transition:opacity .2s ease,transform .2s ease,visibility .2s}
#ravlomdBackToTop.show{opacity:1;visibility:visible;transform:none}
@media (max-width:920px){.ravlomd-layout{grid-template-columns:minmax(0,1fr);max-width:calc(var(--ravlomd-shell-maxw) + 2 * var(--ravlomd-shell-pad))}
.ravlomd-toc-sidebar{display:none}#ravlomdBurger{display:grid}.ravlomd-mobile-menu.open{display:block}}
@media (min-width:921px){.ravlomd-mobile-menu{display:none!important}}
@media (max-width:560px){#ravlomdBackToTop{right:14px;bottom:14px;width:40px;height:40px}}
@media print{.ravlomd-nav,.ravlomd-toc-sidebar,.ravlomd-mobile-menu,#ravlomdBackToTop{display:none!important}
body{background:#fff!important}.ravlomd-layout{display:block;max-width:none;padding:0}.ravlomd-content{max-width:none}
html[data-ui-theme="dark"] .ravlomd-content,html[data-ui-theme="dark"] .ravlomd-content img{filter:none!important}}
`;

const REINVERTED = [
  "img",
  "video",
  "canvas",
  "iframe",
  '[data-editor="emoji"]',
  '[data-editor="code-block"]',
  ".code-block-macstyle",
];

export const DARK_CSS = `
html[data-ui-theme="dark"]{--ravlomd-fg-muted:color-mix(in srgb,#e6e6e6 62%,transparent);--ravlomd-border:color-mix(in srgb,#e6e6e6 14%,transparent);
--ravlomd-toc-bg:color-mix(in srgb,#1e1e1e 92%,#e6e6e6 8%)}
html[data-ui-theme="dark"] body{background:#1e1e1e;color:#e6e6e6}
html[data-ui-theme="dark"] .ravlomd-content{filter:invert(1) hue-rotate(180deg)}
${REINVERTED.map((s) => `html[data-ui-theme="dark"] .ravlomd-content ${s}`).join(",")}{filter:invert(1) hue-rotate(180deg)}
html[data-ui-theme="dark"] .ravlomd-nav{background:rgba(30,30,30,.82)}
html[data-ui-theme="dark"] .ravlomd-btn,html[data-ui-theme="dark"] #ravlomdBackToTop{background:#262626;color:#e6e6e6}
html[data-ui-theme="dark"] .ravlomd-mobile-menu{background:#1e1e1e}
html[data-ui-theme="dark"] .ravlomd-toc-sidebar a,html[data-ui-theme="dark"] .ravlomd-mobile-menu a{color:var(--ravlomd-fg-muted)}
html[data-ui-theme="dark"] .ravlomd-toc-sidebar a.active,html[data-ui-theme="dark"] .ravlomd-mobile-menu a.active{color:#5cd0a8;border-left-color:#5cd0a8}
`;

const svg = (cls: string, body: string) =>
  `<svg class="${cls}" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;

export const ICONS = {
  moon: svg("ravlomd-icon-moon", '<path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z"/>'),
  sun: svg(
    "ravlomd-icon-sun",
    '<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>',
  ),
  menu: svg("ravlomd-icon-menu", '<path d="M4 6h16M4 12h16M4 18h16"/>'),
  close: svg("ravlomd-icon-close", '<path d="M6 6l12 12M18 6L6 18"/>'),
  up: svg("ravlomd-icon-up", '<path d="M12 19V5M5 12l7-7 7 7"/>'),
};

/** The page's script: theme switch, narrow-screen menu, active section, back to top and anchor scrolling. */
export const PAGE_SCRIPT = `(function(){
var root=document.documentElement,KEY="ravlomd-ui-theme";
function stored(){try{return localStorage.getItem(KEY)}catch(e){return null}}
function apply(t){root.setAttribute("data-ui-theme",t);try{localStorage.setItem(KEY,t)}catch(e){}}
apply(root.getAttribute("data-ui-theme")||stored()||"light");
var themeBtn=document.getElementById("ravlomdThemeBtn");
if(themeBtn)themeBtn.addEventListener("click",function(){apply(root.getAttribute("data-ui-theme")==="dark"?"light":"dark")});
var burger=document.getElementById("ravlomdBurger"),menu=document.getElementById("ravlomdMobileMenu");
function setMenu(open){if(!menu||!burger)return;menu.classList.toggle("open",open);burger.setAttribute("aria-expanded",open?"true":"false")}
if(burger)burger.addEventListener("click",function(){setMenu(!(menu&&menu.classList.contains("open")))});
if(menu)menu.addEventListener("click",function(e){if(e.target.closest&&e.target.closest("a"))setMenu(false)});
window.addEventListener("resize",function(){if(window.innerWidth>920)setMenu(false)});
function px(name,fallback){var v=parseFloat(getComputedStyle(root).getPropertyValue(name));return isNaN(v)?fallback:v}
function anchorLine(){return px("--ravlomd-nav-h",60)+px("--ravlomd-anchor-gap",16)}
var heads=Array.prototype.slice.call(document.querySelectorAll(".ravlomd-content h1[id],.ravlomd-content h2[id],.ravlomd-content h3[id],.ravlomd-content h4[id],.ravlomd-content h5[id],.ravlomd-content h6[id]"));
var links=Array.prototype.slice.call(document.querySelectorAll(".ravlomd-toc-sidebar a[href^='#'],.ravlomd-mobile-menu a[href^='#']"));
function mark(id){links.forEach(function(a){a.classList.toggle("active",a.getAttribute("href")==="#"+id)})}
function active(){if(!heads.length)return;var doc=document.documentElement,line=anchorLine(),pick=heads[0];
if(window.innerHeight+window.scrollY>=doc.scrollHeight-2)pick=heads[heads.length-1];
else heads.forEach(function(h){if(h.getBoundingClientRect().top<=line+1)pick=h});mark(pick.id)}
if(heads.length&&"IntersectionObserver" in window){var io=new IntersectionObserver(active,{rootMargin:"0px 0px -80% 0px"});
heads.forEach(function(h){io.observe(h)});window.addEventListener("scroll",active,{passive:true});active()}
var top=document.getElementById("ravlomdBackToTop"),ticking=false;
function updateTop(){ticking=false;if(top)top.classList.toggle("show",window.scrollY>480)}
window.addEventListener("scroll",function(){if(!ticking){ticking=true;requestAnimationFrame(updateTop)}},{passive:true});updateTop();
if(top)top.addEventListener("click",function(){window.scrollTo({top:0,behavior:"smooth"})});
document.addEventListener("click",function(e){var a=e.target.closest&&e.target.closest("a[href^='#']");if(!a)return;
var href=a.getAttribute("href");if(!href||href==="#")return;e.preventDefault();
if(menu&&menu.classList.contains("open"))setMenu(false);
if(href==="#top"){window.scrollTo({top:0,behavior:"smooth"});return}
var id;try{id=decodeURIComponent(href.slice(1))}catch(err){id=href.slice(1)}
var target=document.getElementById(id);if(!target)return;
window.scrollTo({top:target.getBoundingClientRect().top+window.scrollY-anchorLine(),behavior:"smooth"});
if(heads.indexOf(target)>=0)mark(id)});
})();`;
