import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { setOpenFileInboxSink } from "./boot/openFileInbox";
import { setWindowTitle } from "./platform/windowAppearance";
import { baseName, splitExtension } from "./paths";
import { IconFont } from "./chrome/IconFont";
import { LocaleSwitcher } from "./chrome/LocaleSwitcher";
import { NoticeBell } from "./actions/NoticeBell";

export const PRODUCT_NAME = "ravloMD";

function documentName(path: string): string {
  return splitExtension(baseName(path)).stem || baseName(path);
}

export function PlaceholderShell({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { t } = useTranslation("layout");
  const [paths, setPaths] = useState<string[]>(bootOpenPaths);

  useEffect(() => {
    setOpenFileInboxSink((incoming) => setPaths((current) => [...current, ...incoming]));
    return () => setOpenFileInboxSink(null);
  }, []);

  const last = paths[paths.length - 1];
  useEffect(() => {
    void setWindowTitle(last ? `${documentName(last)} - ${PRODUCT_NAME}` : PRODUCT_NAME);
  }, [last]);

  return (
    <main data-testid="app-root" className="placeholder-shell">
      <header className="placeholder-shell__bar">
        <IconFont type="mdicon-markdown" />
        <strong>{PRODUCT_NAME}</strong>
        <span style={{ flex: 1 }} />
        <LocaleSwitcher size="small" />
        <NoticeBell />
      </header>
      {paths.length > 0 ? (
        <section>
          <h2>{t("placeholder.openedFiles")}</h2>
          <ul data-testid="opened-files">
            {paths.map((path, i) => (
              <li key={`${i}:${path}`} title={path}>
                {documentName(path)}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </main>
  );
}
