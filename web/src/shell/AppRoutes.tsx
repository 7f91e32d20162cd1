// The route table of an editor window, over an in-memory history that
// starts at "/": the application frame inside the error boundary and the
// content-theme provider, and a not-found page for every other route.
import { lazy, Suspense } from "react";
import { Route, Routes } from "react-router";
import { preferencesPort } from "../ports/preferences";
import { ErrorBoundary } from "../ui/chrome/ErrorBoundary";
import { AppShell } from "./frame/AppShell";
import { installPagePorts } from "./frame/framePorts";

const NotFoundPage = lazy(() => import("./frame/NotFoundPage"));

installPagePorts();

function FrameRoute({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { ThemeProvider } = preferencesPort();
  return (
    <ErrorBoundary>
      <ThemeProvider settingsKey="editor-theme-settings" enableHistory={false}>
        <AppShell bootOpenPaths={bootOpenPaths} />
      </ThemeProvider>
    </ErrorBoundary>
  );
}

export function AppRoutes({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  return (
    <Routes>
      <Route path="/" element={<FrameRoute bootOpenPaths={bootOpenPaths} />} />
      <Route
        path="*"
        element={
          <Suspense fallback={null}>
            <NotFoundPage />
          </Suspense>
        }
      />
    </Routes>
  );
}
