// The insert dialog (and the replace dialog of the toolbar): pick image files
// through the system dialog, or type an image URL, previewed when the field
// is left.
import { useState } from "react";
import { Button, Input, Modal, Space, Typography } from "antd";
import type { EditorView } from "prosemirror-view";
import { useTranslation } from "react-i18next";
import { filePickers } from "../../documents/wiring";
import { safeUrl } from "../../markdown";
import { replaceWithFile, replaceWithUrl } from "./imageActions";
import { insertImageFile, insertImageUrl, takeRecordedPosition } from "./insertImage";
import { scopedLog } from "../../base/logger";
const log = scopedLog("ImageInsertModal");

export interface ImageInsertModalProps {
  view: EditorView;
  /** Replace the image at this position instead of inserting. */
  replacePos?: number;
  onClose(): void;
}

export function ImageInsertModal({ view, replacePos, onClose }: ImageInsertModalProps) {
  const { t } = useTranslation("editor");
  const [url, setUrl] = useState("");
  const [preview, setPreview] = useState<string | null>(null);
  const [previewFailed, setPreviewFailed] = useState(false);
  const replacing = replacePos !== undefined;

  const pick = async () => {
    // The position was recorded when the dialog opened; the pick keeps it.
    const pos = replacing ? null : takeRecordedPosition(view);
    onClose();
    const picked = await filePickers.pickImageFiles(!replacing);
    if (replacing) {
      if (picked[0]) await replaceWithFile(view, replacePos, picked[0].file, picked[0].path);
      return;
    }
    for (const { file, path } of [...picked].reverse()) {
      try {
        await insertImageFile(view, file, { pos, path });
      } catch (error) {
        log.error("insert image failed:", error);
      }
    }
  };

  const submit = () => {
    const text = url.trim();
    if (!text) return;
    if (replacing) replaceWithUrl(view, replacePos, text);
    else insertImageUrl(view, text);
    onClose();
  };

  return (
    <Modal
      open
      title={t(replacing ? "image.replaceTitle" : "image.insertTitle")}
      onCancel={onClose}
      maskClosable
      footer={null}
      destroyOnHidden
      // No opening animation: the page's animations can stop at their first
      // frame (seen with the dialog held at scale 0.2 and opacity 0 after
      // seconds), which leaves the dialog invisible; it shows at once.
      transitionName=""
      maskTransitionName=""
    >
      <Space direction="vertical" style={{ width: "100%" }} data-testid="image-insert-dialog">
        <Button block onClick={() => void pick()}>
          {t("image.pickFile")}
        </Button>
        <Space.Compact style={{ width: "100%" }}>
          <Input
            autoFocus
            value={url}
            placeholder={t("image.urlPlaceholder")}
            onChange={(e) => setUrl(e.target.value)}
            onBlur={() => {
              setPreviewFailed(false);
              setPreview(url.trim() || null);
            }}
            onPressEnter={submit}
          />
          <Button type="primary" onClick={submit} disabled={!url.trim()}>
            {t(replacing ? "image.replace" : "image.insert")}
          </Button>
        </Space.Compact>
        {preview && !previewFailed ? (
          <img
            src={safeUrl(preview)}
            alt=""
            style={{ maxHeight: 160, maxWidth: "100%" }}
            onError={() => setPreviewFailed(true)}
          />
        ) : null}
        {previewFailed ? <Typography.Text type="danger">{t("image.previewLoadFailed")}</Typography.Text> : null}
      </Space>
    </Modal>
  );
}
