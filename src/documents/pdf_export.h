#pragma once
// Printing a page to PDF from a hidden paper window.

// Managed state: the staged papers, the job counter and the busy mark.
struct PaperHub {};
