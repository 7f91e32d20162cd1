import type { CommonMessages } from "../zh-CN/common";

const messages: CommonMessages = {
  "ok": "OK",
  "cancel": "Cancel",
  "close": "Close",
  "retry": "Retry",
  "edit": "Edit",
  "delete": "Delete",
  "save": "Save",
  "loading": "Loading...",
  "auto": "Auto",
  "fullscreenFailed": "Failed to toggle fullscreen",
  "time": {
    "justNow": "Just now",
    "minutesAgo": "{{count}} min ago",
    "hoursAgo": "{{count}} hr ago",
    "daysAgo": "{{count}} days ago",
  },
  "notFound": {
    "subtitle": "The page you visited does not exist",
    "backHome": "Back to Home",
  },
  "action": {
    "openFolder": "Open folder",
    "openFolderFailed": "Could not open {{path}}",
    "stillRunning": "{{label}} in progress — please wait",
    "cancelling": "Finishing up…",
    "leaveBlockedTitle": "Something is still being written",
    "leaveBlockedDesc":
      "{{label}} is still running. Wait for it to finish before closing, or you may leave an incomplete file.",
  },
  "notice": {
    "title": "Notifications",
    "clear": "Clear",
    "clearOne": "Clear this one",
    "empty": "No notifications",
  },
  "localeSwitcher": {
    "tooltip": "Switch interface language",
  },
};

export default messages;
