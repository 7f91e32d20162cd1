import { beforeEach, describe, expect, it } from "vitest";
import { parseMarkdownToDoc, resetFidelityCounters, setParseStageRecorder } from "../markdown";
import { buildPerfReport, createPerfReporter } from "./report";
import { getStageTimings, resetStageTimings } from "./stages";

beforeEach(() => {
  resetStageTimings();
  resetFidelityCounters();
});

describe("the assembled report", () => {
  it("is the boot and stage section, a line feed, then the Markdown engine's fidelity section", () => {
    const lines = buildPerfReport().split("\n");
    const fidelity = lines.indexOf("── 保真（块级原文回填）──");
    expect(lines[0]).toBe("── 启动里程碑（自导航开始的累计时刻；负值 = 发生在导航之前）──");
    expect(lines[fidelity - 1]).toMatch(/^未测到（不代表很快）: /);
    expect(lines.slice(fidelity + 1)).toEqual([
      "快照: n=0 建成=0（—%）  失败原因: （无）",
      "装配: n=0 成功=0（—%）  让位原因: （无）",
    ]);
  });

  it("once diagnostic mode is on, parse stages reach the stage table", async () => {
    createPerfReporter();
    try {
      await parseMarkdownToDoc("# Title\n\ntext\n");
      expect(getStageTimings().get("parse.preprocess")?.count).toBe(1);
      expect(getStageTimings().get("parse.astToPm")?.count).toBe(1);
      expect(buildPerfReport()).toMatch(/^parse\.astToPm {7} n= {3}1 /m);
    } finally {
      setParseStageRecorder(null);
    }
  });
});
