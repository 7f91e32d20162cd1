import type { ElementType, HTMLAttributes, ReactNode, Ref } from "react";

function classes(...parts: Array<string | undefined | null | false>): string {
  return parts.filter(Boolean).join(" ");
}

export interface PanelProps extends Omit<HTMLAttributes<HTMLElement>, "children"> {
  header?: ReactNode;
  children?: ReactNode;
  bodyClassName?: string;
  bodyRef?: Ref<HTMLDivElement>;
  as?: ElementType;
}

export function Panel({ header, children, className, bodyClassName, bodyRef, as: Root = "div", ...rest }: PanelProps) {
  return (
    <Root className={classes("app-panel", className)} {...rest}>
      {header !== undefined && header !== null ? <div className="app-panel__header">{header}</div> : null}
      <div className={classes("app-panel__body", "custom-scrollbar", bodyClassName)} ref={bodyRef}>
        {children}
      </div>
    </Root>
  );
}
