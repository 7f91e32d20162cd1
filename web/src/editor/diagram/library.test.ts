// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { sanitizeDiagramSvg } from "./library";

const HOSTILE = `<svg id="m1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 200 80" onload="window.flag=1">
<style>#m1 .node rect{fill:#eee}</style>
<script>window.flag=2</script>
<g class="node" onclick="window.flag=3">
  <a xlink:href="javascript:window.flag=4" href="javascript:window.flag=5"><rect width="10" height="10"/></a>
  <a xlink:href="https://example.com/doc"><text>ok</text></a>
  <foreignObject width="100" height="24"><div xmlns="http://www.w3.org/1999/xhtml"><span class="nodeLabel" onmouseover="window.flag=6"><p>Label <img src="x" onerror="window.flag=7"></p></span></div></foreignObject>
  <set attributeName="onmouseover" to="window.flag=8"/>
  <animate attributeName="href" to="javascript:window.flag=9"/>
</g></svg>`;

describe("sanitising a diagram's SVG", () => {
  const svg = sanitizeDiagramSvg(HOSTILE)!;
  const html = svg.outerHTML;

  test("keeps the drawing, its style and the HTML labels", () => {
    expect(svg.tagName.toLowerCase()).toBe("svg");
    expect(svg.querySelector("style")?.textContent).toContain("#m1 .node rect");
    expect(svg.querySelector("foreignObject span.nodeLabel p")?.textContent).toBe("Label ");
    expect(svg.querySelector('a[*|href="https://example.com/doc"]')).not.toBeNull();
  });

  test("leaves no script, no handler attribute, no javascript: address and no animation", () => {
    expect(svg.querySelectorAll("script, set, animate")).toHaveLength(0);
    for (const el of [svg, ...svg.querySelectorAll("*")]) {
      for (const attr of el.attributes) {
        expect(attr.name.toLowerCase().startsWith("on"), `${el.tagName} ${attr.name}`).toBe(false);
        expect(attr.value.toLowerCase()).not.toContain("javascript:");
      }
    }
    expect(html).not.toContain("flag");
  });

  test("text that is not an SVG gives nothing", () => {
    expect(sanitizeDiagramSvg("<img src=x onerror=alert(1)>")).toBeNull();
  });
});
