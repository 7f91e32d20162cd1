import type { ReactNode } from "react";

/** A labelled setting with its hint under the label and its control at the end. */
export function SettingRow({ label, hint, children, dimmed, indent, testId }: { label: ReactNode; hint?: ReactNode; children?: ReactNode; dimmed?: boolean; indent?: boolean; testId?: string }) {
  const cls = ["settings-row", dimmed ? "settings-row--dimmed" : "", indent ? "settings-row--indent" : ""].filter(Boolean).join(" ");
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
