// Picking the cover among the document's own images: each read once, the
// ones too small for a cover (icons, emoji) left out and counted.
import { Alert, Button, Modal } from "antd";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { displayableUrl } from "./coverView";
import type { DocImage } from "./pipeline";

const MIN_WIDTH = 206;
const MIN_HEIGHT = 88;

interface Candidate {
  ref: string;
  name: string;
  state: "reading" | "ready" | "unreadable";
  url?: string;
}

/** Each image once (by its trimmed reference), named by its alt text, else its file name, else its position. */
export function bodyImageCandidates(images: DocImage[]): Array<{ ref: string; name: string | null; index: number }> {
  const seen = new Set<string>();
  const out: Array<{ ref: string; name: string | null; index: number }> = [];
  images.forEach((image, i) => {
    const ref = image.src.trim();
    if (!ref || seen.has(ref)) return;
    seen.add(ref);
    let name: string | null = image.alt.trim() || null;
    if (!name && !/^(?:data|blob|idb):/i.test(ref)) {
      const path = ref.split(/[?#]/)[0]!;
      name = decodeURIComponent(path.split(/[\\/]/).pop() ?? "") || null;
    }
    out.push({ ref, name, index: i + 1 });
  });
  return out;
}

function naturalSize(url: string): Promise<{ width: number; height: number } | null> {
  return new Promise((resolve) => {
    const img = new Image();
    img.referrerPolicy = "no-referrer";
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

export function BodyImagePicker(props: {
  images: DocImage[];
  onPick(ref: string, url: string): void;
  onCancel(): void;
}) {
  const { t } = useTranslation("editor");
  const [cells, setCells] = useState<Candidate[]>([]);
  const [filtered, setFiltered] = useState(0);
  const [selected, setSelected] = useState<string | null>(null);
  // The dialog behind hands a new list of the same images at each of its
  // renders: the images are read again (their cells disabled meanwhile, so a
  // click would be lost) only when they are other images.
  const key = JSON.stringify(bodyImageCandidates(props.images));
  const candidates = useMemo(() => JSON.parse(key) as ReturnType<typeof bodyImageCandidates>, [key]);

  useEffect(() => {
    let live = true;
    const releases: Array<() => void> = [];
    setCells(
      candidates.map((c) => ({
        ref: c.ref,
        name: c.name ?? t("publishWechat.bodyImages.byPosition", { index: c.index }),
        state: "reading",
      })),
    );
    void Promise.all(
      candidates.map(async (c) => {
        const shown = await displayableUrl(c.ref).catch(() => null);
        if (shown) releases.push(shown.release);
        const size = shown ? await naturalSize(shown.url) : null;
        return { ref: c.ref, url: shown?.url, size };
      }),
    ).then((loaded) => {
      if (!live) return;
      let small = 0;
      setCells((current) =>
        current.flatMap((cell): Candidate[] => {
          const found = loaded.find((l) => l.ref === cell.ref);
          if (!found?.url || !found.size) return [{ ...cell, state: "unreadable" }];
          if (found.size.width < MIN_WIDTH || found.size.height < MIN_HEIGHT) {
            small++;
            return [];
          }
          return [{ ...cell, state: "ready", url: found.url }];
        }),
      );
      setFiltered(small);
    });
    return () => {
      live = false;
      for (const release of releases) release();
    };
  }, [candidates, t]);

  const reading = cells.some((c) => c.state === "reading");
  const chosen = cells.find((c) => c.ref === selected && c.state === "ready");
  return (
    <Modal
      open
      width={960}
      centered
      title={t("publishWechat.bodyImages.title")}
      onCancel={props.onCancel}
      footer={[
        <Button key="cancel" onClick={props.onCancel}>
          {t("publishWechat.panel.cancel")}
        </Button>,
        <Button
          key="next"
          type="primary"
          disabled={!chosen}
          onClick={() => chosen?.url && props.onPick(chosen.ref, chosen.url)}
        >
          {t("publishWechat.panel.nextStep")}
        </Button>,
      ]}
    >
      {props.images.length === 0 ? (
        <Alert type="info" showIcon message={t("publishWechat.bodyImages.empty")} />
      ) : reading ? (
        <p className="wechat-note">{t("publishWechat.bodyImages.reading", { total: cells.length })}</p>
      ) : cells.length === 0 && filtered > 0 ? (
        <Alert type="info" showIcon message={t("publishWechat.bodyImages.allFiltered", { count: filtered })} />
      ) : filtered > 0 ? (
        <p className="wechat-note">{t("publishWechat.bodyImages.filtered", { count: filtered })}</p>
      ) : null}
      <div className="wechat-grid">
        {cells.map((cell) => (
          <button
            type="button"
            key={cell.ref}
            className={`wechat-cell${selected === cell.ref ? " selected" : ""}`}
            disabled={cell.state !== "ready"}
            onClick={() => setSelected(cell.ref)}
            data-ref={cell.ref}
          >
            <span className="wechat-cell-frame">
              {cell.url ? <img src={cell.url} alt="" referrerPolicy="no-referrer" /> : null}
            </span>
            <span className="wechat-cell-name">{cell.name}</span>
          </button>
        ))}
      </div>
    </Modal>
  );
}
