import type { ReactNode } from "react";

/** A titled block of the theme panel, with optional controls beside the title. */
export function SiderSection({
  title,
  extra,
  children,
}: {
  title: ReactNode;
  extra?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <section className="theme-sider__section">
      <header className="theme-sider__section-title">
        <span>{title}</span>
        {extra ? <span className="theme-sider__section-extra">{extra}</span> : null}
      </header>
      <div className="theme-sider__section-body">{children}</div>
    </section>
  );
}
