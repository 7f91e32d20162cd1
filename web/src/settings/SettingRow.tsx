import { Segmented, Switch } from "antd";
import type { ReactNode } from "react";
import { setPreference, type UserPreferences } from "../preferences/preferences";
import { usePreference } from "./usePreference";

/** A labelled setting with its hint under the label and its control at the end. */
export function SettingRow({
  label,
  hint,
  children,
  dimmed,
  indent,
  testId,
}: {
  label: ReactNode;
  hint?: ReactNode;
  children?: ReactNode;
  dimmed?: boolean;
  indent?: boolean;
  testId?: string;
}) {
  const cls = ["settings-row", dimmed ? "settings-row--dimmed" : "", indent ? "settings-row--indent" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <div className={cls} data-testid={testId}>
      <div className="settings-row__text">
        <div className="settings-row__label">{label}</div>
        {hint ? <div className="settings-row__hint">{hint}</div> : null}
      </div>
      <div className="settings-row__control">{children}</div>
    </div>
  );
}

export function SettingsHeading({ children }: { children: ReactNode }) {
  return <h3 className="settings-heading">{children}</h3>;
}

type BooleanPreference = "inputRulesEnabled" | "spellcheck" | "keepDesktopBackups" | "updateTelemetry";

/** A switch bound to a boolean preference; `updateTelemetry` is on unless exactly false. */
export function PreferenceSwitch({ name }: { name: BooleanPreference }) {
  const [value, setValue] = usePreference(name);
  return (
    <Switch
      checked={name === "updateTelemetry" ? value !== false : value === true}
      onChange={(v) => {
        setValue(v);
        setPreference(name, v);
      }}
    />
  );
}

/** A segmented choice bound to a text preference. */
export function PreferenceChoice<K extends "clipboardCopyFormat" | "desktopSaveMode">({
  name,
  options,
  same,
}: {
  name: K;
  options: Array<{ value: UserPreferences[K]; label: ReactNode }>;
  same?: (a: UserPreferences[K], b: UserPreferences[K]) => boolean;
}) {
  const [value, setValue] = usePreference(name, same);
  return (
    <Segmented
      size="small"
      value={value}
      options={options as Array<{ value: string; label: ReactNode }>}
      onChange={(v) => {
        setValue(v as UserPreferences[K]);
        setPreference(name, v as UserPreferences[K]);
      }}
    />
  );
}
