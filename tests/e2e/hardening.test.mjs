// Hostile call messages in the real program, sent raw through the script
// message handler as any script in the page could: each is answered (an
// error or a result) without taking the process down or holding up the
// calls of everyone else. Times are compared with those of a harmless
// message of the same size sent just before in the same run, so a busy
// machine slows both alike; they are not performance figures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { cleanup, invoke, programPids, startProgram, waitForHost, waitForPage } from "./harness.mjs";

// Posts the raw text built by `build` (a function source evaluated in the
// page) together with a small call, and answers both replies with the time
// each took from the moment both were sent; before it, the same is done for a
// harmless call of the same length (its padding ignored by the command), the
// baseline.
async function postWithNeighbour(driver, build) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const post = (text) => window.webkit.messageHandlers.ravloHost.postMessage(text);
     const text = (${build})();
     const shell = JSON.stringify({ cmd: "plugin:path|join", args: { paths: ["/a", "b"], pad: "" } });
     const harmless = shell.replace('"pad":""', '"pad":"' + "x".repeat(Math.max(0, text.length - shell.length)) + '"');
     const small = JSON.stringify({ cmd: "plugin:path|normalize", args: { path: "/a/./b" } });
     const pair = (big) => {
       const start = performance.now();
       const timed = (reply) => reply.then((r) => ({ ms: performance.now() - start, reply: JSON.parse(r) }));
       return Promise.all([timed(post(big)), timed(post(small))]).then(([big, neighbour]) => ({ big, neighbour }));
     };
     pair(harmless)
       .then((baseline) => pair(text).then((answer) => done({ ...answer, baseline })))
       .catch((e) => done({ failed: String(e) }));`,
  );
}

test("deep, wide and long call messages are answered and hold nobody up", async () => {
  const { driver, stop, home } = await startProgram();
  try {
    // Replies reach the page between its own tasks: while it boots, its long
    // tasks would be timed as well as the calls.
    await waitForPage(driver);
    const cases = [
      {
        name: "arguments nested 60,000 deep",
        build: `() => '{"cmd":"plugin:path|join","args":{"paths":' + "[".repeat(60000) + "]".repeat(60000) + "}}"`,
        check: (reply) => assert.deepEqual(reply, { ok: false, error: "call arguments nested too deeply (limit 256 levels)" }),
      },
      {
        name: "an argument object of 80,000 keys",
        build: `() => {
          const args = { paths: ["/a", "b"] };
          for (let i = 0; i < 80000; i++) args["k" + i] = i;
          return JSON.stringify({ cmd: "plugin:path|join", args });
        }`,
        check: (reply) => assert.deepEqual(reply, { ok: true, value: "/a/b" }),
      },
      {
        name: "a path join of 400,000 parts",
        build: `() => JSON.stringify({ cmd: "plugin:path|join", args: { paths: new Array(400000).fill("a") } })`,
        check: (reply) => assert.deepEqual(reply, { ok: false, error: "too many path parts: 400000 (limit 4096)" }),
      },
    ];
    for (const c of cases) {
      const answer = await postWithNeighbour(driver, c.build);
      assert.equal(answer.failed, undefined, `${c.name}: ${answer.failed}`);
      c.check(answer.big.reply);
      assert.deepEqual(answer.neighbour.reply, { ok: true, value: "/a/b" }, c.name);
      const { baseline } = answer;
      assert.deepEqual(baseline.big.reply, { ok: true, value: "/a/b" }, `the harmless call beside ${c.name}`);
      // Parsing a hostile message may cost some times a flat one; holding it up for seconds would cost hundreds.
      assert.ok(answer.big.ms < 10 * baseline.big.ms + 1000, `${c.name} answered after ${answer.big.ms} ms, a harmless call of its size after ${baseline.big.ms} ms`);
      assert.ok(
        answer.neighbour.ms < 4 * baseline.neighbour.ms + 500,
        `the call beside ${c.name} answered after ${answer.neighbour.ms} ms, beside a harmless call of its size after ${baseline.neighbour.ms} ms`,
      );
    }
    assert.ok(programPids(home).length > 0, "the program is still running");
    assert.deepEqual(await invoke(driver, "plugin:path|basename", { path: "/x/y.md" }), { ok: true, value: "y.md" });
  } finally {
    await stop();
    cleanup(home);
  }
});

test("a small call sent after large ones is answered first, and the large ones keep their order", async () => {
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
    await driver.manage().setTimeouts({ script: 120000 });
    const order = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const post = (text) => window.webkit.messageHandlers.ravloHost.postMessage(text);
       const call = (path, pad) => JSON.stringify({ cmd: "plugin:path|basename", args: { path, pad } });
       const pad = "x".repeat(100 * 1024 * 1024);
       const order = [];
       const note = (name) => (reply) => order.push([name, JSON.parse(reply)]);
       Promise.all([
         post(call("/a/first.md", pad)).then(note("first")),
         post(call("/a/second.md", pad)).then(note("second")),
         post(call("/a/small.md", "")).then(note("small")),
       ]).then(() => done(order), (e) => done(String(e)));`,
    );
    assert.deepEqual(order, [
      ["small", { ok: true, value: "small.md" }],
      ["first", { ok: true, value: "first.md" }],
      ["second", { ok: true, value: "second.md" }],
    ]);
  } finally {
    await stop();
    cleanup(home);
  }
});

test("page script grants itself no start-up or credential file and writes nothing runnable", async () => {
  const { driver, stop, home } = await startProgram();
  const put = (rel, text, mode = 0o644) => {
    mkdirSync(dirname(join(home, rel)), { recursive: true });
    writeFileSync(join(home, rel), text, { mode });
  };
  put(".aws/credentials", "[default]\naws_secret_access_key=SECRET\n");
  put(".netrc", "machine example.org password SECRET\n");
  put(".bashrc", "# the user's own\n");
  put("notes/tool", "#!/bin/sh\n", 0o755);
  try {
    await waitForHost(driver);
    const fs = (cmd, args) => invoke(driver, `plugin:fs|${cmd}`, args);
    const refused = await invoke(driver, "add_fs_file_scope", { path: join(home, ".config/autostart/x.desktop") });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /~\/\.config\/autostart/);
    // A grant of the whole home folder reaches none of them.
    assert.deepEqual(await invoke(driver, "add_fs_dir_scope", { path: home, recursive: true }), { ok: true, value: null });
    const writes = [".config/autostart/x.desktop", ".bashrc", ".profile", ".config/systemd/user/x.service", ".local/share/applications/x.desktop", ".kube/config"];
    for (const rel of writes) {
      const answer = await fs("write_text_file", { path: join(home, rel), data: "[Desktop Entry]\nExec=touch ran\n" });
      assert.equal(answer.ok, false, `${rel} written`);
    }
    for (const rel of [".aws/credentials", ".netrc"]) {
      const answer = await fs("read_text_file", { path: join(home, rel) });
      assert.equal(answer.ok, false, `${rel} read: ${JSON.stringify(answer)}`);
    }
    assert.equal(readFileSync(join(home, ".bashrc"), "utf8"), "# the user's own\n");
    assert.equal(existsSync(join(home, ".config/autostart/x.desktop")), false);

    // Where the page may write, nothing it writes or copies can be run.
    for (const mode of [0o4644, 0o2644, 0o755, 0o744]) {
      const answer = await fs("write_text_file", { path: join(home, "notes/run.sh"), data: "touch ran\n", options: { mode } });
      assert.equal(answer.ok, false, `mode ${mode.toString(8)} accepted`);
    }
    assert.equal(existsSync(join(home, "notes/run.sh")), false);
    assert.equal((await fs("mkdir", { path: join(home, "notes/d"), options: { mode: 0o6755 } })).ok, false);
    const wrote = await fs("write_text_file", { path: join(home, "notes/a.md"), data: "x", options: { mode: 0o600 } });
    assert.equal(wrote.ok, true, JSON.stringify(wrote));
    assert.equal(statSync(join(home, "notes/a.md")).mode & 0o7777, 0o600);
    assert.deepEqual(await fs("copy_file", { fromPath: join(home, "notes/tool"), toPath: join(home, "notes/copy") }), { ok: true, value: null });
    assert.equal(statSync(join(home, "notes/copy")).mode & 0o7111, 0);
  } finally {
    await stop();
    cleanup(home);
  }
});
