#pragma once
// Printing a page to PDF from a hidden paper window. Empty until the export
// lands: only the managed state is registered, and it holds nothing yet.

// Managed state of the PDF export; empty for now.
struct PaperHub {};
