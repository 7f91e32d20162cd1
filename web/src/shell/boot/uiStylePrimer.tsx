// Puts the UI library's theme-variable sheets of parts the frame mounts only
// later (the left column's tabs once the session has loaded, the dialogs'
// modal) in with those of the frame's first commit. Each such sheet the page
// gains makes the engine gather all of the page's rules again and style
// every element anew, the stored copy's among them: put in on its own, under
// the copy, it cost the commit of the document's hand-over about 60 ms.
import { ConfigProvider } from "antd";
import useModalStyle from "antd/es/modal/style";
import useTabsStyle from "antd/es/tabs/style";
import { useContext } from "react";

/** Renders nothing; registers the sheets as the parts themselves do, under the same provider. */
export function UiStylePrimer(): null {
  const { getPrefixCls } = useContext(ConfigProvider.ConfigContext);
  const tabs = getPrefixCls("tabs");
  const modal = getPrefixCls("modal");
  useTabsStyle(tabs, `${tabs}-css-var`);
  useModalStyle(modal, `${modal}-css-var`);
  return null;
}
