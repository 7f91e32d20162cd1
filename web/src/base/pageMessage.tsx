// Page-wide message and notification services for code outside components.
// Until the binders mount inside the UI library's application context, calls
// go to the library's static services; afterwards to the bound instances, so
// that messages follow the page's locale and theme.
import { App, message as staticMessage, notification as staticNotification } from "antd";
import type { MessageInstance } from "antd/es/message/interface";
import type { NotificationInstance } from "antd/es/notification/interface";
import { useEffect } from "react";

let boundMessage: MessageInstance | null = null;
let boundNotification: NotificationInstance | null = null;

const noop = () => undefined;

function forwarding<T extends object>(target: () => T): T {
  return new Proxy({} as T, {
    get(_obj, prop) {
      const impl = target() as Record<PropertyKey, unknown>;
      const value = impl[prop];
      return typeof value === "function" ? (value as (...a: unknown[]) => unknown).bind(impl) : noop;
    },
  });
}

export const pageMessage: MessageInstance = forwarding(
  () => boundMessage ?? (staticMessage as unknown as MessageInstance),
);
export const pageNotification: NotificationInstance = forwarding(
  () => boundNotification ?? (staticNotification as unknown as NotificationInstance),
);

export function MessageBinder(): null {
  const { message } = App.useApp();
  useEffect(() => {
    boundMessage = message;
    return () => {
      if (boundMessage === message) boundMessage = null;
    };
  }, [message]);
  return null;
}

export function NotificationBinder(): null {
  const { notification } = App.useApp();
  useEffect(() => {
    boundNotification = notification;
    return () => {
      if (boundNotification === notification) boundNotification = null;
    };
  }, [notification]);
  return null;
}
