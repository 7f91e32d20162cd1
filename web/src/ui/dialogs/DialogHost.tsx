import { useSyncExternalStore } from "react";
import { getDialogs, listDialogs, subscribeDialogs } from "./registries";

/** Renders every registered dialog; each shows itself only while its flag is set. */
export function DialogHost() {
  useSyncExternalStore(subscribeDialogs, getDialogs, getDialogs);
  return (
    <>
      {listDialogs().map(({ key, Component }) => (
        <Component key={key} />
      ))}
    </>
  );
}
