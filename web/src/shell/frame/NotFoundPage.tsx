// Any in-page route other than "/": a result panel with the way back.
import { Button, Result } from "antd";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";

export default function NotFoundPage() {
  const { t } = useTranslation("common");
  const navigate = useNavigate();
  return (
    <div
      style={{
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        minHeight: "100vh",
        background: "var(--color-bg-layout)",
      }}
    >
      <Result
        status="404"
        title="404"
        subTitle={t("notFound.subtitle")}
        extra={
          <Button type="primary" onClick={() => navigate("/")}>
            {t("notFound.backHome")}
          </Button>
        }
      />
    </div>
  );
}
