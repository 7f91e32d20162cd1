import { useEffect, useState, type ReactNode } from "react";
import { whenIdle } from "../../base/idle";

/** Shows `fallback` until the browser is idle, then its children for good. */
export function IdleMount({
  children,
  fallback = null,
  timeout = 1500,
}: {
  children?: ReactNode;
  fallback?: ReactNode;
  timeout?: number;
}) {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (ready) return;
    return whenIdle(() => setReady(true), timeout, 200);
  }, [ready, timeout]);
  return <>{ready ? children : fallback}</>;
}
