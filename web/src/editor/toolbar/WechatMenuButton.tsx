// The toolbar's WeChat menu: copy in the Official Account's format, publish
// the document to the account's drafts, the draft box and the image library,
// the WeChat settings and the account's two web consoles. It opens on hover
// or click; each entry acts through the export and publishing port.
import { Dropdown, type MenuProps } from "antd";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { exportPublishPort } from "../../ports/exportPublish";
import { IconFont } from "../../ui/chrome/IconFont";
import { openSettings } from "../../ui/dialogs/stores";
import { isFeatureEnabled } from "../../ui/platform/featurePolicy";
import { scopedLog } from "../../base/logger";
const log = scopedLog("toolbar");

export interface WechatMenuButtonProps {
  documentTitle?: string;
  documentId?: string | null;
}

type Entry = { key: string; run: () => unknown };

export function wechatMenuEntries({ documentTitle, documentId }: WechatMenuButtonProps): Array<Entry | "divider"> {
  const port = exportPublishPort;
  return [
    { key: "copyWechat", run: () => port().copyWechatHtml() },
    {
      key: "publishWechat",
      run: () => (documentId ? port().publishToWechatDraft({ title: documentTitle ?? "", id: documentId }) : false),
    },
    "divider",
    ...(isFeatureEnabled("publish.wechatDrafts") ? [{ key: "wechatDrafts", run: () => port().openDraftBox() }] : []),
    ...(isFeatureEnabled("publish.wechatMaterials")
      ? [{ key: "wechatMaterials", run: () => port().openMaterials() }]
      : []),
    "divider",
    { key: "wechatSettings", run: () => openSettings("wechat") },
    "divider",
    { key: "wechatMpSite", run: () => port().openWechatSite("console") },
    { key: "wechatDevSite", run: () => port().openWechatSite("developer") },
  ];
}

export function WechatMenuButton(props: WechatMenuButtonProps) {
  const { t } = useTranslation("layout");
  const entries = wechatMenuEntries(props);
  const items: MenuProps["items"] = entries.map((entry, index) =>
    entry === "divider"
      ? { type: "divider", key: `divider-${index}` }
      : {
          key: entry.key,
          label: t(`toolbar.${entry.key}`),
          disabled: entry.key === "publishWechat" && !props.documentId,
        },
  );
  const onClick: MenuProps["onClick"] = ({ key }) => {
    const entry = entries.find((e): e is Entry => e !== "divider" && e.key === key);
    if (entry) void Promise.resolve(entry.run()).catch((e) => log.warn("公众号菜单操作失败:", e));
  };
  const label = t("toolbar.wechatMenu");
  // Hovering opens it and leaving closes it; a click opens it too and never
  // closes what the hover just opened.
  const [open, setOpen] = useState(false);
  return (
    <Dropdown trigger={["hover"]} open={open} onOpenChange={setOpen} menu={{ items, onClick }} placement="bottomLeft">
      <button
        type="button"
        className="toolbar__button"
        aria-label={label}
        title={label}
        aria-expanded={open}
        data-toolbar-item="wechat-menu"
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => setOpen(true)}
      >
        <IconFont type="mdicon-weixin" />
      </button>
    </Dropdown>
  );
}
