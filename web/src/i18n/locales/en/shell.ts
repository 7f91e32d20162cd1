import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "settings": {
    "title": "Settings",
    "tabs": {
      "editor": "Editor",
      "clipboard": "Copy",
      "zenMode": "Zen mode",
      "integration": "System",
      "ai": "AI",
      "wechat": "WeChat"
    },
    "codeHighlightTheme": "Code highlight theme",
    "editor": {
      "title": "Editing",
      "inputRules": "WYSIWYG",
      "inputRulesHint": "On: Markdown you type turns into formatting. Off: everything you type stays as typed.",
      "spellcheck": "Spell check",
      "spellcheckHint": "Underlines words that look misspelt in red; often wrong for Chinese text.",
      "imageCompression": "Image compression (on export)",
      "imageCompressionHint": "Compresses pictures above 100 KB when exporting single-file HTML or PDF; the originals are untouched, and animations (GIF/APNG/animated WebP) are left alone. Takes effect at the next export.",
      "imageCompressionQuality": "Quality",
      "outputFormat": "Output format",
      "outputFormatOriginal": "Original format",
      "maxDimension": "Longest side (pixels)",
      "keepSize": "Keep the original size",
      "keepSizeHint": "Lowers the quality only, without scaling.",
      "keepExif": "Keep EXIF",
      "keepExifHint": "JPEG only; not available with WebP. EXIF may hold sensitive data such as where a photo was taken."
    },
    "clipboard": {
      "title": "Copy",
      "format": "Default copy format",
      "formatHint": "Markdown keeps the syntax marks; plain text keeps only the words.",
      "plain": "Plain text"
    },
    "zenMode": {
      "title": "Zen mode layout",
      "follow": "Keep as is",
      "show": "Show",
      "hide": "Hide",
      "topBar": "Top bar (the whole strip)",
      "topBarHint": "How the top bar shows in zen mode.",
      "tabBar": "Tab bar",
      "tabBarHint": "How the document tabs show in zen mode.",
      "toolbar": "Main toolbar",
      "toolbarHint": "How the formatting toolbar shows in zen mode.",
      "rightSider": "Right panel",
      "rightSiderHint": "How the right panel (theme, properties) shows in zen mode.",
      "leftSider": "Left panel",
      "leftSiderHint": "How the left panel (documents, workspace) shows in zen mode.",
      "fullscreen": "Full screen on entry",
      "fullscreenHint": "Goes full screen when zen mode starts and returns to the previous state when it ends; a window already in full screen is left as it is."
    },
    "integration": {
      "title": "System integration",
      "fileAssociation": "Default app for Markdown",
      "alreadyDefault": "This program already opens Markdown files (.md / .markdown)",
      "notDefault": "Markdown files are not opened with this program yet; make it the default in one click",
      "setDefault": "Make default",
      "needsUserAction": "“{{app}}” opens Markdown files now; choose this program in the system settings",
      "openSystemSettings": "Open system settings",
      "notInstalled": "Only for the installed program: a development build registers no file association",
      "readFailed": "Could not read the system's state",
      "closeAction": "When closing the window",
      "closeActionHint": "What the close button does.",
      "closeAsk": "Ask every time",
      "closeMinimize": "Minimise to tray",
      "closeQuit": "Quit",
      "saveMode": "Saving",
      "saveModeHint": "Save by hand or automatically.",
      "saveManual": "By hand (default)",
      "saveAuto": "Automatically",
      "keepBackups": "Keep the previous version",
      "keepBackupsHint": "After each save, keeps the previous version beside the document (`<file name>.ravlobak`), so “Restore previous version” is available.",
      "updateTelemetry": "Report update results (version information only)",
      "updateTelemetryHint": "Reports only the version, the platform, which step an update reached (such as a failed download) and a random installation id; never documents, paths or device details. It is our only way to know whether a new version really got installed, and you can turn it off at any time."
    },
    "ai": {
      "title": "AI",
      "enable": "Turn on AI",
      "enableDesc": "While off, no AI code is loaded and no request is sent",
      "providerRequired": "Choose a provider and enter its API key first.",
      "globalPrompt": "Global prompt",
      "baseSystemHint": "Put before every action's system prompt; leave empty for none.",
      "baseSystemPlaceholder": "Optional: a system prefix for every action (such as “You are a meticulous technical writing assistant”)",
      "rolePreset": "Use a role preset",
      "rolePresets": {
        "professional": "Meticulous technical writer",
        "popularizer": "Friendly science writer",
        "enNative": "Native English editor",
        "formal": "Formal Chinese tone"
      },
      "enforceOutputLanguage": "Use the configured output language",
      "keepLangOffHint": "While off, the model may translate the text into another language.",
      "outputLanguage": "Output language (fallback)",
      "outputLanguageHint": "The language used when the input gives no hint (such as an empty document).",
      "followUi": "Follow the interface",
      "contextWindow": "Context window",
      "contextWindowHint": "How many characters around the cursor continuing and generating read; more reaches further back (default 2000).",
      "defaultTemperature": "Default temperature",
      "defaultTemperatureHint": "Used by actions without a temperature of their own (0–2: lower is steadier, higher more varied)."
    },
    "wechat": {
      "title": "WeChat Official Account",
      "intro": "Publishing straight to the account needs its AppID and AppSecret, and this computer's public IP on the account's whitelist. The AppSecret stays on this computer in the system's credential store; restricted credentials you can reset are advisable. Content goes to WeChat in a single HTTPS request, through no other server.",
      "defaultAuthor": "Default author",
      "overwriteLastDraft": "Overwrite the last draft",
      "overwriteLastDraftDesc": "Publishing the same document again updates the draft it made last time instead of creating another.",
      "allowExternalImages": "Allow images from other sites",
      "allowExternalImagesDesc": "Downloads the document's web images and uploads them to the account when publishing; while off, a document with such images cannot be published."
    }
  },
  "workspace": {
    "revealFailed": "Could not show “{{path}}” in its folder",
    "openWithSystemFailed": "Could not open “{{path}}” with its system program",
    "media": {
      "resourceRenameEmpty": "File name cannot be empty"
    },
    "insertNoDoc": "No document is open. Open a document before inserting.",
    "insertFrontmatter": "The selection covers the front matter. Move the cursor into the body before inserting.",
    "copiedReference": "Copied {{count}} reference(s)"
  }
};

export default messages;
