// The list of highlight themes, writing the preference `codeHighlightTheme`
// at once; it follows changes made in other windows.
import { Select } from "antd";
import { useEffect, useState } from "react";
import { getPreference, setPreference, subscribePreferences } from "../preferences/preferences";
import { CODE_THEMES } from "./codeThemes";

export function CodeThemeSelect({ id }: { id?: string }) {
  const [theme, setTheme] = useState(() => getPreference("codeHighlightTheme"));
  useEffect(() => subscribePreferences((prefs) => setTheme(prefs.codeHighlightTheme)), []);
  return (
    <Select
      id={id}
      style={{ width: "100%" }}
      value={theme}
      options={CODE_THEMES.map((c) => ({ value: c.id, label: c.label }))}
      onChange={(value: string) => {
        setTheme(value);
        setPreference("codeHighlightTheme", value);
      }}
    />
  );
}
