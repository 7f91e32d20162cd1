// WeChat publishing in the real program, against a fake of the WeChat API on
// loopback: the AppID and AppSecret entered in the settings (the secret lands
// in the keyring and nowhere in page storage), a document with two images
// published as a draft with a cover picked from its body and cropped, then
// published again, which overwrites that draft and reuses the uploads; and
// the rich fixture, whose draft holds its diagrams, formulas, footnotes and
// link addresses, also those far below the first screen. The program takes
// the fake's address only because it runs under automation. Everything
// is reached through the editor toolbar's WeChat menu.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { copyFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { cleanup, clickWhenStill, invoke, makeHome, pngOf, RICH, richContents, shownText, startProgram, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(import.meta.dirname, "../../web/package.json"));
const { By, until } = require("selenium-webdriver");

const APPID = "wx-e2e-app";
const SECRET = "e2e-secret-do-not-store";

// ---------------------------------------------------------------- a PNG

function png(width, height, [r, g, b]) {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  return pngOf(width, height, 3, Buffer.concat(Array.from({ length: height }, () => row)));
}

// ---------------------------------------------------------------- the fake API

function startFakeWechat() {
  const requests = [];
  const drafts = new Map();
  let n = 0;
  const tokens = new Set();
  const server = createServer((req, res) => {
    const parts = [];
    req.on("data", (d) => parts.push(d));
    req.on("end", () => {
      const url = new URL(req.url, "http://fake");
      const body = Buffer.concat(parts);
      const type = req.headers["content-type"] ?? "";
      const record = { path: url.pathname, query: Object.fromEntries(url.searchParams), type, size: body.length };
      if (type.startsWith("application/json")) record.json = JSON.parse(body.toString("utf8"));
      if (type.startsWith("multipart/form-data")) {
        const text = body.toString("latin1");
        record.fileName = /filename="([^"]*)"/.exec(text)?.[1];
        record.partType = /\r\nContent-Type: ([^\r]+)\r\n\r\n/.exec(text)?.[1];
      }
      requests.push(record);
      const answer = (value) => {
        res.writeHead(200, { "content-type": "application/json; charset=utf-8" });
        res.end(JSON.stringify(value));
      };
      if (url.pathname === "/cgi-bin/stable_token") {
        if (record.json?.appid !== APPID || record.json?.secret !== SECRET) return answer({ errcode: 40013, errmsg: "invalid appid" });
        const token = `token-${++n}`;
        tokens.add(token);
        return answer({ access_token: token, expires_in: 7200 });
      }
      if (!tokens.has(record.query.access_token)) return answer({ errcode: 40001, errmsg: "invalid credential" });
      switch (url.pathname) {
        case "/cgi-bin/media/uploadimg":
          return answer({ url: `http://mmbiz.qpic.cn/mmbiz_png/body${++n}/0?wx_fmt=png` });
        case "/cgi-bin/material/add_material":
          return answer({ media_id: `material-${++n}`, url: `http://mmbiz.qpic.cn/mmbiz_png/m${n}/0?wx_fmt=png` });
        case "/cgi-bin/draft/add": {
          const id = `draft-${++n}`;
          drafts.set(id, record.json.articles);
          return answer({ media_id: id });
        }
        case "/cgi-bin/draft/update":
          if (!drafts.has(record.json.media_id)) return answer({ errcode: 40007, errmsg: "invalid media_id" });
          drafts.set(record.json.media_id, [record.json.articles]);
          return answer({ errcode: 0, errmsg: "ok" });
        case "/cgi-bin/draft/batchget":
          return answer({
            total_count: drafts.size,
            item: [...drafts].map(([media_id, articles]) => ({ media_id, update_time: 1766400000, content: { news_item: articles } })),
          });
        case "/cgi-bin/draft/get": {
          const articles = drafts.get(record.json.media_id);
          if (!articles) return answer({ errcode: 40007, errmsg: "invalid media_id" });
          return answer({ news_item: articles.map((a) => ({ ...a, thumb_url: "" })) });
        }
        default:
          return answer({ errcode: 40002, errmsg: "unknown route" });
      }
    });
  });
  return new Promise((ok) =>
    server.listen(0, "127.0.0.1", () =>
      ok({ base: `http://127.0.0.1:${server.address().port}`, requests, drafts, close: () => new Promise((r) => server.close(r)) }),
    ),
  );
}

// ---------------------------------------------------------------- driving the page

// Clicks the enabled element showing the text (any, without one) once nothing
// lies over it (a closing menu or a dialog still coming up takes the click
// for a moment).
async function clickText(driver, selector, text = null) {
  const passing = new Set(["ElementClickInterceptedError", "StaleElementReferenceError", "NoSuchElementError"]);
  await driver.wait(async () => {
    try {
      for (const candidate of await driver.findElements(By.css(selector))) {
        if ((text === null || (await candidate.getText()).trim() === text) && (await candidate.isEnabled())) {
          await candidate.click();
          return true;
        }
      }
    } catch (e) {
      if (!passing.has(e.name)) throw e;
    }
    return false;
  }, 15000, `no enabled ${text === null ? "element" : `"${text}"`} to click in ${selector}`);
}

// Picks an entry of the editor toolbar's WeChat menu, which opens on hover;
// answers the entry's size as it showed.
async function fromWechatMenu(driver, text, opened) {
  const button = await driver.findElement(By.css("[data-toolbar-item=wechat-menu]"));
  const entry = By.xpath(`//*[contains(@class,'ant-dropdown') and not(contains(@class,'ant-dropdown-hidden'))]//li[contains(@class,'ant-dropdown-menu-item') and normalize-space()='${text}']`);
  let rect = null;
  await driver.wait(async () => {
    // The pointer comes from outside, so the button sees it enter; a dialog
    // still closing over the toolbar refuses the hover for a moment.
    await driver.actions().move({ x: 5, y: 5 }).perform();
    if (!(await driver.actions().move({ origin: button }).perform().then(() => true, () => false))) return false;
    const item = await driver.wait(until.elementLocated(entry), 3000).catch(() => null);
    // The pop-up takes clicks once its opening motion has ended.
    const settled = item && (await driver.wait(async () => !/slide-up|dropdown-hidden/.test(await driver.executeScript("return arguments[0].closest('.ant-dropdown').className", item)), 3000).then(() => true, () => false));
    rect ??= settled ? await item.getRect().catch(() => null) : null;
    if (settled) await item.click().catch(() => undefined);
    return (await driver.findElements(By.css(opened))).length > 0;
  }, 20000, `the WeChat menu's "${text}" does not open ${opened}`);
  return rect;
}

// The enabled button showing the text (the spaces the toolkit puts between
// two characters aside), or null.
async function buttonSaying(driver, selector, text) {
  for (const button of await driver.findElements(By.css(selector))) {
    const label = await button.getText().catch(() => "");
    if (label.replace(/\s/g, "") === text && (await button.isEnabled().catch(() => false))) return button;
  }
  return null;
}

// Clicks what `find` answers, once it stands still, until `done` holds: a
// dialog still zooming in takes a click on the spot its control has left.
async function clickUntil(driver, find, done, what) {
  await driver.wait(async () => {
    if (await done()) return true;
    const element = await find().catch(() => null);
    if (element) await clickWhenStill(driver, element).catch(() => undefined);
    await driver.wait(done, 2000).catch(() => undefined);
    return done();
  }, 20000, `${what}: not within 20 s`);
}

// Waits for the publish dialog's outcome to show and to read as expected (its
// text counts once the dialog has faded in).
async function doneSays(driver, expected) {
  const done = await driver.wait(until.elementLocated(By.css("[data-testid=wechat-publish-done]")), 60000);
  await driver.wait(async () => expected.test(await done.getText()), 10000).catch(() => undefined);
  assert.match(await done.getText(), expected);
}

async function typeInto(driver, testId, text) {
  const input = await driver.wait(until.elementLocated(By.css(`[data-testid=${testId}]`)), 10000);
  await input.click();
  await input.sendKeys(text);
  // Leaving the field saves it.
  await driver.executeScript("arguments[0].blur()", input);
}

// A home whose page shows Chinese, the language the texts below are in,
// whatever the machine's locale.
async function chineseHome() {
  const home = makeHome();
  const { driver, stop } = await startProgram({ home });
  try {
    await waitForHost(driver);
    await driver.executeScript("localStorage.setItem('app-locale', 'zh-CN')");
  } finally {
    await stop();
  }
  return home;
}

// Starts the program on the document with a keyring and the fake's address,
// and waits until the editor shows its first heading.
async function startPublishing(home, doc, fake) {
  const program = await startProgram({ home, keyring: true, args: [`--automation-wechat-api=${fake.base}`, doc] });
  const { driver } = program;
  try {
    await waitForHost(driver);
    await driver.wait(async () => driver.executeScript("return !document.getElementById('boot-splash')"), 15000);
    await driver.wait(async () => driver.executeScript("return !!document.querySelector('[data-editor=ravloMDEditor] h1')"), 20000);
  } catch (error) {
    await program.stop();
    throw error;
  }
  return program;
}

// Enters the AppID and the AppSecret in the settings, which it opens and
// leaves open, and waits until the secret is in the keyring.
async function enterCredentials(driver) {
  await fromWechatMenu(driver, "公众号配置", ".settings-panel");
  await typeInto(driver, "wechat-appid", APPID);
  await typeInto(driver, "wechat-secret", SECRET);
  await driver.wait(async () => (await invoke(driver, "credential_get", { credentialRef: `wechat:${APPID}` })).value === SECRET, 10000);
}

const closeSettings = (driver) => driver.executeScript("document.querySelector('.settings-panel .ant-modal-close')?.click()");

const shown = (driver, css) => async () => (await driver.findElements(By.css(css))).length > 0;

// In the open publish dialog, picks the body image `ref` as the cover and
// takes the crop the editor proposes.
async function coverFromBody(driver, ref) {
  // The cover menu opens on hover and on click, and a click on the cell
  // after the hover opened the menu closes it again: the pointer comes onto
  // the cell until the menu shows, and its item is clicked once it stands
  // still, again until the picker opens.
  const cell = await driver.findElement(By.css("[data-testid=wechat-cover-cell]"));
  const pickFromBody = By.xpath(
    "//*[contains(@class,'ant-dropdown') and not(contains(@class,'ant-dropdown-hidden'))]//*[contains(@class,'ant-dropdown-menu-item') and normalize-space()='从正文图片中选择']",
  );
  const picker = By.css(".wechat-grid");
  await driver.wait(async () => {
    if ((await driver.findElements(picker)).length > 0) return true;
    const [item] = await driver.findElements(pickFromBody);
    if (item && (await item.isDisplayed().catch(() => false))) {
      await clickWhenStill(driver, item).catch(() => undefined);
      await driver.wait(until.elementLocated(picker), 3000).catch(() => undefined);
    } else {
      // Off the cell and back: a hover the menu missed, or a menu closed meanwhile, opens again.
      await driver.actions().move({ x: 5, y: 5 }).move({ origin: cell }).perform();
      await driver.wait(until.elementLocated(pickFromBody), 3000).catch(() => undefined);
    }
    return false;
  }, 15000, "the body image picker does not open");
  const image = `.wechat-cell[data-ref='${ref}']`;
  await driver.wait(until.elementLocated(By.css(`${image}:not([disabled])`)), 20000);
  await clickUntil(driver, () => driver.findElement(By.css(image)), shown(driver, `.wechat-cell.selected[data-ref='${ref}']`), "the body image is chosen");
  await clickUntil(driver, () => buttonSaying(driver, ".ant-modal-footer button", "下一步"), shown(driver, ".wechat-crop-editor"), "the crop editor opens");
  const cropClosed = async () => !(await shown(driver, ".wechat-crop-editor")());
  await clickUntil(driver, () => buttonSaying(driver, ".wechat-crop-editor .ant-modal-footer button", "确定"), cropClosed, "the crop editor closes");
}

// Clicks the dialog's publish button until the program sends the fake what
// it publishes or the outcome shows: a click while a dialog is still coming
// up or closing can be lost.
async function publish(driver, fake) {
  const publishing = () => fake.requests.filter((r) => /^\/cgi-bin\/(media\/uploadimg|material\/add_material|draft\/add|draft\/update)$/.test(r.path)).length;
  const asked = publishing();
  await clickUntil(
    driver,
    () => driver.findElement(By.css("[data-testid=wechat-publish]:not([disabled])")),
    async () => publishing() > asked || (await shown(driver, "[data-testid=wechat-publish-done]")()),
    "publishing starts",
  );
}

test("a document with two images is published as a draft to the loopback fake, and publishing again overwrites it", async () => {
  const fake = await startFakeWechat();
  const home = await chineseHome();
  const doc = join(home, "周报.md");
  writeFileSync(join(home, "one.png"), png(320, 160, [220, 40, 40]));
  writeFileSync(join(home, "two.png"), png(400, 300, [40, 40, 220]));
  writeFileSync(doc, "# 本周进展\n\n第一张图：\n\n![one](one.png)\n\n第二张图：\n\n![two](two.png)\n");
  const program = await startPublishing(home, doc, fake);
  const { driver } = program;
  try {
    // The AppID and the AppSecret, entered in the settings.
    await enterCredentials(driver);
    await clickText(driver, "[data-testid=wechat-test]", "测试连接");
    await driver.wait(until.elementLocated(By.xpath("//*[contains(@class,'ant-tag') and text()='凭据可用']")), 15000);
    const storage = await driver.executeScript("return JSON.stringify(Object.entries(localStorage))");
    assert.ok(storage.includes(APPID), "the AppID is a preference");
    assert.ok(!storage.includes(SECRET), "the AppSecret is not in page storage");
    await closeSettings(driver);

    // Publish: the cover comes from the body, cropped; then the draft.
    await fromWechatMenu(driver, "发布到公众号草稿箱", ".wechat-publish");
    const title = await driver.wait(until.elementLocated(By.css("[data-testid=wechat-field-title]")), 15000);
    assert.equal(await title.getAttribute("value"), "周报");
    await coverFromBody(driver, "one.png");
    await publish(driver, fake);
    await doneSays(driver, /已新增一份草稿/);

    const uploads = fake.requests.filter((r) => r.path === "/cgi-bin/media/uploadimg");
    const materials = fake.requests.filter((r) => r.path === "/cgi-bin/material/add_material");
    assert.equal(uploads.length, 2);
    assert.equal(materials.length, 1);
    assert.deepEqual(uploads.map((u) => [u.fileName, u.partType]), [["img.png", "image/png"], ["img.png", "image/png"]]);
    const added = fake.requests.filter((r) => r.path === "/cgi-bin/draft/add");
    assert.equal(added.length, 1);
    const [article] = added[0].json.articles;
    assert.equal(article.title, "周报");
    assert.equal(article.thumb_media_id, "material-" + /material-(\d+)/.exec(JSON.stringify(fake.requests))[1]);
    assert.ok(article.cover_info.crop_percent_list.length === 2);
    const sources = [...article.content.matchAll(/<img[^>]*\ssrc="([^"]*)"/g)].map((m) => m[1]);
    assert.equal(sources.length, 2);
    for (const src of sources) assert.match(src, /^http:\/\/mmbiz\.qpic\.cn\/mmbiz_png\/body\d+\/0\?wx_fmt=png$/);
    assert.notEqual(sources[0], sources[1]);
    assert.match(article.content, /本周进展/);
    for (const r of fake.requests) assert.ok(r.path !== "/cgi-bin/stable_token" || r.json.secret === SECRET);

    // Publishing again overwrites that draft and uploads nothing again.
    await clickText(driver, ".wechat-publish .ant-modal-footer button", "完 成").catch(() => clickText(driver, ".wechat-publish .ant-modal-footer button", "完成"));
    await driver.wait(async () => (await driver.findElements(By.css(".wechat-publish"))).length === 0, 10000);
    await fromWechatMenu(driver, "发布到公众号草稿箱", ".wechat-publish");
    await publish(driver, fake);
    await doneSays(driver, /已改写上次那份草稿/);
    const updated = fake.requests.filter((r) => r.path === "/cgi-bin/draft/update");
    assert.equal(updated.length, 1);
    assert.equal(updated[0].json.media_id, added[0] && [...fake.drafts.keys()][0]);
    assert.equal(fake.requests.filter((r) => r.path === "/cgi-bin/media/uploadimg").length, 2);
    assert.equal(fake.requests.filter((r) => r.path === "/cgi-bin/material/add_material").length, 1);

    // The toolbar's WeChat menu opens the draft box, which lists the draft.
    await clickText(driver, ".wechat-publish .ant-modal-footer button", "完 成").catch(() => clickText(driver, ".wechat-publish .ant-modal-footer button", "完成"));
    await driver.wait(async () => (await driver.findElements(By.css(".wechat-publish"))).length === 0, 10000);
    const entryRect = await fromWechatMenu(driver, "公众号草稿箱", ".wechat-draft-box");
    // Its entries stand on one line each (a pop-up once shrank to its narrowest width).
    assert.ok(entryRect.height < 48 && entryRect.width > 80, `the menu entry measures ${JSON.stringify(entryRect)}`);
    await driver.wait(async () => (await driver.findElement(By.css(".wechat-draft-box")).getText()).includes("周报"), 20000, "the draft box does not list the draft");
  } finally {
    await program.stop();
    await fake.close();
    cleanup(home);
  }
});

test("the draft of a document with rich blocks far below the first screen holds what the editor shows", async () => {
  const fake = await startFakeWechat();
  const home = await chineseHome();
  const doc = join(home, "rich.md");
  copyFileSync(RICH.fixture, doc);
  writeFileSync(join(home, "wide.png"), png(960, 120, [40, 160, 90]));
  const program = await startPublishing(home, doc, fake);
  const { driver } = program;
  try {
    await enterCredentials(driver);
    await closeSettings(driver);
    await fromWechatMenu(driver, "发布到公众号草稿箱", ".wechat-publish");
    await driver.wait(until.elementLocated(By.css("[data-testid=wechat-field-title]")), 15000);
    await coverFromBody(driver, "wide.png");
    await publish(driver, fake);
    await doneSays(driver, /已新增一份草稿/);

    const [added] = fake.requests.filter((r) => r.path === "/cgi-bin/draft/add");
    const { content } = added.json.articles[0];
    const draft = await richContents(driver, content);
    // Both diagrams and every formula are drawn as SVG inside the body; the
    // picture is the one image, uploaded to the fake and shown from there.
    assert.equal(draft.diagrams.length, 2, `diagrams: ${JSON.stringify(draft.diagrams)}`);
    assert.ok(draft.formulas >= 3, `formulas: ${draft.formulas}`);
    assert.doesNotMatch(shownText(content), /\\frac|x\^3|y\^2|\\sqrt/);
    assert.equal(fake.requests.filter((r) => r.path === "/cgi-bin/media/uploadimg").length, 1);
    assert.equal(draft.images.length, 1);
    assert.match(draft.images[0], /^http:\/\/mmbiz\.qpic\.cn\/mmbiz_png\/body\d+\/0\?wx_fmt=png$/);
    // The footnote list holds the document's footnote and the outside links'
    // addresses; no link is left.
    assert.ok(draft.text.includes(RICH.footnote), "the footnote text");
    for (const link of RICH.links) assert.ok(draft.text.includes(link), link);
    assert.deepEqual(draft.hrefs, []);
    assert.deepEqual(draft.boxes, [true, false]);
    assert.match(draft.text, /Paragraph 150/);
  } finally {
    await program.stop();
    await fake.close();
    cleanup(home);
  }
});
