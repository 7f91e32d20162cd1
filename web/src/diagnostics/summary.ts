// The first section of the performance report: the boot milestones on one
// time line (native start-up included) and the editor's stage timings.
import { getMilestones } from "../base/milestones";
import { getStageTimings, type StageStats } from "./stages";

export const MILESTONE_ORDER = [
  "boot.processStart",
  "boot.rustSetup",
  "boot.entryLoad",
  "boot.ready",
  "boot.preferences",
  "boot.platform",
  "boot.render",
  "boot.firstPaint",
  "boot.shell",
  "boot.editorReady",
  "boot.documentPainted",
] as const;

export const STAGE_ORDER = [
  "session.total",
  "session.plugins",
  "session.styleDetect",
  "session.editorState",
  "session.stateCreate",
  "session.commands",
  "session.pluginInit",
  "session.viewMount",
  "session.assemble",
  "session.protocols",
  "session.ready",
  "parse.preprocess",
  "parse.ast.worker",
  "parse.ast.mainThread",
  "parse.astToPm",
  "serialize.full",
  "serialize.getMarkdown",
  "serialize.cacheHit",
  "save.autosave",
  "save.leave",
  "save.unmountFallback",
  "gate.verify",
  "session.teardown",
  "switch.total",
  "transaction.apply",
] as const;

const NAME_WIDTH = 20;
const ms = (value: number) => `${value.toFixed(2)}ms`;

export function formatPerfSummary(
  milestones: ReadonlyMap<string, number> = getMilestones(),
  stages: ReadonlyMap<string, Readonly<StageStats>> = getStageTimings(),
): string {
  const lines = ["── 启动里程碑（自导航开始的累计时刻；负值 = 发生在导航之前）──"];
  const unreached: string[] = [];
  for (const name of MILESTONE_ORDER) {
    const time = milestones.get(name);
    if (time === undefined) unreached.push(name);
    else lines.push(`${name.padEnd(NAME_WIDTH)} ${ms(time)}`);
  }
  // Absent from the list means it never happened, not that it was instant.
  if (unreached.length > 0) lines.push(`未到达（不代表很快）: ${unreached.join(", ")}`);

  lines.push("── 阶段耗时 ──");
  const unmeasured: string[] = [];
  for (const name of STAGE_ORDER) {
    const s = stages.get(name);
    if (!s || s.count === 0) {
      unmeasured.push(name);
      continue;
    }
    lines.push(
      `${name.padEnd(NAME_WIDTH)} n=${String(s.count).padStart(4)}  avg ${ms(s.totalMs / s.count)}  max ${ms(s.maxMs)}  last ${ms(s.lastMs)}`,
    );
  }
  lines.push(`未测到（不代表很快）: ${unmeasured.length > 0 ? unmeasured.join(", ") : "（无）"}`);
  return lines.join("\n");
}
