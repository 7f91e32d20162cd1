// The content-theme panel of the right side bar: templates (built-in and
// own, save as, import, remove), the theme colour, the paper and grid, and the
// code-block theme. Every change shows at once in the document.
import { Button, Empty, Input, Modal, Segmented, Select, Tooltip } from "antd";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../../base/pageMessage";
import { preferencesPort } from "../../ports/preferences";
import { CodeThemeSelect } from "../CodeThemeSelect";
import {
  DEFAULT_CONTENT_TEMPLATE,
  getAllContentTemplatesResult,
  invalidateContentTemplates,
  removeContentTemplate,
  saveContentTemplate,
  type ContentTemplate,
} from "../contentTemplates";
import { broadcastTemplateSaved, onTemplateSaved, onTemplatesStorageChange } from "../templateChannel";
import { openThemeDesigner } from "../themeDesigner";
import { useTheme } from "../ThemeProvider";
import { BackgroundSection } from "./BackgroundSection";
import {
  chooseTemplate,
  importThemeFile,
  removeTemplate,
  saveAsTemplate,
  templateName,
  type SiderDeps,
} from "./siderLogic";
import { SiderSection } from "./SiderSection";
import { ThemeColorSection } from "./ThemeColorSection";
import "./themeSider.css";

function useContentTemplates(): [ContentTemplate[], () => Promise<void>] {
  const [templates, setTemplates] = useState<ContentTemplate[]>([DEFAULT_CONTENT_TEMPLATE]);
  const refresh = useCallback(async () => {
    invalidateContentTemplates();
    const result = await getAllContentTemplatesResult();
    if (result.status === "ok") setTemplates(result.templates);
  }, []);
  useEffect(() => {
    void refresh();
    const offs = [onTemplateSaved(() => void refresh()), onTemplatesStorageChange(() => void refresh())];
    return () => offs.forEach((off) => off());
  }, [refresh]);
  return [templates, refresh];
}

export function ThemeSider() {
  const { t } = useTranslation("theme");
  const { state, dispatch } = useTheme();
  const { isDark } = preferencesPort().useUiTheme();
  const [templates, refresh] = useContentTemplates();
  const [modal, modalHolder] = Modal.useModal();
  const [saveOpen, setSaveOpen] = useState(false);
  const [saveName, setSaveName] = useState("");
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const deps: SiderDeps = useMemo(
    () => ({
      t: (key, values) => t(key, values),
      dispatch,
      getAll: getAllContentTemplatesResult,
      save: saveContentTemplate,
      remove: removeContentTemplate,
      broadcast: broadcastTemplateSaved,
    }),
    [t, dispatch],
  );

  const builtins = templates.filter((tpl) => tpl.isBuiltIn);
  const own = templates.filter((tpl) => !tpl.isBuiltIn);
  const active = templates.find((tpl) => tpl.id === state.activeContentTemplateId) ?? null;
  const builtinValue = active ? (active.isBuiltIn ? active.id : undefined) : builtins[0]?.id;

  const choose = (id: string) => {
    const template = templates.find((tpl) => tpl.id === id);
    if (template) pageMessage.success(chooseTemplate(template, deps));
  };

  const submitSave = async () => {
    setSaving(true);
    const outcome = await saveAsTemplate(saveName, state, deps);
    setSaving(false);
    if (!outcome.ok) {
      pageMessage.error(outcome.message);
      return;
    }
    await refresh();
    setSaveOpen(false);
    setSaveName("");
    pageMessage.success(outcome.message);
  };

  const onImport = async (file: File | undefined) => {
    if (!file) return;
    const outcome = await importThemeFile(file, deps);
    if (outcome.ok) {
      await refresh();
      pageMessage.success(outcome.message);
    } else pageMessage.error(outcome.message);
  };

  const confirmRemove = (template: ContentTemplate) => {
    void modal.confirm({
      title: t("msg.removeConfirmTitle", { name: template.name }),
      content: t("msg.removeConfirmContent"),
      okText: t("sider.remove"),
      okButtonProps: { danger: true },
      cancelText: t("common:cancel"),
      onOk: async () => {
        const outcome = await removeTemplate(template, state, deps);
        await refresh();
        if (outcome.ok) pageMessage.success(outcome.message);
        else pageMessage.error(outcome.message);
      },
    });
  };

  return (
    <div className="theme-sider custom-scrollbar" data-testid="theme-sider">
      {modalHolder}
      <SiderSection title={t("sider.contentStyle")}>
        <Segmented
          block
          value={builtinValue}
          onChange={(value) => choose(String(value))}
          options={builtins.map((tpl) => ({ value: tpl.id, label: templateName(tpl, deps.t) }))}
        />
        <div className="theme-sider__row theme-sider__row--spread">
          <span className="theme-sider__label">{t("sider.myTemplates")}</span>
          <span>
            <Tooltip title={t("sider.saveAsTemplate")}>
              <Button
                size="small"
                type="text"
                aria-label={t("sider.saveAsTemplate")}
                onClick={() => setSaveOpen(true)}
                icon={<span className="mdicon-baocun" />}
              />
            </Tooltip>
            <Tooltip title={t("sider.importTpl")}>
              <Button
                size="small"
                type="text"
                data-testid="theme-import"
                aria-label={t("sider.importTpl")}
                onClick={() => fileInput.current?.click()}
                icon={<span className="mdicon-import" />}
              />
            </Tooltip>
            <input
              ref={fileInput}
              type="file"
              accept=".json,application/json"
              hidden
              data-testid="theme-import-input"
              onChange={(e) => {
                void onImport(e.target.files?.[0]);
                e.target.value = "";
              }}
            />
          </span>
        </div>
        {own.length ? (
          <Select
            showSearch
            style={{ width: "100%" }}
            placeholder={t("sider.selectMyTemplate")}
            value={active && !active.isBuiltIn ? active.id : undefined}
            optionFilterProp="label"
            onChange={(id: string) => choose(id)}
            options={own.map((tpl) => ({ value: tpl.id, label: tpl.name }))}
            optionRender={(option) => (
              <div className="theme-sider__option">
                <span className="theme-sider__option-name">{option.label}</span>
                <Tooltip title={t("sider.removeThisTemplate")}>
                  <Button
                    size="small"
                    type="text"
                    danger
                    aria-label={t("sider.removeThisTemplate")}
                    icon={<span className="mdicon-shanchu" />}
                    onMouseDown={(e) => e.preventDefault()}
                    onClick={(e) => {
                      e.stopPropagation();
                      const template = own.find((tpl) => tpl.id === option.value);
                      if (template) confirmRemove(template);
                    }}
                  />
                </Tooltip>
              </div>
            )}
          />
        ) : (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description={t("sider.noTemplate")} />
        )}
        <Button type="link" size="small" className="theme-sider__link" onClick={() => void openThemeDesigner()}>
          {t("sider.openDesigner")}
        </Button>
      </SiderSection>

      <ThemeColorSection active={active} />
      <BackgroundSection active={active} mode={isDark ? "dark" : "light"} />

      <SiderSection title={t("sider.codeBlockTheme")}>
        <CodeThemeSelect />
      </SiderSection>

      <Modal
        title={t("sider.saveAsTemplate")}
        open={saveOpen}
        confirmLoading={saving}
        onOk={() => void submitSave()}
        onCancel={() => setSaveOpen(false)}
        okText={t("common:ok")}
        cancelText={t("common:cancel")}
        destroyOnHidden
      >
        <Input
          autoFocus
          value={saveName}
          placeholder={t("sider.templateNamePlaceholder")}
          onChange={(e) => setSaveName(e.target.value)}
          onPressEnter={() => void submitSave()}
        />
      </Modal>
    </div>
  );
}
