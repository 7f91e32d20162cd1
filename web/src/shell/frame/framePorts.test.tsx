// @vitest-environment happy-dom
import { act, useEffect, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { desktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { defaultFsGrantPort } from "../../bridge/grantPort";
import { useFramePorts } from "./framePorts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const grantSlot = () => (globalThis as { __ravloFsGrantPort__?: { current: unknown } }).__ravloFsGrantPort__?.current;

describe("the frame's file and grant ports", () => {
  it("are in place before any effect of the first commit runs (the session start, the inbox sink) and gone after unmount", () => {
    const seen: string[] = [];
    const check = (who: string) => {
      try {
        seen.push(
          `${who}: ${desktopFilePort() === nativeFilePort && grantSlot() !== defaultFsGrantPort ? "ports" : "defaults"}`,
        );
      } catch {
        seen.push(`${who}: no file port`);
      }
    };
    function SessionStarter() {
      useEffect(() => check("child effect"), []);
      return null;
    }
    function Frame({ children }: { children?: ReactNode }) {
      useFramePorts();
      useEffect(() => check("frame effect"), []);
      return <>{children}</>;
    }
    const root = createRoot(document.createElement("div"));
    act(() =>
      root.render(
        <Frame>
          <SessionStarter />
        </Frame>,
      ),
    );
    expect(seen).toEqual(["child effect: ports", "frame effect: ports"]);
    act(() => root.unmount());
    expect(() => desktopFilePort()).toThrow();
    expect(grantSlot()).toBe(defaultFsGrantPort);
  });
});
