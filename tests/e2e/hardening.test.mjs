// Hostile call messages in the real program, sent raw through the script
// message handler as any script in the page could: each is answered (an
// error or a result) without taking the process down or holding up the
// calls of everyone else. The time bounds are generous liveness bounds for
// a shared machine, not performance figures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cleanup, invoke, programPids, startProgram, waitForHost } from "./harness.mjs";

// Posts the raw text built by `build` (a function source evaluated in the
// page) together with a small call, and answers both replies with the time
// each took from the moment both were sent.
async function postWithNeighbour(driver, build) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const post = (text) => window.webkit.messageHandlers.ravloHost.postMessage(text);
     const text = (${build})();
     const small = JSON.stringify({ cmd: "plugin:path|normalize", args: { path: "/a/./b" } });
     const start = performance.now();
     const timed = (reply) => reply.then((r) => ({ ms: performance.now() - start, reply: JSON.parse(r) }));
     Promise.all([timed(post(text)), timed(post(small))]).then(
       ([big, neighbour]) => done({ big, neighbour }),
       (e) => done({ failed: String(e) }),
     );`,
  );
}

test("deep, wide and long call messages are answered and hold nobody up", async () => {
  const { driver, stop, home } = await startProgram();
  try {
    await waitForHost(driver);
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
      assert.ok(answer.big.ms < 5000, `${c.name} answered after ${answer.big.ms} ms`);
      assert.ok(answer.neighbour.ms < 3000, `the call beside ${c.name} answered after ${answer.neighbour.ms} ms`);
    }
    assert.ok(programPids(home).length > 0, "the program is still running");
    assert.deepEqual(await invoke(driver, "plugin:path|basename", { path: "/x/y.md" }), { ok: true, value: "y.md" });
  } finally {
    await stop();
    cleanup(home);
  }
});
