// The route table of an editor window. The application frame takes this
// place when it lands; until then a minimal shell confirms the boot and lists
// the files the window was handed.
import { Route, Routes } from "react-router";
import { ErrorBoundary } from "./chrome/ErrorBoundary";
import { PlaceholderShell } from "./PlaceholderShell";

export function AppRoutes({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  return (
    <Routes>
      <Route
        path="*"
        element={
          <ErrorBoundary>
            <PlaceholderShell bootOpenPaths={bootOpenPaths} />
          </ErrorBoundary>
        }
      />
    </Routes>
  );
}
