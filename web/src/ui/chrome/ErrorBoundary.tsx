import { Button, Result } from "antd";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { translate } from "../../i18n";
import { logger } from "../../base/logger";
import { retryFailedLazyLoads } from "../../base/lazy";

interface Props {
  children?: ReactNode;
  fallback?: ReactNode;
}

interface State {
  hasError: boolean;
  error: unknown;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    logger.error("ErrorBoundary", "caught an error:", error, info.componentStack);
  }

  private retry = () => {
    // A module that failed to load is fetched again on this render.
    retryFailedLazyLoads();
    this.setState({ hasError: false, error: null });
  };

  render(): ReactNode {
    if (!this.state.hasError) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    const message = this.state.error instanceof Error ? this.state.error.message : String(this.state.error ?? "");
    return (
      <Result
        status="error"
        title={translate("layout:errorBoundary.title")}
        subTitle={message || translate("layout:errorBoundary.unknownError")}
        extra={
          <Button type="primary" onClick={this.retry}>
            {translate("common:retry")}
          </Button>
        }
      />
    );
  }
}
