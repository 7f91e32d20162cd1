// The resource information panel of a workspace file: where it lies, its
// size, type and modification time from the workspace tree, a rename that
// keeps the extension, and handing the file to the system.
import { useEffect, useState } from "react";
import { Button, Descriptions, Input, Space } from "antd";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../base/pageMessage";
import { canOpenWithSystem, openWithSystem, revealInFolder } from "../media";
import { mediaPort, type ResourceInfoPanelProps } from "../ports/media";
import { workspacePort } from "../ports/workspace";
import { renameFieldText, resourceFactsView, resourceRenameTarget } from "./resourceInfo";
import "./media.css";

export function ResourceInfoPanel({ path, onRename }: ResourceInfoPanelProps) {
  const { t } = useTranslation("shell");
  const [text, setText] = useState(() => renameFieldText(path));
  const [busy, setBusy] = useState(false);
  useEffect(() => setText(renameFieldText(path)), [path]);
  const facts = resourceFactsView(path, mediaPort().resourceFacts(path), workspacePort().findWorkspaceRoot(path));
  const unknown = t("workspace.media.resourceNotIndexed");

  const save = async () => {
    const target = resourceRenameTarget(path, text);
    if (target.kind === "empty") {
      pageMessage.warning(t("workspace.media.resourceRenameEmpty"));
      setText(renameFieldText(path));
      return;
    }
    setBusy(true);
    try {
      if (!(await onRename(path, target.name))) setText(renameFieldText(path));
    } finally {
      setBusy(false);
    }
  };

  const rows: Array<[string, string | null]> = [
    ["resourceLocation", facts.location],
    ["resourceSize", facts.size],
    ["resourceType", facts.type],
    ["resourceModified", facts.modified],
    ["resourceRelativePath", facts.relativePath],
    ["resourceRoot", facts.root],
  ];

  return (
    <section className="resource-info" data-testid="resource-info">
      <Space.Compact style={{ width: "100%" }}>
        <Input
          aria-label={t("workspace.media.resourceName")}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onPressEnter={() => void save()}
          disabled={busy}
        />
        <Button onClick={() => void save()} loading={busy}>
          {t("workspace.media.resourceRenameSave")}
        </Button>
      </Space.Compact>
      <Descriptions size="small" column={1} className="resource-info__facts">
        {rows.map(([key, value]) => (
          <Descriptions.Item key={key} label={t(`workspace.media.${key}`)}>
            {value ?? unknown}
          </Descriptions.Item>
        ))}
      </Descriptions>
      <Space>
        <Button onClick={() => void revealInFolder(path)}>{t("workspace.reveal")}</Button>
        {canOpenWithSystem(path) ? (
          <Button onClick={() => void openWithSystem(path)}>{t("workspace.openWithSystem")}</Button>
        ) : null}
      </Space>
    </section>
  );
}

export default ResourceInfoPanel;
