import type { HTMLAttributes } from "react";

export interface IconFontProps extends HTMLAttributes<HTMLElement> {
  /** A glyph class of the icon font ("mdicon-…"). */
  type: string;
}

export function IconFont({ type, className, ...rest }: IconFontProps) {
  return <i className={className ? `iconfont ${type} ${className}` : `iconfont ${type}`} {...rest} />;
}
