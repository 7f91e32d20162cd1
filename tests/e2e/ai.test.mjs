// The AI assistant in the real program against a chat service faked on
// loopback: a key typed in the settings lands in the desktop's keyring
// (a private Secret Service) and nowhere under the program's data folder or
// in page storage; an action on a selection streams its answer into the
// panel, is applied as one step, and undo brings the text back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { cleanup, clickWhenStill, makeHome, repoRoot, startProgram, waitForHost } from "./harness.mjs";

const require = createRequire(resolve(repoRoot, "web/package.json"));
const { By, Key, until } = require("selenium-webdriver");

const EDITOR = By.css('[data-testid="markdown-editor"][data-ready="true"] .ProseMirror');
const KEY = "sk-e2e-4f1d9c2b7a";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The answer's bytes in awkward pieces: inside "data:", inside a UTF-8
// character, and a last event without its blank line.
function answerPieces(protocol) {
  const events = {
    "openai-chat": ['{"choices":[{"delta":{"content":"big "}}]}', '{"choices":[{"delta":{"content":"**planét**"}}]}', '{"usage":{"total_tokens":9}}', "[DONE]"],
    "anthropic-messages": [
      '{"type":"content_block_delta","delta":{"type":"text_delta","text":"big "}}',
      '{"type":"content_block_delta","delta":{"type":"text_delta","text":"**planét**"}}',
      '{"type":"message_stop"}',
    ],
    "gemini-generate": ['{"candidates":[{"content":{"parts":[{"text":"big "},{"text":"**planét**"}]}}]}'],
  }[protocol];
  const bytes = Buffer.from(events.map((e) => `data: ${e}`).join("\r\n\r\n"), "utf8");
  const accent = bytes.indexOf(Buffer.from("é")) + 1;
  return [bytes.subarray(0, 3), bytes.subarray(3, accent), bytes.subarray(accent)];
}

// A chat service of the three protocols; a wrong key is answered 401.
function startFakeService() {
  const requests = [];
  const server = createServer((req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": "*",
      "Access-Control-Allow-Headers": "content-type, authorization, x-api-key, anthropic-version, anthropic-dangerous-direct-browser-access",
      "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    };
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors).end();
      return;
    }
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", async () => {
      requests.push({ url: req.url, headers: req.headers, body });
      const protocol = req.url.includes(":streamGenerateContent") ? "gemini-generate" : req.url.endsWith("/messages") ? "anthropic-messages" : "openai-chat";
      const key = protocol === "gemini-generate" ? new URL(req.url, "http://x").searchParams.get("key") : (req.headers["x-api-key"] ?? req.headers.authorization?.replace(/^Bearer /, ""));
      if (key !== KEY) {
        res.writeHead(401, { ...cors, "Content-Type": "application/json" }).end('{"error":{"message":"bad key"}}');
        return;
      }
      res.writeHead(200, { ...cors, "Content-Type": "text/event-stream" });
      const ping = JSON.parse(body || "{}").messages?.some?.((m) => m.content === "ping");
      if (ping) {
        res.end("data: [DONE]\n\n");
        return;
      }
      for (const piece of answerPieces(protocol)) {
        res.write(piece);
        await sleep(400);
      }
      res.end();
    });
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok({ server, requests, origin: `http://127.0.0.1:${server.address().port}` })));
}

// Loads the page again and answers the new page's editor (the old page's
// stays findable for a moment after the reload was asked for).
async function reload(driver) {
  const page = await driver.findElement(By.css("html"));
  await driver.executeScript("location.reload()");
  await driver.wait(until.stalenessOf(page), 20000);
  return driver.wait(until.elementLocated(EDITOR), 20000);
}

function filesUnder(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const info = statSync(path);
    if (info.isDirectory()) out.push(...filesUnder(path));
    else if (info.isFile()) out.push(path);
  }
  return out;
}

test("a key set in the settings is kept in the keyring; an action streams, applies and undoes", async () => {
  const fake = await startFakeService();
  const home = makeHome();
  const file = join(home, "note.md");
  writeFileSync(file, "Hello world.\n");
  const provider = { id: "custom:fake", name: "Fake", protocol: "openai-chat", baseURL: `${fake.origin}/v1`, model: "fake-model" };
  const prefs = { ai: { enabled: true, providerId: provider.id, model: provider.model, customProviders: [provider] } };
  const { driver, stop, env } = await startProgram({ home, args: [file], keyring: true });
  try {
    await waitForHost(driver);
    await driver.wait(until.elementLocated(EDITOR), 20000);
    await driver.executeScript("localStorage.setItem('editor-preferences', JSON.stringify(arguments[0]))", prefs);
    // The page hands the custom endpoint to the program; the next load's policy admits it.
    await reload(driver);
    const originsFile = join(env.XDG_DATA_HOME, "com.ravlo.md", "connect-origins.json");
    await driver.wait(() => {
      try {
        return JSON.parse(readFileSync(originsFile, "utf8")).includes(fake.origin);
      } catch {
        return false;
      }
    }, 10000, "the custom endpoint reaches the program");
    const editor = await reload(driver);
    const policy = await driver.executeScript("return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content");
    assert.match(policy, new RegExp(`connect-src [^;]*${fake.origin.replace(/[.:/]/g, "\\$&")}`));

    // The key, typed in the settings.
    await driver.wait(async () => driver.executeScript("return !!window.__ravloAi"), 10000);
    await driver.executeScript("window.__ravloAi.openSettings('ai')");
    const keyField = await driver.wait(until.elementLocated(By.css('[data-testid="ai-api-key"] input, input[data-testid="ai-api-key"]')), 15000);
    // Typed at once: neither the stored key read as the field appears nor
    // the editor coming ready behind the dialog takes what was typed.
    await keyField.sendKeys(KEY);
    assert.equal(await driver.executeScript("return arguments[0].value", keyField), KEY);
    // The dialog may still be zooming in: the button is clicked once it stands still.
    await clickWhenStill(driver, await driver.findElement(By.css('[data-testid="ai-test"]')));
    const result = await driver.wait(until.elementLocated(By.css('[data-testid="ai-test-result"]')), 15000);
    assert.equal(await result.getAttribute("data-ok"), "true", `connection test: ${await result.getText()}`);
    const inKeyring = () => execFileSync("secret-tool", ["lookup", "ref", "provider:custom:fake"], { env, encoding: "utf8" });
    await driver.wait(async () => {
      try {
        return inKeyring() === KEY;
      } catch {
        return false;
      }
    }, 10000, "the key in the keyring");
    await driver.actions().sendKeys(Key.ESCAPE).perform();

    // An action on the selection.
    await driver.executeScript(
      `const p = arguments[0].querySelector('p'); const text = p.firstChild;
       const range = document.createRange(); range.setStart(text, 6); range.setEnd(text, 11);
       arguments[0].focus(); const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`,
      editor,
    );
    await sleep(300);
    // The selection toolbar opens when Shift is let go over a selection; its AI entry opens the picker.
    await driver.actions().keyDown(Key.SHIFT).keyUp(Key.SHIFT).perform();
    const entry = await driver.wait(until.elementLocated(By.css('[data-testid="selection-toolbar"] button[aria-label="AI Assistant"]')), 10000);
    await entry.click();
    const polish = await driver.wait(until.elementLocated(By.css('.ai-panel button[data-action="polish"]')), 10000);
    await polish.click();
    const panel = await driver.wait(until.elementLocated(By.css('.ai-panel[data-phase="streaming"]')), 10000);
    await driver.wait(async () => (await driver.findElement(By.css('[data-testid="ai-panel-body"]')).getText()).startsWith("big"), 10000, "a first piece while streaming");
    assert.equal(await panel.getAttribute("data-phase"), "streaming");
    await driver.wait(until.elementLocated(By.css('.ai-panel[data-phase="done"]')), 10000);
    assert.equal(await driver.findElement(By.css('[data-testid="ai-panel-body"]')).getText(), "big **planét**");
    const sent = fake.requests.find((r) => r.url === "/v1/chat/completions" && r.body.includes("Polish this passage"));
    assert.ok(sent, "the action's request");
    assert.equal(JSON.parse(sent.body).messages[1].content, "Polish this passage:\n\nworld");
    await (await driver.findElement(By.css('[data-testid="ai-accept"]'))).click();
    await driver.wait(async () => (await editor.getText()) === "Hello big planét.", 10000, "the applied answer");
    assert.equal(await driver.executeScript("return arguments[0].querySelector('strong')?.textContent", editor), "planét");
    await editor.sendKeys(Key.chord(Key.CONTROL, "z"));
    await driver.wait(async () => (await editor.getText()) === "Hello world.", 10000, "undo restores the text");

    // The key is nowhere but in the keyring.
    const storage = await driver.executeScript("return JSON.stringify(Object.entries(localStorage))");
    assert.equal(storage.includes(KEY), false, "page storage holds the key");
    for (const path of filesUnder(join(env.XDG_DATA_HOME, "com.ravlo.md"))) {
      assert.equal(readFileSync(path).includes(KEY), false, `${path} holds the key`);
    }
  } finally {
    await stop();
    fake.server.close();
    cleanup(home);
  }
});
