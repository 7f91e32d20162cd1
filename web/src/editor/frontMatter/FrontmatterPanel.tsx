// The document-properties panel: the front matter's fields with typed
// editors, aliases and display settings. Every change goes through the
// surgical patcher; a field the patcher cannot place exactly is reported
// next to it and left as it stands in the file.
import { DeleteOutlined, HolderOutlined, PlusOutlined, SettingOutlined } from "@ant-design/icons";
import {
  Alert,
  Button,
  DatePicker,
  Empty,
  Input,
  InputNumber,
  Popconfirm,
  Radio,
  Select,
  Space,
  Switch,
  Tooltip,
  Typography,
} from "antd";
import dayjs from "dayjs";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { deleteFrontmatter, toggleFrontmatter } from "./blockState";
import {
  DEFAULT_ORDER,
  KNOWN_FIELDS,
  MULTILINE_KEYS,
  VISIBLE_KEY,
  aliasOf,
  convertValue,
  normaliseValue,
  splitArrayInput,
  type FieldType,
  type FrontmatterField,
} from "./fields";
import { frontmatterPanelStore, usePanelState, useRefusals } from "./panelStore";
import "./frontMatter.css";

export interface FrontmatterPanelProps {
  documentState?: unknown;
  documentTitle?: string;
  createdAt?: number | null;
  getUpdatedAt?: () => number | null | undefined;
}

const TYPES: FieldType[] = ["string", "number", "boolean", "array", "date"];

function newField(key: string, type: FieldType, value: unknown, order: number): FrontmatterField {
  return {
    key,
    type,
    value,
    alias: aliasOf(key),
    showAlias: true,
    order,
    showInEditor: true,
    delimiter: ", ",
    showDelimiter: true,
    separator: ": ",
    showSeparator: true,
  };
}

function ValueEditor({
  field,
  onChange,
}: {
  field: FrontmatterField;
  onChange(value: unknown, typing: boolean): void;
}) {
  const { t } = useTranslation("editor");
  switch (field.type) {
    case "boolean":
      return (
        <Switch
          size="small"
          checked={normaliseValue("boolean", field.value) as boolean}
          onChange={(v) => onChange(v, false)}
        />
      );
    case "number":
      return (
        <InputNumber
          size="small"
          value={normaliseValue("number", field.value) as number}
          onChange={(v) => onChange(v ?? 0, true)}
        />
      );
    case "array": {
      const items = normaliseValue("array", field.value) as unknown[];
      return (
        <Tooltip title={t("yaml.arraySeparatorTip")}>
          <Input
            size="small"
            defaultValue={items.map(String).join(field.delimiter || ", ")}
            placeholder={t("yaml.arrayValuePlaceholder")}
            onChange={(e) => onChange(splitArrayInput(e.target.value).items, true)}
          />
        </Tooltip>
      );
    }
    case "date": {
      const text = String(field.value ?? "");
      const parsed = text ? dayjs(text) : null;
      return (
        <DatePicker
          size="small"
          showTime
          value={parsed && parsed.isValid() ? parsed : null}
          onChange={(d) => onChange(d ? d.format("YYYY-MM-DD HH:mm:ss") : "", false)}
        />
      );
    }
    case "object":
      return (
        <Tooltip title={t("yaml.objectReadonlyTip")}>
          <Input.TextArea size="small" readOnly autoSize value={JSON.stringify(field.value, null, 2)} />
        </Tooltip>
      );
    default:
      return MULTILINE_KEYS.has(field.key) ? (
        <Input.TextArea
          size="small"
          autoSize
          value={String(field.value ?? "")}
          onChange={(e) => onChange(e.target.value, true)}
        />
      ) : (
        <Input size="small" value={String(field.value ?? "")} onChange={(e) => onChange(e.target.value, true)} />
      );
  }
}

function FieldRow({
  field,
  refused,
  onChange,
  onRemove,
  onDrop,
}: {
  field: FrontmatterField;
  refused: boolean;
  onChange(next: FrontmatterField, typing: boolean): void;
  onRemove(): void;
  onDrop(fromKey: string, after: boolean): void;
}) {
  const { t } = useTranslation("editor");
  const [advanced, setAdvanced] = useState(false);
  const name = field.alias || field.key;
  return (
    <section
      className="frontmatter-panel__row"
      data-yaml-key={field.key}
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        const from = e.dataTransfer.getData("text/x-frontmatter-key");
        const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
        if (from && from !== field.key) onDrop(from, e.clientY > box.top + box.height / 2);
      }}
    >
      <div className="frontmatter-panel__row-head">
        <Tooltip title={t("yaml.dragSort")}>
          <span
            className="frontmatter-panel__handle"
            draggable
            onDragStart={(e) => e.dataTransfer.setData("text/x-frontmatter-key", field.key)}
          >
            <HolderOutlined />
          </span>
        </Tooltip>
        <Input
          size="small"
          style={{ flex: 1 }}
          value={field.alias}
          onChange={(e) => onChange({ ...field, alias: e.target.value }, true)}
        />
        <Tooltip title={t("yaml.showFieldInlineTip")}>
          <Switch
            size="small"
            checked={field.showInEditor}
            onChange={(v) => onChange({ ...field, showInEditor: v }, false)}
          />
        </Tooltip>
        <Tooltip title={t(advanced ? "yaml.collapseAdvanced" : "yaml.expandAdvanced")}>
          <Button size="small" type="text" icon={<SettingOutlined />} onClick={() => setAdvanced((a) => !a)} />
        </Tooltip>
        <Popconfirm
          title={t("yaml.deleteFieldTitle")}
          description={t("yaml.deleteFieldDesc", { name })}
          okText={t("yaml.delete")}
          cancelText={t("yaml.cancel")}
          okButtonProps={{ danger: true }}
          onConfirm={onRemove}
        >
          <Tooltip title={t("yaml.deleteField")}>
            <Button size="small" type="text" danger icon={<DeleteOutlined />} />
          </Tooltip>
        </Popconfirm>
      </div>
      <ValueEditor field={field} onChange={(value, typing) => onChange({ ...field, value }, typing)} />
      {refused ? <Typography.Text type="warning">{t("yaml.fieldNotWritable", { name })}</Typography.Text> : null}
      {advanced ? (
        <Space direction="vertical" size={4} style={{ width: "100%" }}>
          <Tooltip title={t("yaml.fieldKeyTip")}>
            <Typography.Text code>{field.key}</Typography.Text>
          </Tooltip>
          <Space size={4}>
            <Tooltip title={t("yaml.fieldTypeTip")}>
              <span>{t("yaml.fieldTypeLabel")}</span>
            </Tooltip>
            <Select
              size="small"
              style={{ width: 110 }}
              value={field.type}
              disabled={field.type === "object"}
              options={TYPES.map((type) => ({ value: type, label: type }))}
              onChange={(type: FieldType) =>
                onChange({ ...field, type, value: convertValue(field.value, type) }, false)
              }
            />
          </Space>
          <Space size={4}>
            <Tooltip title={t("yaml.showAliasTip")}>
              <span>{t("yaml.showAliasLabel")}</span>
            </Tooltip>
            <Switch
              size="small"
              checked={field.showAlias}
              onChange={(v) => onChange({ ...field, showAlias: v }, false)}
            />
          </Space>
          {field.showAlias ? (
            <Space size={4}>
              <Tooltip title={t("yaml.aliasSeparatorTip")}>
                <span>{t("yaml.separatorLabel")}</span>
              </Tooltip>
              <Input
                size="small"
                style={{ width: 70 }}
                value={field.separator}
                onChange={(e) => onChange({ ...field, separator: e.target.value }, true)}
              />
              <Tooltip title={t("yaml.toggleSeparatorTip")}>
                <Switch
                  size="small"
                  checked={field.showSeparator}
                  onChange={(v) => onChange({ ...field, showSeparator: v }, false)}
                />
              </Tooltip>
            </Space>
          ) : null}
          {field.type === "array" ? (
            <Space size={4}>
              <span>{t("yaml.arrayDelimiterLabel")}</span>
              <Tooltip title={t("yaml.toggleArraySeparatorTip")}>
                <Switch
                  size="small"
                  checked={field.showDelimiter}
                  onChange={(v) => onChange({ ...field, showDelimiter: v }, false)}
                />
              </Tooltip>
            </Space>
          ) : null}
        </Space>
      ) : null}
    </section>
  );
}

function AddField({ fields, onAdd }: { fields: FrontmatterField[]; onAdd(field: FrontmatterField): void }) {
  const { t } = useTranslation("editor");
  const [mode, setMode] = useState<"preset" | "custom">("preset");
  const [key, setKey] = useState("");
  const [type, setType] = useState<FieldType>("string");
  const [warning, setWarning] = useState<string | null>(null);
  const order = fields.reduce((max, f) => Math.max(max, f.order === DEFAULT_ORDER ? -1 : f.order), -1) + 1;
  const add = (k: string, ty: FieldType, value: unknown) => {
    if (fields.some((f) => f.key === k)) {
      setWarning(t("yaml.fieldExists", { key: k }));
      return;
    }
    setWarning(null);
    onAdd(newField(k, ty, value, order));
  };
  return (
    <Space direction="vertical" size={4} style={{ width: "100%" }}>
      <Typography.Text strong>{t("yaml.addField")}</Typography.Text>
      <Radio.Group size="small" value={mode} onChange={(e) => setMode(e.target.value)}>
        <Radio.Button value="preset">{t("yaml.preset")}</Radio.Button>
        <Radio.Button value="custom">{t("yaml.custom")}</Radio.Button>
      </Radio.Group>
      {mode === "preset" ? (
        <Select
          size="small"
          showSearch
          style={{ width: "100%" }}
          placeholder={t("yaml.presetPlaceholder")}
          optionFilterProp="label"
          value={null}
          options={KNOWN_FIELDS.map((f) => ({ value: f.key, label: `${aliasOf(f.key)} (${f.key})` }))}
          onChange={(k: string) => {
            const preset = KNOWN_FIELDS.find((f) => f.key === k)!;
            add(k, preset.type, preset.value());
          }}
        />
      ) : (
        <Space.Compact style={{ width: "100%" }}>
          <Input
            size="small"
            placeholder={t("yaml.fieldKeyPlaceholder")}
            value={key}
            onChange={(e) => setKey(e.target.value.trim())}
          />
          <Select
            size="small"
            style={{ width: 100 }}
            value={type}
            options={TYPES.map((ty) => ({ value: ty, label: ty }))}
            onChange={setType}
          />
          <Button
            size="small"
            icon={<PlusOutlined />}
            disabled={!key}
            onClick={() => {
              add(key, type, normaliseValue(type, ""));
              setKey("");
            }}
          >
            {t("yaml.add")}
          </Button>
        </Space.Compact>
      )}
      {warning ? <Typography.Text type="warning">{warning}</Typography.Text> : null}
    </Space>
  );
}

export function FrontmatterPanel({ documentState, documentTitle, createdAt, getUpdatedAt }: FrontmatterPanelProps) {
  const { t } = useTranslation("editor");
  const panel = usePanelState();
  const refusals = useRefusals();
  useEffect(() => () => frontmatterPanelStore.flush(), []);
  const { view, block, fields } = panel;

  if (documentState === null)
    return (
      <Empty
        description={
          <>
            <strong>{t("yaml.noDocTitle")}</strong>
            <br />
            {t("yaml.noDocDesc")}
          </>
        }
      />
    );
  if (!view) return <div className="frontmatter-panel">{t("yaml.waitingEditor")}</div>;
  const blockRefused = panel.refusal !== null || refusals.some((r) => r.scope === "block");
  if (block.pos >= 0 && (block.delimiter === "+++" || blockRefused)) {
    return (
      <div className="frontmatter-panel">
        <Alert
          type="info"
          showIcon
          message={t(block.delimiter === "+++" ? "yaml.nonYamlReadonlyDesc" : "yaml.blockNotPatchableDesc")}
        />
        {panel.warnings.map((w) => (
          <Alert key={w} type="warning" message={w} />
        ))}
        <textarea className="frontmatter-panel__raw" readOnly value={block.rawYaml} />
      </div>
    );
  }
  if (block.pos < 0) {
    return (
      <div className="frontmatter-panel">
        <Typography.Title level={5}>{t("yaml.panelEmptyTitle")}</Typography.Title>
        <Typography.Paragraph type="secondary">{t("yaml.panelEmptyDesc")}</Typography.Paragraph>
        <Button
          type="primary"
          icon={<PlusOutlined />}
          onClick={() =>
            toggleFrontmatter(view, { title: documentTitle ?? "", createdAt, updatedAt: getUpdatedAt?.() ?? null })
          }
        >
          {t("yaml.addMeta")}
        </Button>
      </div>
    );
  }

  const keyRefusals = refusals.filter((r): r is Extract<typeof r, { scope: "key" }> => r.scope === "key");
  const refusedKeys = new Set(keyRefusals.map((r) => r.key));
  const fieldKeys = new Set(fields.map((f) => f.key));
  const orphanRefusals = keyRefusals.filter((r) => !fieldKeys.has(r.key));
  const setFields = (next: FrontmatterField[], typing = false) => frontmatterPanelStore.setFields(next, typing);
  const replace = (field: FrontmatterField, typing: boolean) =>
    setFields(
      fields.map((f) => (f.key === field.key ? field : f)),
      typing,
    );
  const move = (fromKey: string, toKey: string, after: boolean) => {
    const moving = fields.find((f) => f.key === fromKey);
    if (!moving) return;
    const rest = fields.filter((f) => f.key !== fromKey);
    const at = rest.findIndex((f) => f.key === toKey) + (after ? 1 : 0);
    rest.splice(at, 0, moving);
    setFields(rest.map((f, i) => ({ ...f, order: i })));
  };
  const allInline = fields.length > 0 && fields.every((f) => f.showInEditor);
  const allAlias = fields.length > 0 && fields.every((f) => f.showAlias);

  return (
    <div className="frontmatter-panel" onBlur={() => frontmatterPanelStore.flush()}>
      <Space wrap size={8}>
        <Tooltip title={t("yaml.toggleAllShowTip")}>
          <Space size={4}>
            <Switch
              size="small"
              checked={allInline}
              onChange={(v) => setFields(fields.map((f) => ({ ...f, showInEditor: v })))}
            />
            {t("yaml.showAllInEditor")}
          </Space>
        </Tooltip>
        <Tooltip title={t("yaml.toggleAllAliasTip")}>
          <Space size={4}>
            <Switch
              size="small"
              checked={allAlias}
              onChange={(v) => setFields(fields.map((f) => ({ ...f, showAlias: v })))}
            />
            {t("yaml.showAllAlias")}
          </Space>
        </Tooltip>
        <Tooltip title={t(block.visible ? "yaml.hideMetaTip" : "yaml.showMetaTip")}>
          <Button size="small" onClick={() => toggleFrontmatter(view)}>
            {t(block.visible ? "yaml.hide" : "yaml.show")}
          </Button>
        </Tooltip>
        <Popconfirm
          title={t("yaml.deleteAllTitle")}
          description={t("yaml.deleteAllDesc")}
          okText={t("yaml.delete")}
          cancelText={t("yaml.cancel")}
          okButtonProps={{ danger: true }}
          onConfirm={() => deleteFrontmatter(view)}
        >
          <Tooltip title={t("yaml.deleteAllTip")}>
            <Button size="small" danger icon={<DeleteOutlined />} />
          </Tooltip>
        </Popconfirm>
      </Space>
      {orphanRefusals.map((r) => (
        <Alert
          key={r.key}
          type="warning"
          showIcon
          message={r.key === VISIBLE_KEY ? t("yaml.visibilityNotSaved") : t("yaml.fieldNotWritable", { name: r.key })}
        />
      ))}
      {fields.some((f) => f.type === "object") ? <Alert type="info" message={t("yaml.objectFieldsNote")} /> : null}
      {fields.length === 0 ? <Typography.Text type="secondary">{t("yaml.panelNoFields")}</Typography.Text> : null}
      {fields.map((field) => (
        <FieldRow
          key={field.key}
          field={field}
          refused={refusedKeys.has(field.key)}
          onChange={replace}
          onRemove={() => setFields(fields.filter((f) => f.key !== field.key))}
          onDrop={(from, after) => move(from, field.key, after)}
        />
      ))}
      <AddField fields={fields} onAdd={(field) => setFields([...fields, field])} />
    </div>
  );
}

export default FrontmatterPanel;
