// The account's draft box, read only: the list (with the draft last
// published from this document marked), the selected article in an isolated
// sheet, and its information.
import { Alert, Button, Dropdown, Modal, QRCode, Segmented, Tag } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../base/pageMessage";
import { editorPort } from "../ports/editor";
import { pageStorage } from "../preferences/pageStorage";
import { openExternal } from "../ui/platform/linkOpener";
import type { DraftArticle, DraftListPage } from "./article";
import { CredentialsBlocker, timeLabel, useSettingsClosed } from "./dialogParts";
import { sanitizeDraftHtml, SET_ASIDE_HREF, SHEET_STYLE, sheetHtml, sheetText } from "./draftSheet";
import { closeDraftBox } from "./openFlags";
import { createDraftLinks, type DraftLink } from "./records";
import { currentCredentials, wechatClient, wechatPreferences } from "./session";
import { isHttpUrl, WECHAT_HOSTS, wechatImageVariant } from "./wechatHosts";
import "./publishing.css";

type Item = DraftListPage["items"][number];

type ListState =
  | { kind: "reading" }
  | { kind: "credentials"; blocker: "no-appid" | "no-secret" }
  | { kind: "failed"; text: string }
  | { kind: "ok"; items: Item[]; total: number; more?: { reading: boolean; failed?: string } };

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** The article's sheet: its cleaned HTML in a shadow root, web links opened in the system browser. */
function ArticleSheet({ html, onCopySelection }: { html: string; onCopySelection(root: ShadowRoot): void }) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const shadow = el.shadowRoot ?? el.attachShadow({ mode: "open" });
    shadow.replaceChildren();
    const style = document.createElement("style");
    style.textContent = SHEET_STYLE;
    const sheet = document.createElement("div");
    sheet.className = "sheet";
    sheet.appendChild(sanitizeDraftHtml(html));
    shadow.append(style, sheet);
    const onClick = (e: Event) => {
      const link = (e.target as Element | null)?.closest?.(`[${SET_ASIDE_HREF}]`);
      if (!link) return;
      e.preventDefault();
      void openExternal(link.getAttribute(SET_ASIDE_HREF)!);
    };
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "c") {
        e.preventDefault();
        onCopySelection(shadow);
      }
    };
    shadow.addEventListener("click", onClick);
    el.addEventListener("keydown", onKey);
    return () => {
      shadow.removeEventListener("click", onClick);
      el.removeEventListener("keydown", onKey);
    };
  }, [html, onCopySelection]);
  return <div ref={host} className="wechat-sheet-host" tabIndex={0} data-testid="wechat-draft-sheet" />;
}

function selectionIn(root: ShadowRoot): Range | null {
  const selection =
    (root as unknown as { getSelection?: () => Selection | null }).getSelection?.() ?? document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  return root.contains(range.commonAncestorContainer) ? range : null;
}

function InfoPane({ item, article, index }: { item: Item; article: DraftArticle; index: number }) {
  const { t } = useTranslation("editor");
  const rows: Array<[string, React.ReactNode]> = [];
  const push = (key: string, value: React.ReactNode) => {
    if (value !== null && value !== undefined && value !== "") rows.push([key, value]);
  };
  const link = (url: string) => (isHttpUrl(url) ? <a onClick={() => void openExternal(url)}>{url}</a> : null);
  const state = (v: boolean | null) =>
    v === null ? null : <Tag>{t(`publishWechat.draftBox.state.${v ? "open" : "closed"}`)}</Tag>;
  const type =
    article.articleType === "news" || article.articleType === "newspic"
      ? t(`publishWechat.draftBox.type.${article.articleType}`)
      : article.articleType;
  push("draftId", item.draftId);
  push("articleType", type);
  if (item.articles.length > 1)
    push("articleIndex", t("publishWechat.draftBox.articleIndexLabel", { index: index + 1 }));
  push("updatedAt", item.updatedAt ? timeLabel(item.updatedAt) : null);
  push("title", article.title);
  push("author", article.author);
  push("digest", article.digest);
  push("images", article.imageCount === null ? null : String(article.imageCount));
  push(
    "cover",
    article.thumbMediaId || article.thumbUrl ? (
      <span>
        {t("publishWechat.draftBox.coverSet")}
        {article.thumbUrl ? (
          <img
            className="wechat-info-cover"
            src={wechatImageVariant(article.thumbUrl, "cover")}
            alt=""
            referrerPolicy="no-referrer"
          />
        ) : null}
      </span>
    ) : null,
  );
  push("sourceUrl", link(article.sourceUrl));
  push(
    "previewUrl",
    isHttpUrl(article.previewUrl) ? (
      <span>
        {link(article.previewUrl)}
        <QRCode value={article.previewUrl} size={168} errorLevel="L" />
      </span>
    ) : null,
  );
  push("openComment", state(article.openComment));
  push("fansOnlyComment", state(article.fansOnlyComment));
  return (
    <div className="wechat-info" aria-label={t("publishWechat.draftBox.infoPaneLabel")}>
      <h4>{t("publishWechat.draftBox.infoTitle")}</h4>
      <a onClick={() => void openExternal(WECHAT_HOSTS.consoleSite)}>{t("publishWechat.draftBox.platformLabel")}</a>
      {rows.length === 0 ? <p className="wechat-note">{t("publishWechat.draftBox.noFields")}</p> : null}
      <dl>
        {rows.map(([key, value]) => (
          <div key={key} className="wechat-info-row">
            <dt>{t(`publishWechat.draftBox.field.${key}`)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p className="wechat-note">{t("publishWechat.draftBox.readOnlyNote")}</p>
    </div>
  );
}

export function WechatDraftBoxDialog({ docId }: { docId: string }) {
  const { t } = useTranslation("editor");
  const [list, setList] = useState<ListState>({ kind: "reading" });
  const [link, setLink] = useState<DraftLink | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [articleIndex, setArticleIndex] = useState(0);
  const request = useRef(0);

  const load = useCallback(async () => {
    const seq = ++request.current;
    setList({ kind: "reading" });
    const creds = await currentCredentials();
    if (seq !== request.current) return;
    if (!creds) return setList({ kind: "credentials", blocker: wechatPreferences().appid ? "no-secret" : "no-appid" });
    setLink(docId ? createDraftLinks(pageStorage).get(creds.appid, docId) : null);
    try {
      const page = await wechatClient.listDrafts(creds, 0);
      if (seq === request.current) setList({ kind: "ok", items: page.items, total: page.totalCount });
    } catch (e) {
      if (seq === request.current) setList({ kind: "failed", text: messageOf(e) });
    }
  }, [docId]);

  const loadMore = async () => {
    if (list.kind !== "ok") return;
    const current = list;
    setList({ ...current, more: { reading: true } });
    const creds = await currentCredentials();
    try {
      if (!creds) throw new Error(t("publishWechat.blocker.no-secret"));
      const page = await wechatClient.listDrafts(creds, current.items.length);
      const known = new Set(current.items.map((i) => i.draftId));
      setList({
        kind: "ok",
        items: [...current.items, ...page.items.filter((i) => !known.has(i.draftId))],
        total: page.totalCount,
      });
    } catch (e) {
      setList({ ...current, more: { reading: false, failed: messageOf(e) } });
    }
  };

  useEffect(() => {
    void load();
  }, [load]);
  useSettingsClosed(() => {
    if (list.kind === "credentials") void load();
  });

  const item = list.kind === "ok" ? (list.items.find((i) => i.draftId === selected) ?? null) : null;
  const article = item?.articles[Math.min(articleIndex, Math.max(0, item.articles.length - 1))] ?? null;

  const copy = useCallback(
    (payload: () => { text: string; html?: string }, doneKey: "copiedBody" | "copiedSelection") =>
      void editorPort()
        .copyToClipboardAction({
          label: t("publishWechat.draftBox.copyBody"),
          doneTitle: t(`publishWechat.draftBox.${doneKey}`),
          payload,
        })
        .catch((e) => pageMessage.error(messageOf(e))),
    [t],
  );
  const copyBody = () => {
    if (!article) return;
    const fragment = sanitizeDraftHtml(article.html);
    copy(() => ({ text: sheetText(fragment), html: sheetHtml(fragment) }), "copiedBody");
  };
  const copySelection = useCallback(
    (root: ShadowRoot) => {
      const range = selectionIn(root);
      if (!range) return;
      const contents = range.cloneContents();
      copy(() => ({ text: sheetText(contents), html: sheetHtml(contents) }), "copiedSelection");
    },
    [copy],
  );
  const sheetRoot = useRef<HTMLDivElement>(null);

  const linkedNote = () => {
    if (list.kind !== "ok") return null;
    if (!link) return t("publishWechat.draftBox.noLinkedRecord");
    if (list.items.some((i) => i.draftId === link.draftId)) return null;
    if (list.items.length < list.total)
      return t("publishWechat.draftBox.linkedNotLoaded", { loaded: list.items.length, total: list.total });
    return t("publishWechat.draftBox.linkedMissing");
  };

  return (
    <Modal
      open
      width={1160}
      centered
      title={t("publishWechat.draftBox.title")}
      onCancel={closeDraftBox}
      footer={null}
      className="wechat-draft-box"
    >
      {list.kind === "credentials" ? <CredentialsBlocker kind={list.blocker} /> : null}
      {list.kind === "failed" ? (
        <Alert
          type="error"
          showIcon
          message={list.text}
          action={
            <Button size="small" onClick={() => void load()}>
              {t("publishWechat.draftBox.retry")}
            </Button>
          }
        />
      ) : null}
      {list.kind === "reading" ? <p className="wechat-note">{t("publishWechat.draftBox.reading")}</p> : null}
      {list.kind === "ok" ? (
        <div className="wechat-draft-grid">
          <div className="wechat-draft-list">
            <div className="wechat-note">{t("publishWechat.draftBox.total", { count: list.total })}</div>
            {linkedNote() ? <div className="wechat-note">{linkedNote()}</div> : null}
            {list.items.length === 0 ? <p className="wechat-note">{t("publishWechat.draftBox.empty")}</p> : null}
            {list.items.map((i) => (
              <button
                type="button"
                key={i.draftId}
                className={`wechat-draft-row${i.draftId === selected ? " selected" : ""}`}
                onClick={() => {
                  setSelected(i.draftId);
                  setArticleIndex(0);
                }}
                data-draft-id={i.draftId}
              >
                <span className="wechat-draft-title">
                  {i.articles[0]?.title || t("publishWechat.draftBox.untitled")}
                  {link?.draftId === i.draftId ? (
                    <Tag color="green">{t("publishWechat.draftBox.linkedTag")}</Tag>
                  ) : null}
                </span>
                <span className="wechat-note">
                  {t("publishWechat.draftBox.lastUpdated")} ·{" "}
                  {i.updatedAt ? timeLabel(i.updatedAt) : t("publishWechat.draftBox.noTime")}
                  {i.articles.length > 1
                    ? ` · ${t("publishWechat.draftBox.articleCount", { count: i.articles.length })}`
                    : ""}
                </span>
              </button>
            ))}
            {list.more?.failed ? (
              <Alert
                type="error"
                message={list.more.failed}
                action={
                  <Button size="small" onClick={() => void loadMore()}>
                    {t("publishWechat.draftBox.retry")}
                  </Button>
                }
              />
            ) : list.items.length < list.total ? (
              <Button block loading={list.more?.reading} onClick={() => void loadMore()}>
                {t("publishWechat.draftBox.loadMore")}
              </Button>
            ) : null}
          </div>
          {item && article ? (
            <>
              <div className="wechat-draft-body" aria-label={t("publishWechat.draftBox.bodyPaneLabel")} ref={sheetRoot}>
                <div className="wechat-draft-body-head">
                  {item.articles.length > 1 ? (
                    <Segmented
                      size="small"
                      value={articleIndex}
                      onChange={(v) => setArticleIndex(Number(v))}
                      options={item.articles.map((_, k) => ({ value: k, label: String(k + 1) }))}
                    />
                  ) : null}
                  <Button size="small" onClick={copyBody} title={t("publishWechat.draftBox.copyBody")}>
                    {t("publishWechat.draftBox.copyBodyShort")}
                  </Button>
                </div>
                {article.html ? (
                  <Dropdown
                    trigger={["contextMenu"]}
                    menu={{
                      items: [
                        { key: "selection", label: t("publishWechat.draftBox.contextCopySelection") },
                        { key: "body", label: t("publishWechat.draftBox.copyBody") },
                      ],
                      onClick: ({ key }) => {
                        const root = sheetRoot.current?.querySelector(".wechat-sheet-host")?.shadowRoot;
                        if (key === "selection" && root && selectionIn(root)) copySelection(root);
                        else copyBody();
                      },
                    }}
                  >
                    <div>
                      <ArticleSheet html={article.html} onCopySelection={copySelection} />
                    </div>
                  </Dropdown>
                ) : (
                  <p className="wechat-note">{t("publishWechat.draftBox.noBody")}</p>
                )}
              </div>
              <InfoPane item={item} article={article} index={articleIndex} />
            </>
          ) : (
            <div className="wechat-draft-pick">{t("publishWechat.draftBox.pickHint")}</div>
          )}
        </div>
      ) : null}
    </Modal>
  );
}
