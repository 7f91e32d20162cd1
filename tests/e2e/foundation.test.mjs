// The program starts, shows its main window with the page from the embedded
// assets, answers unknown commands, and keeps page storage across restarts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cleanup, invoke, makeHome, startProgram, waitForHost } from "./harness.mjs";

test("main window shows the page and unknown commands are not found", async () => {
  const { driver, stop, home } = await startProgram();
  try {
    assert.equal(await waitForHost(driver), "main");
    assert.match(await driver.getTitle(), /^ravloMD/);
    const url = await driver.getCurrentUrl();
    assert.match(url, /^ravlomd:\/\/localhost\//);
    const answer = await invoke(driver, "no_such_command");
    assert.deepEqual(answer, { ok: false, error: "Command no_such_command not found" });
    const rect = await driver.manage().window().getRect();
    assert.equal(rect.width, 1200);
    assert.equal(rect.height, 800);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("local storage survives a restart", async () => {
  const home = makeHome();
  try {
    const first = await startProgram({ home });
    try {
      await waitForHost(first.driver);
      await first.driver.executeScript("localStorage.setItem('e2e-probe', 'kept')");
    } finally {
      await first.stop();
    }
    const second = await startProgram({ home });
    try {
      await waitForHost(second.driver);
      assert.equal(await second.driver.executeScript("return localStorage.getItem('e2e-probe')"), "kept");
    } finally {
      await second.stop();
    }
  } finally {
    cleanup(home);
  }
});
