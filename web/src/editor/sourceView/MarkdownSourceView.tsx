// The read-only Markdown the editor would store for the shown document,
// with line numbers; it follows the editor's changes.
import { useEffect, useState } from "react";
import { Button, Tooltip } from "antd";
import { CloseOutlined, CopyOutlined } from "@ant-design/icons";
import { useTranslation } from "react-i18next";
import type { MarkdownSourceViewProps } from "../../ports/editor";
import { IconFont } from "../../ui/chrome/IconFont";
import { copyToClipboardAction } from "../clipboard/clipboard";
import { EditorManager } from "../editorManager";
import { sessionOfView } from "../viewSessions";
import { sourceLines } from "./sourceLines";
import "./sourceView.css";

function useCurrentMarkdown(docId: string): string | null {
  const [text, setText] = useState<string | null>(() => EditorManager.getCurrentMarkdown(docId));
  useEffect(() => {
    let offSession: (() => void) | null = null;
    const follow = () => {
      setText(EditorManager.getCurrentMarkdown(docId));
      offSession?.();
      const session = sessionOfView(EditorManager.getState().view);
      offSession = session
        ? session.protocols.events.on("docChanged", () => setText(EditorManager.getCurrentMarkdown(docId)))
        : null;
    };
    follow();
    const offManager = EditorManager.subscribe(follow);
    return () => {
      offManager();
      offSession?.();
    };
  }, [docId]);
  return text;
}

export function MarkdownSourceView({ docId, onClose }: MarkdownSourceViewProps) {
  const { t } = useTranslation("editor");
  const text = useCurrentMarkdown(docId);
  const [wrap, setWrap] = useState(false);
  return (
    <section className="markdown-source" data-testid="markdown-source">
      <header className="markdown-source__bar">
        <strong>{t("markdownSource.title")}</strong>
        <span className="markdown-source__spacer" />
        <Tooltip title={t("markdownSource.copy")}>
          <Button
            size="small"
            type="text"
            icon={<CopyOutlined />}
            aria-label={t("markdownSource.copy")}
            disabled={text === null}
            onClick={() =>
              void copyToClipboardAction({
                label: t("clipboard.copying"),
                doneTitle: t("markdownSource.copied"),
                payload: () => ({ text: text ?? "" }),
              })
            }
          />
        </Tooltip>
        <Tooltip title={t("markdownSource.wrap")}>
          <Button
            size="small"
            type={wrap ? "primary" : "text"}
            aria-pressed={wrap}
            icon={<IconFont type="mdicon-duanluo" />}
            aria-label={t("markdownSource.wrap")}
            onClick={() => setWrap(!wrap)}
          />
        </Tooltip>
        <Tooltip title={t("markdownSource.close")}>
          <Button
            size="small"
            type="text"
            icon={<CloseOutlined />}
            aria-label={t("markdownSource.close")}
            onClick={onClose}
          />
        </Tooltip>
      </header>
      {text === null ? (
        <div className="markdown-source__loading">{t("markdownSource.loading")}</div>
      ) : (
        <div className={`markdown-source__body${wrap ? " markdown-source__body--wrap" : ""}`}>
          <table className="markdown-source__lines">
            <tbody>
              {sourceLines(text).map((line, i) => (
                <tr key={i}>
                  <td className="markdown-source__number">{i + 1}</td>
                  <td>
                    <pre className="markdown-source__text">{line}</pre>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
