// The route table of an editor window. The application frame takes this
// place when it lands; until then a plain-text frame opens, edits and saves
// the documents the window is handed.
import { Route, Routes } from "react-router";
import { ErrorBoundary } from "./chrome/ErrorBoundary";
import { ProvisionalShell } from "./provisional/ProvisionalShell";

export function AppRoutes({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  return (
    <Routes>
      <Route
        path="*"
        element={
          <ErrorBoundary>
            <ProvisionalShell bootOpenPaths={bootOpenPaths} />
          </ErrorBoundary>
        }
      />
    </Routes>
  );
}
